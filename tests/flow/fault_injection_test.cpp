// SPDX-License-Identifier: MIT
// Whole runs whose save meets a host fault: each file-system call of the save
// fails in turn, for a new target, an existing one (replaced through a
// temporary file), a hard-linked one (rewritten in place) and one of another
// user (whose owner the replacement gets), in a real directory. The run must
// end with the failure report of that step, leave no temporary file, and
// leave the target untouched when the failure came before the new bytes took
// its name (a rewrite in place puts the old bytes back), new after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "memory_console.h"
#include "store/dos_store.h"
#include "screen/program_driver.h"
#include "scratch_directory.h"

namespace glowpad {
using namespace screen;  // NOLINT: the module under test
using namespace store;   // NOLINT: the module under test
namespace {

namespace fs = std::filesystem;

enum class Call { kOpen, kWrite, kFstat, kFchown, kFtruncate, kFsync, kClose, kRename, kSyncDirectory };

// Forwards to the host, but the chosen call fails with `error` on the file the
// save writes: every open for writing (a temporary file or the file itself),
// the calls on the descriptor it gives, the rename of the temporary file, the
// flush of its directory (and the link that names an unnamed file). The
// probe's own open and close pass.
class FailingSave : public FileSystem {
 public:
  FailingSave(Call call, int error) : call_(call), error_(error) {}

  int Open(const char* path, int flags, mode_t mode) override {
    if ((flags & O_ACCMODE) == O_RDONLY) return FileSystem::Open(path, flags, mode);
    if (Fails(Call::kOpen)) return -1;
    const int fd = FileSystem::Open(path, flags, mode);
    if (fd >= 0) {
      savedFd_ = fd;
      tempPath_ = (flags & O_CREAT) != 0 ? path : "";
    }
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (OnSavedFile(fd, Call::kWrite)) return -1;
    return FileSystem::Write(fd, data, size);
  }
  int Fstat(int fd, struct stat* st) override {
    if (OnSavedFile(fd, Call::kFstat)) return -1;
    return FileSystem::Fstat(fd, st);
  }
  int Fchown(int fd, uid_t owner, gid_t group) override {
    if (OnSavedFile(fd, Call::kFchown)) return -1;
    return FileSystem::Fchown(fd, owner, group);
  }
  int Ftruncate(int fd, off_t length) override {
    if (OnSavedFile(fd, Call::kFtruncate)) return -1;
    return FileSystem::Ftruncate(fd, length);
  }
  int Fsync(int fd) override {
    if (OnSavedFile(fd, Call::kFsync)) return -1;
    return FileSystem::Fsync(fd);
  }
  int Close(int fd) override {
    const int result = FileSystem::Close(fd);  // a failing close still releases the descriptor
    if (fd != savedFd_) return result;
    savedFd_ = -1;
    return Fails(Call::kClose) ? -1 : result;
  }
  int Rename(const char* from, const char* to) override {
    if (from == tempPath_ && Fails(Call::kRename)) return -1;
    return FileSystem::Rename(from, to);
  }
  // An unnamed file that takes the target's name straight fails as its
  // rename would; one linked under a temporary name is renamed after.
  int LinkUnnamed(int fd, const char* path) override {
    if (fs::path(path).filename() == "SONG.SYX") {
      if (Fails(Call::kRename)) return -1;
    } else {
      tempPath_ = path;
    }
    return FileSystem::LinkUnnamed(fd, path);
  }
  int SyncDirectory(const char* path) override {
    if (Fails(Call::kSyncDirectory)) return -1;
    return FileSystem::SyncDirectory(path);
  }

  int failures() const { return failures_; }

 private:
  bool OnSavedFile(int fd, Call call) { return fd == savedFd_ && Fails(call); }
  bool Fails(Call call) {
    if (call != call_) return false;
    ++failures_;
    errno = error_;
    return true;
  }

  Call call_;
  int error_;
  int failures_ = 0;
  int savedFd_ = -1;
  std::string tempPath_;
};

// SONG.SYX before the run.
enum class Target {
  kNew,       // not there
  kExisting,  // the saver's own file
  kLinked,    // with a second name, LINKED.BIN
  kForeign,   // owned by uid and gid 65534
};

// What SONG.SYX holds after the run.
enum class Left {
  kOld,  // as before (absent for a new target)
  kNew,  // the new message
};

struct FaultCase {
  const char* name;
  Call call;
  int error;
  Target target;
  const char* report;  // the failure's text
  FailureAddress address;
  Left left;
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

const FaultCase kFaults[] = {
    {"OpenEACCESNewTarget", Call::kOpen, EACCES, Target::kNew, "Path/File access error",
     AddressOf(StoreStep::kSaveOpen), Left::kOld},
    {"OpenEACCESExistingTarget", Call::kOpen, EACCES, Target::kExisting, "Path/File access error",
     AddressOf(StoreStep::kSaveOpen), Left::kOld},
    {"OpenEACCESLinkedTarget", Call::kOpen, EACCES, Target::kLinked, "Path/File access error",
     AddressOf(StoreStep::kSaveOpen), Left::kOld},
    {"OpenEMFILENewTarget", Call::kOpen, EMFILE, Target::kNew, "Too many files", AddressOf(StoreStep::kSaveOpen),
     Left::kOld},
    {"OpenEMFILEExistingTarget", Call::kOpen, EMFILE, Target::kExisting, "Too many files",
     AddressOf(StoreStep::kSaveOpen), Left::kOld},
    {"WriteENOSPCNewTarget", Call::kWrite, ENOSPC, Target::kNew, "Disk full", AddressOf(StoreStep::kSaveWrite),
     Left::kOld},
    {"WriteENOSPCExistingTarget", Call::kWrite, ENOSPC, Target::kExisting, "Disk full",
     AddressOf(StoreStep::kSaveWrite), Left::kOld},
    {"WriteENOSPCLinkedTarget", Call::kWrite, ENOSPC, Target::kLinked, "Disk full", AddressOf(StoreStep::kSaveWrite),
     Left::kOld},
    {"WriteEIONewTarget", Call::kWrite, EIO, Target::kNew, "Device I/O error", AddressOf(StoreStep::kSaveWrite),
     Left::kOld},
    {"WriteEIOExistingTarget", Call::kWrite, EIO, Target::kExisting, "Device I/O error",
     AddressOf(StoreStep::kSaveWrite), Left::kOld},
    {"FstatEIOExistingTarget", Call::kFstat, EIO, Target::kExisting, "Device I/O error",
     AddressOf(StoreStep::kSaveOwner), Left::kOld},
    {"FchownEIOForeignTarget", Call::kFchown, EIO, Target::kForeign, "Device I/O error",
     AddressOf(StoreStep::kSaveOwner), Left::kOld},
    // In place: the old bytes are written back over the new ones.
    {"FtruncateEIOLinkedTarget", Call::kFtruncate, EIO, Target::kLinked, "Device I/O error",
     AddressOf(StoreStep::kSaveTruncate), Left::kOld},
    {"FsyncEIONewTarget", Call::kFsync, EIO, Target::kNew, "Device I/O error", AddressOf(StoreStep::kSaveFlush),
     Left::kOld},
    {"FsyncEIOExistingTarget", Call::kFsync, EIO, Target::kExisting, "Device I/O error",
     AddressOf(StoreStep::kSaveFlush), Left::kOld},
    {"FsyncEIOLinkedTarget", Call::kFsync, EIO, Target::kLinked, "Device I/O error", AddressOf(StoreStep::kSaveFlush),
     Left::kOld},
    {"CloseEIONewTarget", Call::kClose, EIO, Target::kNew, "Device I/O error", AddressOf(StoreStep::kSaveClose),
     Left::kOld},
    {"CloseEIOExistingTarget", Call::kClose, EIO, Target::kExisting, "Device I/O error",
     AddressOf(StoreStep::kSaveClose), Left::kOld},
    {"CloseEIOLinkedTarget", Call::kClose, EIO, Target::kLinked, "Device I/O error", AddressOf(StoreStep::kSaveClose),
     Left::kNew},
    {"RenameEXDEVNewTarget", Call::kRename, EXDEV, Target::kNew, "Path/File access error",
     AddressOf(StoreStep::kSaveRename), Left::kOld},
    {"RenameEXDEVExistingTarget", Call::kRename, EXDEV, Target::kExisting, "Path/File access error",
     AddressOf(StoreStep::kSaveRename), Left::kOld},
    {"RenameEACCESNewTarget", Call::kRename, EACCES, Target::kNew, "Path/File access error",
     AddressOf(StoreStep::kSaveRename), Left::kOld},
    {"RenameEACCESExistingTarget", Call::kRename, EACCES, Target::kExisting, "Path/File access error",
     AddressOf(StoreStep::kSaveRename), Left::kOld},
    {"RenameEACCESForeignTarget", Call::kRename, EACCES, Target::kForeign, "Path/File access error",
     AddressOf(StoreStep::kSaveRename), Left::kOld},
    // The rename is done: the new file stands, but may not survive a crash.
    {"SyncDirectoryEIONewTarget", Call::kSyncDirectory, EIO, Target::kNew, "Device I/O error",
     AddressOf(StoreStep::kSaveDirectoryFlush), Left::kNew},
    {"SyncDirectoryEIOExistingTarget", Call::kSyncDirectory, EIO, Target::kExisting, "Device I/O error",
     AddressOf(StoreStep::kSaveDirectoryFlush), Left::kNew},
};

const std::string kOldBytes = "old bytes, longer than the new message";
const std::string kNewBytes("\xF0\x41\x10\x16\x12\x20\x00\x00HELLO\x6C\xF7", 15);

std::string Hex(FailureAddress address) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", address.segment, address.offset);
  return text;
}

class SaveFault : public ::testing::TestWithParam<FaultCase> {
 protected:
  std::string TextAt(int row) const {
    std::string text = console_.screen().RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  // Makes SONG.SYX what the case needs; false when this process cannot.
  bool PrepareTarget(Target target) {
    if (target == Target::kNew) return true;
    std::ofstream(dir_ / "SONG.SYX", std::ios::binary) << kOldBytes;
    if (target == Target::kLinked) fs::create_hard_link(dir_ / "SONG.SYX", dir_ / "LINKED.BIN");
    if (target == Target::kForeign) return ::chown((dir_ / "SONG.SYX").c_str(), 65534, 65534) == 0;
    return true;
  }

  std::string Expected(Left left) const {
    switch (left) {
      case Left::kOld: return kOldBytes;
      case Left::kNew: return kNewBytes;
    }
    return "";
  }

  ScratchDirectory scratch_{"/tmp/glowpad-fault-XXXXXX"};
  const fs::path dir_ = scratch_.path();
  MemoryConsole console_;
  ProgramState state_;
};

TEST_P(SaveFault, RunEndsWithTheStepsReportAndNoTemporaryFile) {
  const FaultCase& fault = GetParam();
  const bool existing = fault.target != Target::kNew;
  if (!PrepareTarget(fault.target)) GTEST_SKIP() << "only root can give a file to another user";
  std::vector<std::string> after = Entries(dir_);
  if (!existing && fault.left != Left::kOld) after = {"SONG.SYX"};

  FailingSave failing(fault.call, fault.error);
  state_.fileSystem = &failing;
  console_.PressText("HELLO\rsong\r");
  if (existing) console_.PressText("Y");            // "Overwrite existing file?"
  console_.PressKeyAt(console_.Clock() + 60, 'k');  // "Hit any key to return to system"

  EXPECT_EQ(RunProgram(console_, state_), 1);
  EXPECT_GE(failing.failures(), 1) << "the save never made the failing call";
  EXPECT_EQ(console_.PendingKeys(), 0u);

  // The report starts on the line below the cursor; after the overwrite
  // question on row 25 it scrolls the screen, one row per line end. It
  // overwrites only the start of its row: the end of the name prompt stays.
  const int reportRow = existing ? 22 : 21;
  const std::string report =
      std::string(fault.report) + " in line 0 of module GLOWPAD  at address " + Hex(fault.address);
  EXPECT_EQ(TextAt(reportRow).substr(0, report.size()), report);
  EXPECT_EQ(TextAt(reportRow + 1), "");
  EXPECT_EQ(TextAt(reportRow + 2), "Hit any key to return to system");

  EXPECT_EQ(Entries(dir_), after);
  if (existing || fault.left != Left::kOld) {
    EXPECT_EQ(ReadFileBytes(dir_ / "SONG.SYX"), Expected(fault.left));
  }
  if (fault.target == Target::kLinked) {
    EXPECT_EQ(ReadFileBytes(dir_ / "LINKED.BIN"), Expected(fault.left));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCallOfTheSave, SaveFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glowpad
