// SPDX-License-Identifier: MIT
#include "store/dos_store.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/program_state.h"
#include "screen/sysex_view.h"
#include "scratch_directory.h"

namespace glowpad {
using namespace store;   // NOLINT: the module under test
using namespace screen;  // NOLINT: the program that saves
namespace {

// The values come as int so that a list can mix character literals with numbers above 0x7F, which
// would be narrowing errors in a list of char. Each is appended as one char, so zero bytes stay in
// the string and count towards its size.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

// The byte before the last one brings the sum of the bytes from 0x20 on to a multiple of 128. For
// HELLO: 0x20 + 0x48 + 0x45 + 0x4C + 0x4C + 0x4F = 0x194, whose low seven bits are 0x14, and 0x80
// - 0x14 = 0x6C. Change a letter and this byte has to change with it.
const std::string kHelloFile =
    Bytes({0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 'H', 'E', 'L', 'L', 'O', 0x6C, 0xF7});
// Built from kHelloFile, so it must stay below it: constants of one source file are initialized in
// the order they are written.
const std::vector<std::uint8_t> kHelloBytes(kHelloFile.begin(), kHelloFile.end());

std::string ReadBytes(const std::string& path) { return ReadFileBytes(path); }

// The stream is a temporary that is destroyed at the end of the statement, so the bytes are in the
// file before the next line of a test looks at it. An existing file is truncated, not replaced,
// and so keeps its inode, owner and mode.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Follows symbolic links; a test that asks about the link itself calls lstat. A failing stat marks
// the test as failed but does not stop it, and the caller then gets a zeroed struct.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// The mask keeps the set-user-ID, set-group-ID and sticky bits along with the nine rwx bits and
// drops the file type, so the result compares directly with a chmod value such as 0640.
mode_t PermissionBits(const std::string& path) { return StatOf(path).st_mode & 07777; }

// SSSS:OOOO, as the failure report shows it.
std::string Hex(FailureAddress address) {
  // Four digits, the colon, four digits and the terminating zero: exactly ten bytes, enough for
  // two 16-bit values. Tests compare these strings rather than the addresses so that a mismatch
  // prints readably.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", address.segment, address.offset);
  return text;
}

// The failure an action throws, or number 0 when it throws none.
Failure FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    // Only a Failure becomes a return value. Another kind of exception passes through to
    // GoogleTest and fails the test, so it cannot be mistaken for an expected outcome.
    return failure;
  }
  return Failure{};
}

TEST(FileStoreErrors, HostErrorsMapToFailures) {
  struct Row {
    int error;
    // Separates a missing file from a missing directory on the way to it: ENOENT gives
    // kFileNotFound with false and kPathNotFound with true. ENOTDIR and ELOOP concern the path by
    // their nature and give kPathNotFound with false as well.
    bool onDirectoryPart;
    int failure;
  };
  const Row rows[] = {
      {ENOENT, false, kFileNotFound},
      {ENOENT, true, kPathNotFound},
      {ENOTDIR, false, kPathNotFound},
      {ELOOP, false, kPathNotFound},
      {EACCES, false, kPathFileAccessError},
      {EPERM, false, kPathFileAccessError},
      {EISDIR, false, kPathFileAccessError},
      {EROFS, false, kPermissionDenied},
      {ETXTBSY, false, kPermissionDenied},
      {EBUSY, false, kPermissionDenied},
      {ENOSPC, false, kDiskFull},
      {EDQUOT, false, kDiskFull},
      {EMFILE, false, kTooManyFiles},
      {ENFILE, false, kTooManyFiles},
      {EIO, false, kDeviceIoError},
      {ENAMETOOLONG, false, kBadFileName},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FailureForErrno(row.error, row.onDirectoryPart), row.failure)
        << "errno " << row.error << (row.onDirectoryPart ? " on a directory" : "");
  }
}

// ---------------------------------------------------------------------------
// On a real file system: a fresh directory under /tmp as the current one. Its
// name gpXXXXXX is a valid 8.3 name, so it can also be reached as C:\TMP\....

class FileStore : public ::testing::Test {
 protected:
  // Saves the HELLO message under `name` on the host, with the fixture's trap.
  void SaveHello(std::string_view name) { WriteSysexFile(HostFileSystem(), trap_, name, kHelloBytes); }
  bool Exists(std::string_view name) { return FileExists(HostFileSystem(), trap_, name); }

  ScratchDirectory scratch_;
  // Must stay below scratch_, because members are initialized in the order of their declaration
  // and this one reads the path from it.
  const std::string directory_ = scratch_.path().string();
  // Shared by SaveHello and Exists, so what a probe leaves in it is still there for a later save
  // in the same test. GoogleTest builds a new fixture for each test, so nothing carries over
  // between tests. Tests that need a known starting state make a trap of their own.
  FailureTrap trap_;
};

TEST_F(FileStore, SaveWritesFrameTextChecksumAndEnd) {
  // The bytes the name phase hands over for the message.
  struct Row {
    const char* text;
    std::string bytes;
  };
  // The checksums follow the same rule as in kHelloFile. Empty text leaves 0x20 alone: 0x80 - 0x20
  // = 0x60. For "~ A", 0x20 + 0x7E + 0x20 + 0x41 = 0xFF, low seven bits 0x7F, so 0x80 - 0x7F =
  // 0x01. The rows share one file name, so the second also puts 10 bytes over the 15 of the first.
  const Row rows[] = {
      {"HELLO", kHelloFile},
      {"", Bytes({0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x60, 0xF7})},
      {"~ A", Bytes({0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, '~', ' ', 'A', 0x01, 0xF7})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("text \"") + row.text + "\"");
    WriteSysexFile(HostFileSystem(), trap_, "SONG.SYX", sysex::Message(row.text, {}).bytes());
    const std::string written = ReadBytes("SONG.SYX");
    // Eight bytes before the text, the checksum and the end byte make the 10. HELLO gives 5 + 10 =
    // 15.
    EXPECT_EQ(written.size(), std::string(row.text).size() + 10);
    EXPECT_EQ(written, row.bytes);
    EXPECT_EQ(Entries("."), std::vector<std::string>{"SONG.SYX"});
  }
}

TEST_F(FileStore, SaveReplacesALongerFileWhole) {
  // Far longer than the 15 bytes of the message, so a save that wrote over the start without
  // cutting the rest would leave a tail of x.
  WriteBytes("SONG.SYX", std::string(300, 'x'));
  SaveHello("SONG.SYX");
  EXPECT_EQ(ReadBytes("SONG.SYX"), kHelloFile);
  EXPECT_EQ(Entries("."), std::vector<std::string>{"SONG.SYX"});
}

TEST_F(FileStore, SaveResolvesNamesToHostFiles) {
  ASSERT_EQ(::mkdir("Music", 0777), 0);
  ASSERT_EQ(::mkdir("Sub", 0777), 0);
  const std::string leaf = directory_.substr(directory_.rfind('/') + 1);
  std::string upperLeaf = leaf;
  // The directory on the disk has lower-case letters in its name, so the upper-case spelling
  // reaches it only if existing directories are matched without regard to case. The cast to
  // unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : upperLeaf) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string absolute = "C:\\TMP\\" + upperLeaf + "\\abs.SYX";
  struct Row {
    std::string name;
    std::string file;
  };
  // Directories that exist keep their spelling on the disk (music and MUSIC both reach Music),
  // while the new last part is made upper case. Either slash separates, c: without a slash means
  // the current directory, and the code page byte 0x80 becomes the two UTF-8 bytes of Ç. The
  // absolute name leads back to the scratch directory, so ABS.SYX is looked for there.
  const Row rows[] = {
      {"song.SYX", "SONG.SYX"},       {"c:tune.SYX", "TUNE.SYX"},    {"music\\new.SYX", "Music/NEW.SYX"},
      {"MUSIC/x.SYX", "Music/X.SYX"}, {"sub\\..\\up.SYX", "UP.SYX"}, {".\\dot.SYX", "DOT.SYX"},
      {"\x80x.SYX", "\xC3\x87X.SYX"}, {absolute, "ABS.SYX"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("name \"" + row.name + "\"");
    SaveHello(row.name);
    EXPECT_EQ(ReadBytes(row.file), kHelloFile);
  }
  // The lists are in byte order: upper case before lower case, and the name that starts with 0xC3
  // last. They also show that no save created a second directory such as MUSIC.
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"ABS.SYX", "DOT.SYX", "Music", "SONG.SYX", "Sub", "TUNE.SYX",
                                                    "UP.SYX", "\xC3\x87X.SYX"}));
  EXPECT_EQ(Entries("Music"), (std::vector<std::string>{"NEW.SYX", "X.SYX"}));
  EXPECT_TRUE(Entries("Sub").empty());
}

TEST_F(FileStore, ExistingFileIsFoundAndReusedWhateverItsCase) {
  // Neither the typed spelling nor the upper-case one, so an exact lookup of either would miss it.
  // The single entry at the end shows that the save did not add a SONG.SYX beside it.
  WriteBytes("Song.syx", "old");
  EXPECT_TRUE(Exists("song.SYX"));
  SaveHello("song.SYX");
  EXPECT_EQ(ReadBytes("Song.syx"), kHelloFile);
  EXPECT_EQ(Entries("."), std::vector<std::string>{"Song.syx"});
}

// Another program's lower-case letters of the code page, in UTF-8 on the disk.
TEST_F(FileStore, ExistingFileWithCodePageLettersIsFoundWhateverTheirCase) {
  ASSERT_EQ(::mkdir("d\xC3\xA9j\xC3\xA0", 0777), 0);        // "déjà"
  WriteBytes("d\xC3\xA9j\xC3\xA0/caf\xC3\xA9.syx", "old");  // "café.syx"
  // In the first spelling the accented letters are already lower case (0x82 is é, 0x85 is à) and
  // plain letters differ in case. The second types 0x90, É, where the disk has é, so the accented
  // letters have to be case-folded too.
  for (const char* typed : {"D\x82J\x85\\caf\x82.SYX", "d\x90j\x85\\CAF\x90.SYX"}) {
    SCOPED_TRACE(typed);
    EXPECT_TRUE(Exists(typed));
    SaveHello(typed);
    EXPECT_EQ(ReadBytes("d\xC3\xA9j\xC3\xA0/caf\xC3\xA9.syx"), kHelloFile);
    EXPECT_EQ(Entries("d\xC3\xA9j\xC3\xA0"), std::vector<std::string>{"caf\xC3\xA9.syx"});
  }
}

TEST_F(FileStore, UpperCaseSpellingIsPreferredOverOtherCases) {
  // Both files match song.SYX when case is ignored and neither matches it exactly, so the order of
  // preference decides and not the order in which the directory happens to be read.
  WriteBytes("song.syx", "lower");
  WriteBytes("SONG.SYX", "upper");
  SaveHello("song.SYX");
  EXPECT_EQ(ReadBytes("SONG.SYX"), kHelloFile);
  EXPECT_EQ(ReadBytes("song.syx"), "lower");
}

TEST_F(FileStore, NewFileIsCreatedUpperCaseAndFoundAgain) {
  EXPECT_FALSE(Exists("song.SYX"));
  SaveHello("song.SYX");
  EXPECT_EQ(Entries("."), std::vector<std::string>{"SONG.SYX"});
  EXPECT_TRUE(Exists("song.SYX"));
  // The first probe missed, which leaves kFileNotFound in the trap; the last one found the file
  // and put this back to 0.
  EXPECT_EQ(trap_.probeError, 0);
}

TEST_F(FileStore, SymlinkedTargetIsFollowedAndStaysALink) {
  ASSERT_EQ(::mkdir("real", 0777), 0);
  WriteBytes("real/data.bin", "old");
  ASSERT_EQ(::chmod("real/data.bin", 0640), 0);
  ASSERT_EQ(::symlink("real/data.bin", "LINK.SYX"), 0);
  // The target does not exist yet. The save has to create fresh.bin where the link points instead
  // of replacing the link with a file.
  ASSERT_EQ(::symlink("fresh.bin", "DANGLE.SYX"), 0);

  SaveHello("link.SYX");
  SaveHello("dangle.SYX");

  for (const char* link : {"LINK.SYX", "DANGLE.SYX"}) {
    // lstat and not StatOf, which would follow the link and report the file behind it.
    struct stat st {};
    ASSERT_EQ(::lstat(link, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  EXPECT_EQ(std::filesystem::read_symlink("LINK.SYX"), "real/data.bin");
  EXPECT_EQ(ReadBytes("real/data.bin"), kHelloFile);
  EXPECT_EQ(PermissionBits("real/data.bin"), 0640u);
  EXPECT_EQ(ReadBytes("fresh.bin"), kHelloFile);
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"DANGLE.SYX", "LINK.SYX", "fresh.bin", "real"}));
  EXPECT_EQ(Entries("real"), std::vector<std::string>{"data.bin"});
}

TEST_F(FileStore, ExistingPermissionBitsAreKeptNewFilesFollowTheUmask) {
  WriteBytes("OLD.SYX", "old");
  ASSERT_EQ(::chmod("OLD.SYX", 0604), 0);
  // With 027 a new file gets 0666 & ~027 = 0640, while the old file's 0604 would shrink to 0600 if
  // the mask were applied to it, so the two rules give different results here. The mask belongs to
  // the whole process and is put back before the checks.
  const mode_t oldMask = ::umask(027);
  SaveHello("OLD.SYX");
  SaveHello("NEW.SYX");
  ::umask(oldMask);
  EXPECT_EQ(PermissionBits("OLD.SYX"), 0604u);
  EXPECT_EQ(PermissionBits("NEW.SYX"), 0640u);
  EXPECT_EQ(ReadBytes("OLD.SYX"), kHelloFile);
}

TEST_F(FileStore, ProbeOutcomes) {
  WriteBytes("THERE.SYX", "x");
  WriteBytes("FILE", "x");
  ASSERT_EQ(::mkdir("DIR.SYX", 0777), 0);
  ASSERT_EQ(::symlink("LOOP.SYX", "LOOP.SYX"), 0);
  struct Row {
    const char* name;
    bool exists;  // when no failure
    int failure;
    FailureAddress address;
  };
  // A name that is refused for what it says fails at kProbeName, before the disk is touched; a
  // path that cannot be followed fails at kProbeOpen. A directory counts as existing, and a file
  // that is merely missing is an answer, not a failure.
  const Row rows[] = {
      {"there.SYX", true, 0, {}},
      {"MISSING.SYX", false, 0, {}},
      {"dir.SYX", true, 0, {}},
      {"KYBD:.SYX", true, 0, {}},
      {"NODIR\\X.SYX", false, kPathNotFound, AddressOf(StoreStep::kProbeOpen)},
      {"FILE\\X.SYX", false, kPathNotFound, AddressOf(StoreStep::kProbeOpen)},
      {"LOOP.SYX", false, kPathNotFound, AddressOf(StoreStep::kProbeOpen)},
      {"SCRN:.SYX", false, kBadFileMode, AddressOf(StoreStep::kProbeName)},
      {"PIPE:.SYX", false, kDeviceUnavailable, AddressOf(StoreStep::kProbeName)},
      {"D:X.SYX", false, kDeviceUnavailable, AddressOf(StoreStep::kProbeName)},
      {"A*.SYX", false, kBadFileName, AddressOf(StoreStep::kProbeName)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FailureTrap trap;
    // A value that no row expects, so the checks below prove that the probe itself stored its
    // result, also where that result is 0.
    trap.probeError = 99;
    bool exists = false;
    const Failure failure = FailureOf([&] { exists = FileExists(HostFileSystem(), trap, row.name); });
    // Holds for the rows that throw too: the trap is armed before the name is looked at, and stays
    // armed after a failure.
    EXPECT_TRUE(trap.armed);
    EXPECT_EQ(failure.number, row.failure);
    if (row.failure != 0) {
      EXPECT_EQ(Hex(failure.address), Hex(row.address));
      EXPECT_EQ(trap.probeError, row.failure);
    } else {
      EXPECT_EQ(exists, row.exists);
      // A missing file throws nothing; the probe answers false and the trap keeps the error
      // number.
      EXPECT_EQ(trap.probeError, row.exists ? 0 : kFileNotFound);
    }
  }
}

TEST_F(FileStore, FailedSavesChangeNothing) {
  WriteBytes("FILE", "x");
  ASSERT_EQ(::mkdir("DIR.SYX", 0777), 0);
  ASSERT_EQ(::symlink("LOOP.SYX", "LOOP.SYX"), 0);
  const std::vector<std::string> before = Entries(".");
  struct Row {
    const char* name;
    int failure;
    FailureAddress address;
  };
  // Some names that the probe accepts are refused here: dir.SYX and KYBD:.SYX exist for FileExists
  // but cannot be saved to. As with the probe, bad names fail at the name step and bad paths at
  // the step that locates the target.
  const Row rows[] = {
      {"NODIR\\X.SYX", kPathNotFound, AddressOf(StoreStep::kSaveLocate)},
      {"FILE\\X.SYX", kPathNotFound, AddressOf(StoreStep::kSaveLocate)},
      {"dir.SYX", kPathFileAccessError, AddressOf(StoreStep::kSaveLocate)},
      {"LOOP.SYX", kPathNotFound, AddressOf(StoreStep::kSaveLocate)},
      {"KYBD:.SYX", kBadFileMode, AddressOf(StoreStep::kSaveName)},
      {"D:X.SYX", kDeviceUnavailable, AddressOf(StoreStep::kSaveName)},
      {"A;B.SYX", kBadFileName, AddressOf(StoreStep::kSaveName)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Failure failure = FailureOf([&] { SaveHello(row.name); });
    EXPECT_EQ(failure.number, row.failure);
    EXPECT_EQ(Hex(failure.address), Hex(row.address));
    EXPECT_EQ(Entries("."), before);
  }
  EXPECT_TRUE(Entries("DIR.SYX").empty());
}

// A host path is taken as it is: no name rules, no case matching.
TEST_F(FileStore, ReplaceFileSavesToAHostPathAsTyped) {
  ASSERT_EQ(::mkdir("dir", 0777), 0);
  WriteBytes("dir/Old Name.syx", "old");
  // The first name breaks the 8.3 form, the second has a space and lower case, and the third is
  // resolved by the host. Each must arrive unchanged, so ReadBytes can open the file with the same
  // string.
  for (const char* path : {"a long name.with.dots", "dir/Old Name.syx", "./dir/../new.SYX"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ReplaceFile(HostFileSystem(), path, kHelloBytes), std::nullopt);
    EXPECT_EQ(ReadBytes(path), kHelloFile);
  }
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"a long name.with.dots", "dir", "new.SYX"}));
  EXPECT_EQ(Entries("dir"), std::vector<std::string>{"Old Name.syx"});
  // Another spelling is another file on the host.
  EXPECT_EQ(ReplaceFile(HostFileSystem(), "dir/OLD NAME.SYX", kHelloBytes), std::nullopt);
  EXPECT_EQ(Entries("dir"), (std::vector<std::string>{"OLD NAME.SYX", "Old Name.syx"}));
}

TEST_F(FileStore, ReplaceFileReportsTheFailingStepAndErrno) {
  WriteBytes("FILE", "x");
  ASSERT_EQ(::mkdir("DIR", 0777), 0);
  ASSERT_EQ(::symlink("LOOP", "LOOP"), 0);
  // Opening a FIFO for writing waits until a reader comes, and none does here. The EPERM at
  // kLocate shows that it is turned down by its type, before such an open could hang the test.
  ASSERT_EQ(::mkfifo("FIFO", 0666), 0);
  struct Row {
    const char* path;
    SaveStep step;
    int error;
  };
  const Row rows[] = {
      {"nodir/x", SaveStep::kLocate, ENOENT}, {"FILE/x", SaveStep::kLocate, ENOTDIR},
      {"DIR", SaveStep::kLocate, EISDIR},     {"LOOP", SaveStep::kLocate, ELOOP},
      {"FIFO", SaveStep::kLocate, EPERM},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const std::optional<SaveError> error = ReplaceFile(HostFileSystem(), row.path, kHelloBytes);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step, row.step);
    EXPECT_EQ(error->error, row.error) << std::strerror(error->error);
  }
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"DIR", "FIFO", "FILE", "LOOP"}));
}

TEST_F(FileStore, HostFileExistsForAnyEntryAndNotForAMissingOne) {
  WriteBytes("FILE", "x");
  ASSERT_EQ(::mkdir("DIR", 0777), 0);
  ASSERT_EQ(::symlink("nothing", "DANGLING"), 0);
  struct Row {
    const char* path;
    bool exists;
  };
  // The entry itself counts, not what it leads to: a dangling link exists. Names are matched
  // exactly, so "file" does not find FILE, and a path that runs through a missing directory or a
  // plain file is false rather than an error.
  const Row rows[] = {{"FILE", true},     {"file", false},       {"DIR", true},    {"DANGLING", true},
                      {"MISSING", false}, {"nodir/FILE", false}, {"FILE/x", false}};
  for (const Row& row : rows) {
    EXPECT_EQ(HostFileExists(HostFileSystem(), row.path), row.exists) << row.path;
  }
}

TEST_F(FileStore, DirectoryTargetExistsForTheProbeButCannotBeSaved) {
  ASSERT_EQ(::mkdir("DIR.SYX", 0777), 0);
  ASSERT_TRUE(Exists("DIR.SYX"));
  const Failure failure = FailureOf([&] { SaveHello("DIR.SYX"); });
  EXPECT_EQ(failure.number, kPathFileAccessError);
  // The probe armed the trap and left 0 in it. The save's failure is then recorded there and still
  // thrown: being armed does not let this error pass, unlike a missing file.
  EXPECT_EQ(trap_.probeError, kPathFileAccessError);
  EXPECT_EQ(Entries("."), std::vector<std::string>{"DIR.SYX"});
}

// What a rename would lose: the other names of a hard-linked file and the
// owner of a file that is not the saver's.

TEST_F(FileStore, HardLinkedTargetIsRewrittenInPlaceForEveryName) {
  WriteBytes("SONG.SYX", "old content, longer than the new one");
  ASSERT_EQ(::chmod("SONG.SYX", 0640), 0);
  ASSERT_EQ(::link("SONG.SYX", "OTHER.BIN"), 0);
  // A rename would put a new inode under SONG.SYX and leave OTHER.BIN with the old content. The
  // same inode with a link count of 2 shows that the bytes went into the shared file.
  const ino_t inode = StatOf("SONG.SYX").st_ino;
  SaveHello("song.SYX");
  EXPECT_EQ(ReadBytes("SONG.SYX"), kHelloFile);
  EXPECT_EQ(ReadBytes("OTHER.BIN"), kHelloFile);
  EXPECT_EQ(StatOf("SONG.SYX").st_ino, inode);
  EXPECT_EQ(StatOf("SONG.SYX").st_nlink, 2u);
  EXPECT_EQ(PermissionBits("SONG.SYX"), 0640u);
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"OTHER.BIN", "SONG.SYX"}));
}

TEST_F(FileStore, AnotherUsersFileKeepsItsOwnerGroupAndModeWhenRootSavesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  struct Row {
    uid_t owner;
    gid_t group;
    mode_t mode;  // set-user-ID and set-group-ID bits survive the change of owner
  };
  // The rows change owner and group together and one at a time, so keeping just one of them is
  // noticed.
  const Row rows[] = {{65534, 65534, 0644}, {0, 65534, 0660}, {65534, 0, 0600}, {65534, 65534, 06755}};
  for (const Row& row : rows) {
    SCOPED_TRACE("owner " + std::to_string(row.owner) + ", group " + std::to_string(row.group));
    WriteBytes("THEIRS.SYX", "theirs");
    ASSERT_EQ(::chown("THEIRS.SYX", row.owner, row.group), 0);
    // After the chown, not before: on Linux a change of owner clears the set-user-ID and
    // set-group-ID bits of an executable file, which would spoil the 06755 row. A save that
    // restores both has to keep to the same order.
    ASSERT_EQ(::chmod("THEIRS.SYX", row.mode), 0);
    SaveHello("theirs.SYX");
    const struct stat st = StatOf("THEIRS.SYX");
    EXPECT_EQ(st.st_uid, row.owner);
    EXPECT_EQ(st.st_gid, row.group);
    EXPECT_EQ(st.st_mode & 07777, row.mode);
    EXPECT_EQ(ReadBytes("THEIRS.SYX"), kHelloFile);
    EXPECT_EQ(Entries("."), std::vector<std::string>{"THEIRS.SYX"});
    ASSERT_EQ(::unlink("THEIRS.SYX"), 0);
  }
}

// ---------------------------------------------------------------------------
// Permission checks, which root would pass: run as an unprivileged user.

struct ChildOutcome {
  int failure = -1;  // -1: the child could not drop its privileges
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// Runs `action` in a forked child that has dropped root for uid/gid 65534,
// or in this process when it is not root.
ChildOutcome RunUnprivileged(const std::function<Failure()>& action) {
  if (::geteuid() != 0) {
    const Failure failure = action();
    return {failure.number, failure.address.segment, failure.address.offset};
  }
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    ChildOutcome outcome;
    // The user ID goes last, because without root the process may no longer change its groups.
    // Real, effective and saved IDs are all set, so the child cannot switch back. If a step fails,
    // the action is not run and the outcome stays at -1.
    if (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
        ::setresuid(65534, 65534, 65534) == 0) {
      const Failure failure = action();
      outcome = {failure.number, failure.address.segment, failure.address.offset};
    }
    // The child leaves with _exit, so it neither runs the test program's exit handlers nor flushes
    // output buffers it inherited, which the parent will flush itself.
    const bool sent = ::write(pipeEnds[1], &outcome, sizeof outcome) == sizeof outcome;
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  ChildOutcome outcome;
  // The parent has closed its own write end, so a child that dies without writing gives end of
  // file here instead of an endless wait.
  const bool received = child > 0 && ::read(pipeEnds[0], &outcome, sizeof outcome) == sizeof outcome;
  ::close(pipeEnds[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  // Goes back to -1 if the bytes did not arrive whole, so that callers skip the test rather than
  // judge half a result.
  if (!received) outcome = ChildOutcome{};
  return outcome;
}

TEST_F(FileStore, NonWritableTargetIsRefusedBeforeAnythingChanges) {
  WriteBytes("LOCKED.SYX", "old");
  ASSERT_EQ(::chmod("LOCKED.SYX", 0444), 0);
  WriteBytes("SECRET.SYX", "hidden");
  // Writable but not readable for its owner, and closed to others, so the probe's open is what
  // fails, although the directory lets the file be seen.
  ASSERT_EQ(::chmod("SECRET.SYX", 0200), 0);
  // The directory is writable for anyone, so a rename alone would succeed.
  ASSERT_EQ(::chmod(".", 0777), 0);

  const ChildOutcome save = RunUnprivileged([this] { return FailureOf([&] { SaveHello("locked.SYX"); }); });
  if (save.failure == -1) GTEST_SKIP() << "cannot drop root privileges to uid 65534 here";
  const ChildOutcome probe = RunUnprivileged([this] { return FailureOf([&] { Exists("secret.SYX"); }); });

  EXPECT_EQ(save.failure, kPathFileAccessError);
  EXPECT_EQ(Hex({save.segment, save.offset}), Hex(AddressOf(StoreStep::kSaveAccess)));
  EXPECT_EQ(probe.failure, kPathFileAccessError);
  EXPECT_EQ(Hex({probe.segment, probe.offset}), Hex(AddressOf(StoreStep::kProbeOpen)));
  EXPECT_EQ(ReadBytes("LOCKED.SYX"), "old");
  EXPECT_EQ(PermissionBits("LOCKED.SYX"), 0444u);
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"LOCKED.SYX", "SECRET.SYX"}));
}

// A file the user may write, where a replacement could not be made or could
// not keep the file's owner: the bytes are written over the old ones.
TEST_F(FileStore, WritableFileIsRewrittenInPlaceWhereItCannotBeReplaced) {
  struct Row {
    const char* what;
    mode_t directoryMode;
    bool needsRoot;  // a file of root, which the saver, uid 65534, may not give a new file
  };
  // With 0555 no new file can be created or renamed in the directory. With 0777 it could be, but
  // it would belong to uid 65534 instead of root. Both leave rewriting the existing file, which
  // its mode 0666 allows.
  const Row rows[] = {
      {"directory not writable", 0555, false},
      {"owner cannot be kept", 0777, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.needsRoot && ::geteuid() != 0) continue;  // the file would be the saver's own
    WriteBytes("OPEN.SYX", "old content, longer than the new one");
    ASSERT_EQ(::chmod("OPEN.SYX", 0666), 0);
    const struct stat before = StatOf("OPEN.SYX");
    ASSERT_EQ(::chmod(".", row.directoryMode), 0);
    const ChildOutcome save = RunUnprivileged([this] { return FailureOf([&] { SaveHello("open.SYX"); }); });
    // Put back before any check can leave the loop, so that the file can be removed and the next
    // row can write to the directory.
    ASSERT_EQ(::chmod(".", 0755), 0);
    if (save.failure == -1) GTEST_SKIP() << "cannot drop root privileges to uid 65534 here";
    EXPECT_EQ(save.failure, 0);
    EXPECT_EQ(ReadBytes("OPEN.SYX"), kHelloFile);
    const struct stat after = StatOf("OPEN.SYX");
    // The same inode proves the rewrite in place; a replacement would have brought a new one.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(Entries("."), std::vector<std::string>{"OPEN.SYX"});
    ASSERT_EQ(::unlink("OPEN.SYX"), 0);
  }
}

// The calls on the file that gets the bytes, in order: a replacement is
// written unnamed, named only once flushed, renamed into place and its
// directory flushed after; a rewrite in place keeps the old bytes and
// reserves room before it writes, writes before it cuts, and flushes before
// it closes.
class RecordingFileSystem : public FileSystem {
 public:
  int Open(const char* path, int flags, mode_t mode) override {
    const int fd = FileSystem::Open(path, flags, mode);
    // Opens for reading only are left out, so the lists hold just the work on the file that
    // receives the bytes. Its descriptor is remembered for Record.
    if ((flags & O_ACCMODE) != O_RDONLY) {
      // O_TMPFILE is made of several bits and shares one with O_DIRECTORY, so the whole mask has
      // to be compared; testing for a nonzero result would also match a plain directory open.
      calls.push_back((flags & O_TMPFILE) == O_TMPFILE ? "create unnamed" : (flags & O_CREAT) != 0 ? "create" : "open");
      fd_ = fd;
    }
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    Record(fd, "write");
    return FileSystem::Write(fd, data, size);
  }
  ssize_t ReadAt(int fd, void* data, size_t size, off_t offset) override {
    Record(fd, "read");
    return FileSystem::ReadAt(fd, data, size, offset);
  }
  int Reserve(int fd, off_t length) override {
    Record(fd, "reserve");
    return FileSystem::Reserve(fd, length);
  }
  int LinkUnnamed(int fd, const char* path) override {
    // The temporary name is reduced to a fixed text, so the expected lists do not depend on how it
    // is made up.
    const bool temporary = std::string(path).find("/.glowpad-") != std::string::npos;
    Record(fd, temporary ? "link to a temporary name" : (std::string("link to ") + path).c_str());
    return FileSystem::LinkUnnamed(fd, path);
  }
  int Fstat(int fd, struct stat* st) override {
    Record(fd, "fstat");
    return FileSystem::Fstat(fd, st);
  }
  int Fchown(int fd, uid_t owner, gid_t group) override {
    Record(fd, "fchown");
    return FileSystem::Fchown(fd, owner, group);
  }
  int Fchmod(int fd, mode_t mode) override {
    Record(fd, "fchmod");
    return FileSystem::Fchmod(fd, mode);
  }
  int Ftruncate(int fd, off_t length) override {
    Record(fd, "ftruncate");
    return FileSystem::Ftruncate(fd, length);
  }
  int Fsync(int fd) override {
    Record(fd, "fsync");
    return FileSystem::Fsync(fd);
  }
  int Close(int fd) override {
    Record(fd, "close");
    return FileSystem::Close(fd);
  }
  int Rename(const char* from, const char* to) override {
    // Takes paths and no descriptor, so it is recorded unconditionally, as is SyncDirectory.
    calls.push_back(std::string("rename to ") + to);
    return FileSystem::Rename(from, to);
  }
  int SyncDirectory(const char* path) override {
    calls.push_back(std::string("sync directory ") + path);
    return FileSystem::SyncDirectory(path);
  }

  std::vector<std::string> calls;

 private:
  // Calls on other descriptors are passed on without a note. The note is made before the call is
  // forwarded, so a call that fails is listed as well.
  void Record(int fd, const char* call) {
    if (fd == fd_) calls.push_back(call);
  }
  int fd_ = -1;
};

TEST_F(FileStore, SaveCallsComeInASafeOrder) {
  ASSERT_EQ(::mkdir("SUB", 0777), 0);
  WriteBytes("SUB/OLD.SYX", "old");
  WriteBytes("SUB/LINKED.SYX", "old");
  ASSERT_EQ(::link("SUB/LINKED.SYX", "SUB/LINKED.BIN"), 0);
  using Calls = std::vector<std::string>;
  struct Row {
    const char* name;
    Calls calls;
  };
  // A new file is linked straight to its final name and needs no fstat or fchmod, since the umask
  // decides its mode. An existing one has its mode copied first and is replaced through a
  // temporary name, because a link cannot take a name that is in use. The hard-linked file is the
  // one rewritten in place.
  const Row rows[] = {
      {"sub\\new.SYX", {"create unnamed", "write", "fsync", "link to SUB/NEW.SYX", "close", "sync directory SUB"}},
      {"sub\\old.SYX",
       {"create unnamed", "write", "fstat", "fchmod", "fsync", "link to a temporary name", "close",
        "rename to SUB/OLD.SYX", "sync directory SUB"}},
      {"sub\\linked.SYX", {"open", "fstat", "read", "reserve", "write", "ftruncate", "fsync", "close"}},
      {"top.SYX", {"create unnamed", "write", "fsync", "link to TOP.SYX", "close", "sync directory ."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingFileSystem recording;
    WriteSysexFile(recording, trap_, row.name, kHelloBytes);
    EXPECT_EQ(recording.calls, row.calls);
  }
}

// ---------------------------------------------------------------------------
// The atomic save under host faults.

enum class Call { kNone, kOpen, kWrite, kFchmod, kFsync, kClose, kRename };

// Forwards to the host but makes one kind of call fail with a chosen errno.
class FaultyFileSystem : public FileSystem {
 public:
  // shortWrite matters only together with Call::kWrite, and then the errno is not used: the write
  // succeeds but takes too little.
  FaultyFileSystem(Call failing, int error, bool shortWrite = false)
      : failing_(failing), error_(error), shortWrite_(shortWrite) {}

  int Open(const char* path, int flags, mode_t mode) override {
    if (Fails(Call::kOpen)) return -1;
    return FileSystem::Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    // Takes one byte less than asked. If the saver went on with the rest, its next write of 1 byte
    // would take 0, so it can never finish; the expected result is kDiskFull.
    if (failing_ == Call::kWrite && shortWrite_) return FileSystem::Write(fd, data, size - 1);
    if (Fails(Call::kWrite)) return -1;
    return FileSystem::Write(fd, data, size);
  }
  int Fchmod(int fd, mode_t mode) override {
    if (Fails(Call::kFchmod)) return -1;
    return FileSystem::Fchmod(fd, mode);
  }
  int Fsync(int fd) override {
    if (Fails(Call::kFsync)) return -1;
    return FileSystem::Fsync(fd);
  }
  int Close(int fd) override {
    // Closed for real before the failure is reported, otherwise each failing case would leave a
    // descriptor open in the test process.
    const int result = FileSystem::Close(fd);  // the descriptor goes either way
    return Fails(Call::kClose) ? -1 : result;
  }
  int Rename(const char* from, const char* to) override {
    if (Fails(Call::kRename)) return -1;
    return FileSystem::Rename(from, to);
  }

 private:
  // Sets errno as a failing system call would, directly before the caller returns -1, so nothing
  // in between can overwrite it.
  bool Fails(Call call) {
    if (call != failing_) return false;
    errno = error_;
    return true;
  }
  Call failing_;
  int error_;
  bool shortWrite_;
};

TEST_F(FileStore, FailedSaveStepKeepsOldContentAndLeavesNoTemporaryFile) {
  struct Row {
    const char* what;
    Call call;
    int error;
    bool shortWrite;
    int failure;
    FailureAddress address;
  };
  const Row rows[] = {
      {"open EACCES", Call::kOpen, EACCES, false, kPathFileAccessError, AddressOf(StoreStep::kSaveOpen)},
      {"open EMFILE", Call::kOpen, EMFILE, false, kTooManyFiles, AddressOf(StoreStep::kSaveOpen)},
      {"open EROFS", Call::kOpen, EROFS, false, kPermissionDenied, AddressOf(StoreStep::kSaveOpen)},
      {"write ENOSPC", Call::kWrite, ENOSPC, false, kDiskFull, AddressOf(StoreStep::kSaveWrite)},
      {"write EDQUOT", Call::kWrite, EDQUOT, false, kDiskFull, AddressOf(StoreStep::kSaveWrite)},
      {"short write", Call::kWrite, 0, true, kDiskFull, AddressOf(StoreStep::kSaveWrite)},
      {"write EIO", Call::kWrite, EIO, false, kDeviceIoError, AddressOf(StoreStep::kSaveWrite)},
      {"fchmod EPERM", Call::kFchmod, EPERM, false, kPathFileAccessError, AddressOf(StoreStep::kSaveMode)},
      {"fsync EIO", Call::kFsync, EIO, false, kDeviceIoError, AddressOf(StoreStep::kSaveFlush)},
      {"close EIO", Call::kClose, EIO, false, kDeviceIoError, AddressOf(StoreStep::kSaveClose)},
      {"rename EBUSY", Call::kRename, EBUSY, false, kPermissionDenied, AddressOf(StoreStep::kSaveRename)},
      {"rename EIO", Call::kRename, EIO, false, kDeviceIoError, AddressOf(StoreStep::kSaveRename)},
  };
  int caseNumber = 0;
  for (const Row& row : rows) {
    for (bool existing : {false, true}) {
      // A new file is given no mode of its own, so no fchmod can fail for it;
      // and it takes its name by a link, not a rename.
      if ((row.call == Call::kFchmod || row.call == Call::kRename) && !existing) continue;
      SCOPED_TRACE(std::string(row.what) + (existing ? ", existing target" : ", new target"));
      // A directory for each case, so that a leftover of one cannot show up in the check of
      // another. Nine rows run twice and three only with an existing target, which makes CASE1 to
      // CASE21.
      const std::string caseDirectory = "CASE" + std::to_string(++caseNumber);
      ASSERT_EQ(::mkdir(caseDirectory.c_str(), 0777), 0);
      const std::string target = caseDirectory + "/SONG.SYX";
      if (existing) {
        WriteBytes(target, "old bytes");
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
      }
      FaultyFileSystem faulty(row.call, row.error, row.shortWrite);
      FailureTrap trap;
      const Failure failure =
          FailureOf([&] { WriteSysexFile(faulty, trap, caseDirectory + "\\song.SYX", kHelloBytes); });
      EXPECT_EQ(failure.number, row.failure);
      EXPECT_EQ(Hex(failure.address), Hex(row.address));
      if (existing) {
        EXPECT_EQ(Entries(caseDirectory), std::vector<std::string>{"SONG.SYX"});
        EXPECT_EQ(ReadBytes(target), "old bytes");
        EXPECT_EQ(PermissionBits(target), 0640u);
      } else {
        // In the close row the file already has its final name, since the link comes before the
        // close. The save therefore has to take that name away again, not just drop an unnamed
        // file.
        EXPECT_TRUE(Entries(caseDirectory).empty());
      }
    }
  }
}

TEST_F(FileStore, SaveThroughTheSeamWithoutFaultsSucceeds) {
  // The same wrapper with nothing set to fail, to show that the failures above come from the
  // injected errors and not from the wrapper.
  FaultyFileSystem faultless(Call::kNone, 0);
  WriteSysexFile(faultless, trap_, "SONG.SYX", kHelloBytes);
  EXPECT_EQ(ReadBytes("SONG.SYX"), kHelloFile);
}

// A file missing at the save's open is passed over by the armed trap; the
// write to the file that never opened then fails with "Bad file name or
// number". Without the trap the missing file ends the save at once.
TEST_F(FileStore, TrapPassesOverAMissingFileInTheSave) {
  struct Row {
    bool probeFirst;
    int failure;
    FailureAddress address;
  };
  const Row rows[] = {
      {true, kBadFileNumber, AddressOf(StoreStep::kSaveWrite)},
      {false, kFileNotFound, AddressOf(StoreStep::kSaveOpen)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probeFirst ? "after the probe" : "without the probe");
    // The error has to be injected: the scratch directory exists, so an ordinary save would simply
    // create SONG.SYX.
    FaultyFileSystem vanishing(Call::kOpen, ENOENT);
    FailureTrap trap;
    if (row.probeFirst) {
      // Uses the real host, where the file is indeed missing. This arms the trap that the save
      // then gets; in the other row the save gets a trap no probe has touched.
      ASSERT_FALSE(FileExists(HostFileSystem(), trap, "SONG.SYX"));
      ASSERT_EQ(trap.probeError, kFileNotFound);
    }
    const Failure failure = FailureOf([&] { WriteSysexFile(vanishing, trap, "SONG.SYX", kHelloBytes); });
    EXPECT_EQ(failure.number, row.failure);
    EXPECT_EQ(Hex(failure.address), Hex(row.address));
    EXPECT_TRUE(Entries(".").empty());
  }
}

}  // namespace
}  // namespace glowpad
