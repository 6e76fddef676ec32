// SPDX-License-Identifier: MIT
// Saving to host paths: the rewrite in place that puts the old bytes back,
// unnamed and short-named temporary files, long names, a kill during the
// write, and links in shared sticky directories.
#include "store/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_directory.h"

namespace glowpad::store {
namespace {

const std::vector<std::uint8_t> kNew = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 'H', 'I', 0x00, 0xF7};

std::string Read(const std::string& path) { return ReadFileBytes(path); }

void SetContent(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string AsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

enum class Fault { kNone, kWrite, kShortWrite, kTruncate, kFsync, kReserve, kUnnamed, kLink };

// Forwards to the host with one fault: a call that fails with `error`, a
// size limit, and optionally a failing put-back (WriteAt).
class FaultyHost : public FileSystem {
 public:
  FaultyHost(Fault fault, int error) : fault_(fault), error_(error) {}

  int Open(const char* path, int flags, mode_t mode) override {
#ifdef O_TMPFILE
    if ((flags & O_TMPFILE) == O_TMPFILE && Fails(Fault::kUnnamed)) return -1;
#endif
    if ((flags & O_CREAT) != 0) created.emplace_back(path);
    return FileSystem::Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (fault_ == Fault::kShortWrite) return FileSystem::Write(fd, data, size / 2);
    if (Fails(Fault::kWrite)) return -1;
    return FileSystem::Write(fd, data, size);
  }
  ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset) override {
    if (putBackFails) {
      errno = EIO;
      return -1;
    }
    return FileSystem::WriteAt(fd, data, size, offset);
  }
  int Ftruncate(int fd, off_t length) override {
    // Only the first cut fails: the put-back cuts again.
    if (fault_ == Fault::kTruncate && truncates++ == 0) return Fail();
    return FileSystem::Ftruncate(fd, length);
  }
  int Fsync(int fd) override {
    if (fault_ == Fault::kFsync && fsyncs++ == 0) return Fail();
    return FileSystem::Fsync(fd);
  }
  int Reserve(int fd, off_t length) override {
    if (Fails(Fault::kReserve)) return -1;
    return FileSystem::Reserve(fd, length);
  }
  int LinkUnnamed(int fd, const char* path) override {
    if (Fails(Fault::kLink)) return -1;
    return FileSystem::LinkUnnamed(fd, path);
  }
  std::uint64_t FileSizeLimit() override { return sizeLimit; }
  uid_t EffectiveUser() override { return user ? *user : FileSystem::EffectiveUser(); }

  std::uint64_t sizeLimit = UINT64_MAX;
  bool putBackFails = false;
  std::optional<uid_t> user;
  std::vector<std::string> created;  // paths opened with O_CREAT

 private:
  bool Fails(Fault fault) {
    if (fault != fault_) return false;
    errno = error_;
    return true;
  }
  int Fail() {
    errno = error_;
    return -1;
  }
  Fault fault_;
  int error_;
  int truncates = 0;
  int fsyncs = 0;
};

class HostFile : public ::testing::Test {
 protected:
  ScratchDirectory scratch_;
};

// A file with a second name is rewritten in place; a failure after its first
// byte changed puts the old bytes back under both names, longer or shorter
// than the new ones. A failure before (room, size limit) changes nothing.
TEST_F(HostFile, FailedRewriteInPlacePutsTheOldBytesBack) {
  struct Row {
    const char* what;
    Fault fault;
    int error;
    std::uint64_t sizeLimit;
    bool putBackFails;
    SaveStep step;
    int expectedError;
    OldContent oldContent;
  };
  const Row rows[] = {
      {"write ENOSPC", Fault::kWrite, ENOSPC, UINT64_MAX, false, SaveStep::kWrite, ENOSPC, OldContent::kRestored},
      {"short write", Fault::kShortWrite, 0, UINT64_MAX, false, SaveStep::kWrite, ENOSPC, OldContent::kRestored},
      {"cut EIO", Fault::kTruncate, EIO, UINT64_MAX, false, SaveStep::kTruncate, EIO, OldContent::kRestored},
      {"flush EIO", Fault::kFsync, EIO, UINT64_MAX, false, SaveStep::kFlush, EIO, OldContent::kRestored},
      {"no room", Fault::kReserve, ENOSPC, UINT64_MAX, false, SaveStep::kWrite, ENOSPC, OldContent::kUntouched},
      {"size limit", Fault::kNone, 0, 5, false, SaveStep::kWrite, EFBIG, OldContent::kUntouched},
      {"put-back fails", Fault::kFsync, EIO, UINT64_MAX, true, SaveStep::kFlush, EIO, OldContent::kLost},
  };
  for (const Row& row : rows) {
    for (const std::string& old : {std::string("abc"), std::string(40, 'o')}) {
      if (row.fault == Fault::kReserve && old.size() >= kNew.size()) continue;  // no room to reserve
      SCOPED_TRACE(std::string(row.what) + ", old content of " + std::to_string(old.size()) + " bytes");
      SetContent("SONG.SYX", old);
      ASSERT_EQ(::link("SONG.SYX", "OTHER.SYX"), 0);
      FaultyHost host(row.fault, row.error);
      host.sizeLimit = row.sizeLimit;
      host.putBackFails = row.putBackFails;
      const std::optional<SaveError> error = ReplaceFile(host, "SONG.SYX", kNew);
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->step, row.step);
      EXPECT_EQ(error->error, row.expectedError);
      EXPECT_EQ(error->oldContent, row.oldContent);
      if (row.oldContent != OldContent::kLost) {
        EXPECT_EQ(Read("SONG.SYX"), old);
        EXPECT_EQ(Read("OTHER.SYX"), old);
      }
      EXPECT_EQ(Entries("."), (std::vector<std::string>{"OTHER.SYX", "SONG.SYX"}));
      ASSERT_EQ(::unlink("SONG.SYX"), 0);
      ASSERT_EQ(::unlink("OTHER.SYX"), 0);
    }
  }
}

// Only a file whose old bytes can be kept in memory is rewritten in place.
TEST_F(HostFile, RewriteInPlaceRefusesAnOldFileTooLargeToKeep) {
  {
    std::ofstream big("BIG.SYX", std::ios::binary);
    big.seekp(static_cast<std::streamoff>(kMaxKeptBytes));
    big.put('x');
  }
  ASSERT_EQ(::link("BIG.SYX", "OTHER.SYX"), 0);
  const std::optional<SaveError> error = ReplaceFile(HostFileSystem(), "BIG.SYX", kNew);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->step, SaveStep::kAccess);
  EXPECT_EQ(error->error, EFBIG);
  EXPECT_EQ(std::filesystem::file_size("OTHER.SYX"), kMaxKeptBytes + 1);
}

// The new file is written unnamed, or under ".glowpad-XXXXXX" where the file
// system refuses that, so a name of up to 255 bytes, the most a directory
// entry holds, can be created and replaced; no temporary entry is left.
TEST_F(HostFile, LongNamesAreCreatedAndReplacedThroughEitherTemporaryFile) {
  for (const Fault fault : {Fault::kNone, Fault::kUnnamed}) {
    for (const std::size_t length : {248u, 255u}) {
      SCOPED_TRACE((fault == Fault::kUnnamed ? "named temporary, " : "unnamed, ") + std::to_string(length));
      const std::string name(length, 'n');
      for (const bool existing : {false, true}) {
        FaultyHost host(fault, EOPNOTSUPP);
        const std::optional<SaveError> error = ReplaceFile(host, name, kNew);
        EXPECT_FALSE(error.has_value()) << (existing ? "replacing: " : "creating: ")
                                        << (error ? std::strerror(error->error) : "");
        EXPECT_EQ(Read(name), AsText(kNew));
        EXPECT_EQ(Entries("."), std::vector<std::string>{name});
        for (const std::string& created : host.created) {
          EXPECT_EQ(created.rfind(".glowpad-", 0), 0u) << created;
          EXPECT_EQ(created.size(), 15u) << created;
        }
      }
      ASSERT_EQ(::unlink(name.c_str()), 0);
    }
  }
}

// Without replacing, a file that came while the bytes were written keeps its
// name; a failed link leaves no temporary entry.
TEST_F(HostFile, UnnamedFileTakesOnlyAFreeNameAndLeavesNothingWhenTheLinkFails) {
  class Racing : public FaultyHost {
   public:
    Racing() : FaultyHost(Fault::kNone, 0) {}
    int LinkUnnamed(int fd, const char* path) override {
      SetContent("SONG.SYX", "came meanwhile");
      return FaultyHost::LinkUnnamed(fd, path);
    }
  } racing;
  const std::optional<SaveError> error = ReplaceFile(racing, "SONG.SYX", kNew, {.replace = false, .stopRequested = {}});
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->error, EEXIST);
  EXPECT_EQ(Read("SONG.SYX"), "came meanwhile");
  EXPECT_EQ(Entries("."), std::vector<std::string>{"SONG.SYX"});

  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing target" : "new target");
    if (existing) SetContent("LINKED.SYX", "old");
    FaultyHost host(Fault::kLink, EIO);
    const std::optional<SaveError> failed = ReplaceFile(host, "LINKED.SYX", kNew);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->step, SaveStep::kRename);
    EXPECT_EQ(failed->error, EIO);
    EXPECT_EQ(Entries("."),
              existing ? (std::vector<std::string>{"LINKED.SYX", "SONG.SYX"}) : std::vector<std::string>{"SONG.SYX"});
    if (existing) {
      EXPECT_EQ(Read("LINKED.SYX"), "old");
    }
  }
}

// A SIGKILL while the bytes are written leaves the directory as it was.
TEST_F(HostFile, KillDuringTheWriteLeavesNoFileBehind) {
  class Killed : public FileSystem {
   public:
    ssize_t Write(int fd, const void* data, size_t size) override {
      FileSystem::Write(fd, data, size / 2);
      ::raise(SIGKILL);
      return -1;
    }
  };
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing target" : "new target");
    if (existing) SetContent("SONG.SYX", "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Killed killed;
      ReplaceFile(killed, "SONG.SYX", kNew);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Entries("."), existing ? std::vector<std::string>{"SONG.SYX"} : std::vector<std::string>{});
    if (existing) {
      EXPECT_EQ(Read("SONG.SYX"), "old");
    }
  }
}

// In a sticky, world-writable directory a link is followed only when it is
// the user's or the directory owner's; elsewhere any link is followed.
TEST_F(HostFile, LinksInSharedStickyDirectoriesAreFollowedOnlyFromTrustedOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give links and directories to other users";
  constexpr uid_t kOther = 65534;
  struct Row {
    const char* what;
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t linkOwner;
    bool followed;
  };
  const Row rows[] = {
      {"another user's link in a shared directory", 01777, 0, kOther, false},
      {"the user's own link", 01777, 0, 0, true},
      {"the directory owner's link", 01777, kOther, kOther, true},
      {"not sticky", 0777, 0, kOther, true},
      {"sticky but not world-writable", 01775, 0, kOther, true},
  };
  SetContent("TARGET.SYX", "old");
  int caseNumber = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string directory = "SHARED" + std::to_string(++caseNumber);
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    ASSERT_EQ(::chown(directory.c_str(), row.directoryOwner, 0), 0);
    ASSERT_EQ(::chmod(directory.c_str(), row.directoryMode), 0);
    const std::string link = directory + "/x.syx";
    ASSERT_EQ(::symlink("../TARGET.SYX", link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), row.linkOwner, 0), 0);

    FaultyHost host(Fault::kNone, 0);
    host.user = 0;
    const std::optional<SaveError> error = ReplaceFile(host, link, kNew);
    if (row.followed) {
      EXPECT_FALSE(error.has_value());
      EXPECT_EQ(Read("TARGET.SYX"), AsText(kNew));
      SetContent("TARGET.SYX", "old");
    } else {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->step, SaveStep::kLocate);
      EXPECT_EQ(error->error, EACCES);
      EXPECT_EQ(error->refusedLink, link);
      EXPECT_EQ(Read("TARGET.SYX"), "old");
    }
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

}  // namespace
}  // namespace glowpad::store
