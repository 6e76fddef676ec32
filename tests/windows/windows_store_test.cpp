// SPDX-License-Identifier: MIT
// The store on Windows, for real on the file system under the test: the save
// through a temporary file and MoveFileExW, paths in UTF-16, Windows' own
// path rules and reserved names, and the failures Windows reports.
#include <windows.h>
#undef ReplaceFile  // windows.h's macro for ReplaceFileA, not the store's

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "scratch_directory.h"
#include "store/dos_names.h"
#include "store/dos_store.h"
#include "store/host_file.h"
#include "store/windows/win32_errors.h"
#include "system/windows/wide_text.h"

namespace glowpad::store {
namespace {

// Two of these fifteen bytes are zero, so the tests compare contents as strings with a length and
// not as C strings, which would stop at the first zero.
const std::vector<std::uint8_t> kHello = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00,
                                          0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7};

// value() throws when the conversion gives nothing, so this helper is only for names that are
// valid UTF-8.
std::wstring Wide(const std::string& utf8) { return host::WideFromUtf8(utf8).value(); }

// The file's bytes, read through the wide name.
std::string WideFileBytes(const std::string& utf8Name) {
  // FILE_SHARE_READ alone makes the open fail while another handle has the file open for writing.
  // "<missing>" therefore stands for every failed open, not just for an absent file.
  const HANDLE file =
      CreateFileW(Wide(utf8Name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  // At most 4096 bytes are read, and a longer file would be compared cut short; the largest file
  // written in these tests has 200. `read` starts at 0, so a failed read gives an empty string.
  std::string bytes(4096, '\0');
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

// ASSERT_NE needs a function that returns void, and it leaves only this helper: after a failed
// open the calling test still goes on.
void WriteWideFile(const std::string& utf8Name, const std::string& bytes) {
  const HANDLE file = CreateFileW(Wide(utf8Name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class WindowsStore : public ::testing::Test {
 protected:
  // The tests write bare names and then look for them in scratch_.path(), so they depend on that
  // directory being the current one while the fixture lives.
  ScratchDirectory scratch_;
};

TEST_F(WindowsStore, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  // The old file is longer than the new bytes: written over without being cut, it would keep 185
  // of its 200 x's after the 15 new bytes.
  WriteWideFile("SONG.SYX", std::string(200, 'x'));
  ASSERT_EQ(ReplaceFile(HostFileSystem(), "SONG.SYX", kHello), std::nullopt);
  EXPECT_EQ(WideFileBytes("SONG.SYX"), Text(kHello));
  // The whole listing is compared, so a leftover temporary file fails the test whatever its name
  // is.
  EXPECT_EQ(Entries(scratch_.path()), std::vector<std::string>{"SONG.SYX"});
}

TEST_F(WindowsStore, ReplacedFileKeepsItsHiddenAttribute) {
  WriteWideFile("SECRET.SYX", "old");
  ASSERT_TRUE(SetFileAttributesW(L"SECRET.SYX", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_EQ(ReplaceFile(HostFileSystem(), "SECRET.SYX", kHello), std::nullopt);
  EXPECT_EQ(WideFileBytes("SECRET.SYX"), Text(kHello));
  // GetFileAttributesW returns a value with every bit set when it fails, so this check alone would
  // also pass for a missing file; the read before it shows that the file is there.
  EXPECT_NE(GetFileAttributesW(L"SECRET.SYX") & FILE_ATTRIBUTE_HIDDEN, 0u);
  // PLAIN.SYX does not exist yet, so this save also covers a target with no attributes to take
  // over.
  ASSERT_EQ(ReplaceFile(HostFileSystem(), "PLAIN.SYX", kHello), std::nullopt);
  EXPECT_EQ(GetFileAttributesW(L"PLAIN.SYX") & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// CRLF translation or a Ctrl-Z end would change these bytes.
TEST_F(WindowsStore, BytesAreWrittenAndReadAsTheyAre) {
  // In text mode each of the two 0x0A would be written as 0x0D 0x0A, making eight bytes of six,
  // and reading would end at the 0x1A after two bytes.
  const std::vector<std::uint8_t> bytes = {0x0A, 0x0D, 0x1A, 0x0A, 0x00, 0xFF};
  ASSERT_EQ(ReplaceFile(HostFileSystem(), "RAW.BIN", bytes), std::nullopt);
  EXPECT_EQ(WideFileBytes("RAW.BIN"), Text(bytes));
  const int fd = HostFileSystem().Open("RAW.BIN", O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  char buffer[16];
  // The buffer has room for 16, so bytes added by a translation would show in the count as well as
  // bytes lost.
  EXPECT_EQ(_read(fd, buffer, sizeof buffer), 6);
  HostFileSystem().Close(fd);
}

TEST_F(WindowsStore, NamesBeyondTheAnsiCodePageAreUtf16OnDisk) {
  ASSERT_EQ(ReplaceFile(HostFileSystem(), "caf\xC3\xA9-\xE2\x99\xAA.syx", kHello), std::nullopt);
  EXPECT_EQ(WideFileBytes("caf\xC3\xA9-\xE2\x99\xAA.syx"), Text(kHello));
  EXPECT_TRUE(HostFileExists(HostFileSystem(), "caf\xC3\xA9-\xE2\x99\xAA.syx"));
  std::vector<std::string> names;
  ASSERT_EQ(HostFileSystem().ListDirectory(".", &names), 0);
  // The listing gives the name back in UTF-8, and the entries "." and ".." are not in it.
  EXPECT_EQ(names, std::vector<std::string>{"caf\xC3\xA9-\xE2\x99\xAA.syx"});
}

TEST_F(WindowsStore, ReadOnlyTargetIsRefusedBeforeAnythingChanges) {
  WriteWideFile("LOCKED.SYX", "old");
  ASSERT_TRUE(SetFileAttributesW(L"LOCKED.SYX", FILE_ATTRIBUTE_READONLY));
  const std::optional<SaveError> error = ReplaceFile(HostFileSystem(), "LOCKED.SYX", kHello);
  ASSERT_TRUE(error);
  // The step shows that the save stopped at its access check, not at a later failure of the move.
  EXPECT_EQ(error->step, SaveStep::kAccess);
  EXPECT_EQ(FailureForErrno(error->error, error->onDirectoryPart), kPathFileAccessError);
  EXPECT_EQ(WideFileBytes("LOCKED.SYX"), "old");
  // Windows refuses to delete a read-only file, so the attribute has to go before the scratch
  // directory can be emptied.
  SetFileAttributesW(L"LOCKED.SYX", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsStore, MissingDirectoryIsPathNotFoundAndAMissingFileIsNot) {
  const std::optional<SaveError> error = ReplaceFile(HostFileSystem(), "NODIR\\SONG.SYX", kHello);
  ASSERT_TRUE(error);
  // The error number alone cannot tell a missing directory from a missing file; onDirectoryPart
  // carries that difference into FailureForErrno.
  EXPECT_EQ(FailureForErrno(error->error, error->onDirectoryPart), kPathNotFound);

  FailureTrap trap;
  // A missing file in a directory that exists is an ordinary answer: false, with the reason left
  // in trap.probeError. With a missing directory the same call throws Failure.
  EXPECT_FALSE(FileExists(HostFileSystem(), trap, "NEW"));
  EXPECT_EQ(trap.probeError, kFileNotFound);
  try {
    FileExists(HostFileSystem(), trap, "NODIR\\NEW.SYX");
    ADD_FAILURE() << "a missing directory ends the run";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, kPathNotFound);
  }
}

// A rename that fails leaves the old file and takes the temporary one away.
class FailingMove : public FileSystem {
 public:
  // Only the move is replaced. The steps before it run on the real file system, so there is a real
  // temporary file to clean up. errno must be set, since the save reports its cause from there.
  int Rename(const char*, const char*) override {
    errno = EBUSY;  // what another program holding the file gives
    return -1;
  }
};

TEST_F(WindowsStore, FailedMoveKeepsTheOldFileAndNoTemporaryFile) {
  WriteWideFile("HELD.SYX", "old bytes");
  FailingMove fs;
  const std::optional<SaveError> error = ReplaceFile(fs, "HELD.SYX", kHello);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->step, SaveStep::kRename);
  EXPECT_EQ(FailureForErrno(error->error, error->onDirectoryPart), kPermissionDenied);
  EXPECT_EQ(WideFileBytes("HELD.SYX"), "old bytes");
  EXPECT_EQ(Entries(scratch_.path()), std::vector<std::string>{"HELD.SYX"});
}

TEST_F(WindowsStore, FileHeldOpenWithoutSharingIsPermissionDenied) {
  WriteWideFile("OPEN.SYX", "old");
  // A share mode of 0 keeps every other open out until the handle is closed.
  const HANDLE held = CreateFileW(L"OPEN.SYX", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  FailureTrap trap;
  try {
    WriteSysexFile(HostFileSystem(), trap, "OPEN.SYX", kHello);
    ADD_FAILURE() << "the save cannot replace a file another program holds";
  } catch (const Failure& failure) {
    // Either number passes, so the test does not fix which step of the save meets the lock first.
    EXPECT_TRUE(failure.number == kPermissionDenied || failure.number == kPathFileAccessError) << failure.number;
  }
  // The handle must be closed before the contents are checked, or WideFileBytes could not open the
  // file and would return "<missing>".
  CloseHandle(held);
  EXPECT_EQ(WideFileBytes("OPEN.SYX"), "old");
  EXPECT_EQ(Entries(scratch_.path()), std::vector<std::string>{"OPEN.SYX"});
}

// CreateHardLinkW makes a real second name here: the file is rewritten in
// place, so both names get the bytes.
TEST_F(WindowsStore, FileWithAnotherHardLinkIsRewrittenInPlace) {
  WriteWideFile("FIRST.SYX", std::string(40, 'x'));
  ASSERT_TRUE(CreateHardLinkW(L"SECOND.SYX", L"FIRST.SYX", nullptr));
  struct stat st {};
  ASSERT_EQ(HostFileSystem().Lstat("SECOND.SYX", &st), 0);
  EXPECT_EQ(st.st_nlink, 2);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // A move onto SECOND.SYX would put a new file under that name only and leave FIRST.SYX with its
  // 40 x's.
  ASSERT_EQ(ReplaceFile(HostFileSystem(), "SECOND.SYX", kHello), std::nullopt);
  EXPECT_EQ(WideFileBytes("FIRST.SYX"), Text(kHello));
  EXPECT_EQ(WideFileBytes("SECOND.SYX"), Text(kHello));
}

// A device name in any directory is a device, not a file a save replaces.
TEST_F(WindowsStore, DeviceNamesAreNotRegularFiles) {
  // The names cover a bare device, lower case, an extension and a directory. "sub" is never
  // created, yet Stat must succeed for the name in it.
  for (const char* name : {"CON", "nul.syx", "sub\\aux.txt", "COM1"}) {
    struct stat st {};
    ASSERT_EQ(HostFileSystem().Stat(name, &st), 0) << name;
    EXPECT_FALSE(S_ISREG(st.st_mode)) << name;
    const std::optional<SaveError> error = ReplaceFile(HostFileSystem(), name, kHello);
    ASSERT_TRUE(error) << name;
    EXPECT_EQ(error->step, SaveStep::kLocate) << name;
  }
  EXPECT_EQ(Entries(scratch_.path()), std::vector<std::string>{});
}

// An error with no errno value of its own keeps its code: the text is the
// system's and the number, not "Input/output error".
TEST(WindowsErrors, UnlistedCodesGetTheSystemsTextAndTheirNumber) {
  EXPECT_EQ(ErrnoForWin32Error(ERROR_ACCESS_DENIED), EACCES);
  EXPECT_EQ(HostErrorText(ErrnoForWin32Error(ERROR_SHARING_VIOLATION)), std::strerror(EBUSY));
  const struct {
    unsigned long code;
    // The second code is above 0x7FFFFFFF, the largest int, and must still come back whole from
    // the int that ErrnoForWin32Error returns.
    const char* ending;
  } kCases[] = {{ERROR_NOT_SUPPORTED, " (Windows error 50)"}, {0xC00000CBUL, "Windows error 0xC00000CB"}};
  for (const auto& c : kCases) {
    const int error = ErrnoForWin32Error(c.code);
    const std::string text = HostErrorText(error);
    EXPECT_EQ(Win32ErrorOfErrno(error), c.code);
    EXPECT_NE(text, std::strerror(EIO)) << c.code;
    ASSERT_GE(text.size(), std::string(c.ending).size()) << text;
    EXPECT_TRUE(text.ends_with(c.ending)) << text;
  }
  // The system's own words come before the number.
  const std::string text = HostErrorText(ErrnoForWin32Error(ERROR_NOT_SUPPORTED));
  EXPECT_GT(text.size(), std::string(" (Windows error 50)").size()) << text;
  // Windows ends its message texts with a line break, which has to be taken off before the number
  // is added.
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  // An ordinary errno value holds no Windows code, which reads as 0.
  EXPECT_EQ(Win32ErrorOfErrno(EIO), 0u);
}

// A scanner or the indexer that holds the file for a moment: the move is
// tried again until it is let go.
TEST_F(WindowsStore, MoveWaitsForAProgramThatHoldsTheFileForAMoment) {
  WriteWideFile("SCANNED.SYX", "old");
  const HANDLE held = CreateFileW(L"SCANNED.SYX", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The handle is closed after 300 ms, so the first tries of the move meet a sharing violation and
  // a later one succeeds.
  std::thread scanner([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CloseHandle(held);
  });
  const auto started = std::chrono::steady_clock::now();
  const std::optional<SaveError> error = ReplaceFile(HostFileSystem(), "SCANNED.SYX", kHello);
  const auto took = std::chrono::steady_clock::now() - started;
  // The join comes before the checks because destroying a thread that is still joinable ends the
  // process.
  scanner.join();
  EXPECT_EQ(error, std::nullopt) << (error ? error->error : 0);
  EXPECT_EQ(WideFileBytes("SCANNED.SYX"), Text(kHello));
  // The limit leaves 600 ms beyond the hold for the next try and a slow machine.
  EXPECT_LT(took, std::chrono::milliseconds(900));
  EXPECT_EQ(Entries(scratch_.path()), std::vector<std::string>{"SCANNED.SYX"});
}

struct PathCase {
  const char* path;
  const char* directory;
  const char* base;
};

TEST(WindowsPaths, DrivesAndBothSeparators) {
  // The separator before the base is dropped from the directory except at a root: "D:\\" keeps it,
  // because "D:" alone means the current directory of that drive.
  const PathCase kCases[] = {
      {"SONG.SYX", "", "SONG.SYX"},
      {"D:SONG.SYX", "D:", "SONG.SYX"},
      {"D:\\SONG.SYX", "D:\\", "SONG.SYX"},
      {"D:\\MUSIC\\SONG.SYX", "D:\\MUSIC", "SONG.SYX"},
      {"MUSIC/SONG.SYX", "MUSIC", "SONG.SYX"},
      {"\\SONG.SYX", "\\", "SONG.SYX"},
      {"a\\b/c", "a\\b", "c"},
  };
  for (const PathCase& c : kCases) {
    EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(BaseOf(c.path), c.base) << c.path;
  }
  EXPECT_EQ(JoinPath("", "A"), "A");
  EXPECT_EQ(JoinPath("D:", "A"), "D:A") << "the drive's current directory";
  EXPECT_EQ(JoinPath("D:\\", "A"), "D:\\A");
  // The joining separator is a backslash even when the directory is written with forward slashes.
  EXPECT_EQ(JoinPath("D:/X", "A"), "D:/X\\A");
  EXPECT_EQ(HostDirectory(""), ".");
  for (const char* absolute : {"D:\\A", "d:/A", "\\\\server\\share\\A", "//server/share/A"}) {
    EXPECT_TRUE(HostPathIsAbsolute(absolute)) << absolute;
  }
  // "D:A" still depends on the current directory of drive D, and "\\A" on the current drive, so
  // neither is absolute.
  for (const char* relative : {"A", "D:A", "D:", "\\A", "..\\A", ""}) {
    EXPECT_FALSE(HostPathIsAbsolute(relative)) << relative;
  }
}

TEST(WindowsPaths, DriveLettersNameTheDrivesThereAre) {
  EXPECT_EQ(HostDrive('c'), "C:");
  // Find a letter no drive has.
  const DWORD drives = GetLogicalDrives();
  char missing = 0;
  // Bit 0 of the mask is A, so D is tested with 1 << 3. The loop does not stop at a hit, so
  // `missing` ends as the lowest free letter from D up.
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) missing = letter;
  }
  ASSERT_NE(missing, 0);
  EXPECT_EQ(HostDrive(missing), std::nullopt);
  const NameCheck unavailable = CheckName(std::string{missing, ':', 'S', 'O', 'N', 'G', '.', 'S', 'Y', 'X'}, false);
  EXPECT_EQ(unavailable.failure, kDeviceUnavailable);
  const NameCheck onC = CheckName("c:\\music\\song.SYX", false);
  EXPECT_EQ(onC.failure, 0);
  // The checked name comes back in upper case and with forward slashes.
  EXPECT_EQ(onC.hostPath, "C:/MUSIC/SONG.SYX");
}

TEST(WindowsPaths, DeviceNamesAreRefusedInEveryPart) {
  for (const char* name :
       {"NUL.SYX", "con.SYX", "AUX.SYX", "PRN.SYX", "COM1.SYX", "lpt9.SYX", "NUL\\SONG.SYX", "CONIN$.SYX"}) {
    EXPECT_EQ(CheckName(name, true).failure, kBadFileName) << name;
  }
  // These only resemble device names: a longer word, no digit, or two digits, as in COM10, make an
  // ordinary name.
  for (const char* name : {"CONSOLE.SYX", "COM.SYX", "COM10.SYX", "NULL.SYX", "LPT.SYX"}) {
    EXPECT_EQ(CheckName(name, true).failure, 0) << name;
  }
}

TEST(WidePaths, Utf8AndUtf16BothWays) {
  // The last character lies beyond 16 bits: four bytes in UTF-8 and a surrogate pair in UTF-16.
  EXPECT_EQ(host::WideFromUtf8("caf\xC3\xA9 \xE2\x99\xAA \xF0\x9F\x8E\xB9"),
            std::wstring(L"caf\u00e9 \u266a \U0001F3B9"));
  EXPECT_EQ(host::Utf8FromWide(L"caf\u00e9 \u266a \U0001F3B9"), "caf\xC3\xA9 \xE2\x99\xAA \xF0\x9F\x8E\xB9");
  // 0xC3 begins a two-byte sequence that is cut off here. The conversion gives nothing instead of
  // putting in a replacement character.
  EXPECT_EQ(host::WideFromUtf8("bad \xC3"), std::nullopt);
  // Cleared first, so that the EILSEQ below can only come from this Open.
  errno = 0;
  EXPECT_EQ(HostFileSystem().Open("bad \xFF.SYX", O_RDONLY, 0), -1);
  EXPECT_EQ(errno, EILSEQ);
}

}  // namespace
}  // namespace glowpad::store
