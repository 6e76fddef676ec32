/*
 * Tests the way from a typed DOS-style name to a saved file: the name check, the mapping of errno
 * to failures, the probe for an existing file and the atomic save. The FileStore fixture gives the
 * probe and the save a fresh current directory. FailureOf turns a thrown Failure into a value, so
 * table rows can compare its number and the address that tells which step failed. ProgramState
 * joins the calls: the probe arms a trap and sets probeError, which a later save works with, and
 * its fileSystem pointer lets a test put failing host calls under the save.
 */
#include "driver/file_store.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace glowpad {
namespace {

// Appends byte by byte, so a 00h in the list stays in the string; a plain C string literal would
// end there.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

// The checksum brings the sum from the address on to a multiple of 80h: 20+00+00+48+45+4C+4C+4F is
// 194h, which leaves 14h over 180h, and 80h - 14h = 6Ch.
const std::string kHelloFile =
    Bytes({0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 'H', 'E', 'L', 'L', 'O', 0x6C, 0xF7});

// A file that cannot be opened reads as an empty string, so a comparison with expected bytes fails
// without a separate check that the file exists.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller's next step.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in a directory, sorted: shows what a save created or left behind.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order. The sort is by byte value, so expected lists put
  // capitals before small letters and UTF-8 names such as "\xC3\x87X.SYX" after ASCII ones.
  std::sort(names.begin(), names.end());
  return names;
}

// Uses stat, which follows a symlink to its target, and masks off the file type so that the result
// compares with a plain chmod value. If stat fails, the test is marked failed and the result is 0.
mode_t PermissionBits(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// SSSS:OOOO, as the failure report shows it.
std::string Hex(FailureAddress address) {
  // Two groups of four digits, the colon and the closing null fill the ten bytes exactly.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", address.segment, address.offset);
  return text;
}

// The failure an action throws, or number 0 when it throws none.
Failure FailureOf(const std::function<void()>& action) {
  // Catches Failure alone; another kind of exception goes on to the test framework and fails the
  // test there.
  try {
    action();
  } catch (const Failure& failure) {
    return failure;
  }
  return Failure{};
}

// ---------------------------------------------------------------------------
// The name checks alone.

struct NameCase {
  const char* name;
  int failure;           // 0: usable
  const char* hostPath;  // when usable
};

// Checks a row both as a probe and as a save, so it suits only names whose outcome is the same for
// the two. The keyboard device differs and has its own test. The host path is compared for usable
// names only; the empty path in a failing row is never looked at.
void ExpectNameOutcome(const NameCase& row) {
  for (bool forSave : {false, true}) {
    SCOPED_TRACE(std::string("name \"") + row.name + "\"" + (forSave ? " (save)" : " (probe)"));
    const NameCheck check = CheckName(row.name, forSave);
    EXPECT_EQ(check.failure, row.failure);
    EXPECT_FALSE(check.keyboard);
    if (row.failure == 0) {
      EXPECT_EQ(check.hostPath, row.hostPath);
    }
  }
}

// A directory part longer than eight characters and without a dot is split into name and
// extension: ABCDEFGHIJ becomes ABCDEFGH.IJ, while the twelve letters of ABCDEFGHIJKL would leave
// four for the extension and fail. The file name already has its extension, so ABCDEFGHI.SYX fails
// at nine characters.
TEST(FileStoreNames, TableOfNamesGivesFailureOrHostPath) {
  // Drive C: is dropped, and only a separator after it makes the path absolute: C:SONG.SYX stays
  // relative, c:\song.SYX becomes /SONG.SYX. Another drive letter is an unavailable device, while
  // a digit or two letters before the colon make a bad name. A device counts only with its colon
  // and without a drive before it, so SCRN.SYX is an ordinary file and C:SCRN:.SYX is a bad name.
  const NameCase cases[] = {
      {"SONG.SYX", 0, "SONG.SYX"},
      {"song.SYX", 0, "SONG.SYX"},
      {"C:SONG.SYX", 0, "SONG.SYX"},
      {"c:\\song.SYX", 0, "/SONG.SYX"},
      {"\\A\\B.SYX", 0, "/A/B.SYX"},
      {"C:/music/a.SYX", 0, "/MUSIC/A.SYX"},
      {"d:\\music\\a.SYX", kDeviceUnavailable, ""},
      {"D:X.SYX", kDeviceUnavailable, ""},
      {"Z:X.SYX", kDeviceUnavailable, ""},
      {"1:X.SYX", kBadFileName, ""},
      {"AC:X.SYX", kBadFileName, ""},
      {"C:", kBadFileName, ""},
      {"ABCDEFGH.SYX", 0, "ABCDEFGH.SYX"},
      {"ABCDEFGHI.SYX", kBadFileName, ""},
      {"DIR.EXT\\SONG.SYX", 0, "DIR.EXT/SONG.SYX"},
      {"DIR.EXTN\\S.SYX", kBadFileName, ""},
      {"A.B.C\\S.SYX", kBadFileName, ""},
      {"ABCDEFGHIJ\\S.SYX", 0, "ABCDEFGH.IJ/S.SYX"},
      {"abcdefghijk\\S.SYX", 0, "ABCDEFGH.IJK/S.SYX"},
      {"ABCDEFGHIJKL\\S.SYX", kBadFileName, ""},
      {"..\\S.SYX", 0, "../S.SYX"},
      {".\\S.SYX", 0, "./S.SYX"},
      {"...\\S.SYX", kBadFileName, ""},
      {".X\\S.SYX", kBadFileName, ""},
      {".SYX", kBadFileName, ""},
      {"DIR\\.SYX", kBadFileName, ""},
      {"C:\\DIR/.SYX", kBadFileName, ""},
      {"A\\\\B.SYX", kBadFileName, ""},
      // Twenty typed characters with directories.
      {"C:\\A\\BB\\CCC\\DDDDDDDD.SYX", 0, "/A/BB/CCC/DDDDDDDD.SYX"},
      {"songbook\\mt-32\\hello.SYX", 0, "SONGBOOK/MT-32/HELLO.SYX"},
      {"C:\\SONGBOOKS\\HELLO12.SYX", 0, "/SONGBOOK.S/HELLO12.SYX"},
      {"C:\\SONGBOOKS\\HELLO1234.SYX", kBadFileName, ""},
      // Code page 437 reaches the host as UTF-8; only a..z change case.
      {"A B.SYX", 0, "A B.SYX"},
      {"\x80\x87.SYX", 0, "\xC3\x87\xC3\xA7.SYX"},
      {"caf\x82.SYX", 0, "CAF\xC3\xA9.SYX"},
      {"\x7F\xFE.SYX", 0, "\xE2\x8C\x82\xE2\x96\xA0.SYX"},
      // Devices.
      {"PIPE:.SYX", kDeviceUnavailable, ""},
      {"pipe:.SYX", kDeviceUnavailable, ""},
      {"SCRN:.SYX", kBadFileMode, ""},
      {"CONS:.SYX", kBadFileMode, ""},
      {"LPT1:.SYX", kBadFileMode, ""},
      {"LPT2:.SYX", kBadFileMode, ""},
      {"Lpt3:.SYX", kBadFileMode, ""},
      {"COM1:.SYX", kBadFileMode, ""},
      {"com2:.SYX", kBadFileMode, ""},
      {"LPT4:.SYX", kBadFileName, ""},
      {"SCRNX:.SYX", kBadFileName, ""},
      {"SCRN.SYX", 0, "SCRN.SYX"},
      {"C:SCRN:.SYX", kBadFileName, ""},
  };
  for (const NameCase& row : cases) ExpectNameOutcome(row);
}

TEST(FileStoreNames, EachForbiddenCharacterIsBadFileNameInAnyPart) {
  std::string forbidden = "\"+,:;<=>[]|*?";
  forbidden += "\x01\x09\x1F";
  // Sixteen characters, each tried in a file name and in a directory name. The colon is among
  // them: it is legal after a drive letter or a device name, but not in AB:C.SYX or C:\A:\B.SYX.
  for (char c : forbidden) {
    const std::string inName = std::string("AB") + c + "C.SYX";
    const std::string inDirectory = std::string("C:\\A") + c + "\\B.SYX";
    ExpectNameOutcome({inName.c_str(), kBadFileName, ""});
    ExpectNameOutcome({inDirectory.c_str(), kBadFileName, ""});
  }
}

// The keyboard passes the probe's check with no failure and the keyboard flag set, so callers must
// look at the flag before they use a host path. The same name checked for a save fails.
TEST(FileStoreNames, KeyboardOpensForReadingButCannotBeSaved) {
  for (const char* name : {"KYBD:.SYX", "kybd:.SYX"}) {
    SCOPED_TRACE(name);
    const NameCheck probe = CheckName(name, false);
    EXPECT_EQ(probe.failure, 0);
    EXPECT_TRUE(probe.keyboard);
    EXPECT_EQ(CheckName(name, true).failure, kBadFileMode);
  }
}

// Counts characters, not bytes, by leaving out UTF-8 continuation bytes (10xxxxxx). In C3 87 the
// first byte counts and the second does not, giving 1. The eight-character limit needs this, since
// eight such letters take sixteen bytes.
size_t Utf8Length(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Names as the name phase hands them over (cut at the first dot, ".SYX"
// appended), drawn at random with the characters that matter made common:
// every outcome is a name failure or a host path ending in an 8.3 .SYX name.
TEST(FileStoreNames, RandomTypedNamesGiveAFailureOrAnEightDotThreeSyxPath) {
  // The fixed seed makes the draw repeat from run to run with the same standard library, so a
  // failing name can be found again.
  std::mt19937 random(437);
  // Holds the separators, the colon, the dot and the letters of C:, D: and KYBD, so that paths,
  // drives and the keyboard device come up far more often than under an even draw.
  const std::string common = "\\/:.cCdDaAkKyYbBsS ";
  std::uniform_int_distribution<int> anyCode(32, 254);
  std::uniform_int_distribution<int> length(0, 20);
  std::uniform_int_distribution<size_t> pickCommon(0, common.size() - 1);
  // Counts once per mode, so a name usable for both the probe and the save adds two.
  int usable = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string typed;
    const int size = length(random);
    for (int i = 0; i < size; ++i) {
      typed += random() % 2 ? common[pickCommon(random)] : static_cast<char>(anyCode(random));
    }
    // Without a dot, find returns npos and substr keeps the whole text. "A.B" becomes "A.SYX", and
    // an empty text or one that starts with a dot becomes ".SYX".
    const std::string name = typed.substr(0, typed.find('.')) + ".SYX";
    for (bool forSave : {false, true}) {
      const NameCheck check = CheckName(name, forSave);
      SCOPED_TRACE("name \"" + name + "\"");
      if (check.failure != 0) {
        EXPECT_TRUE(check.failure == kBadFileName || check.failure == kBadFileMode ||
                    check.failure == kDeviceUnavailable)
            << check.failure;
        continue;
      }
      // The keyboard has no file name to examine, and it may turn up only in the probe's mode.
      if (check.keyboard) {
        EXPECT_FALSE(forSave);
        continue;
      }
      ++usable;
      // This has to be a fatal check, because back() on an empty vector is undefined.
      ASSERT_FALSE(check.parts.empty());
      const std::string& last = check.parts.back();
      // Four characters of ".SYX" and at least one before them. It is fatal too, since size() - 4
      // would wrap around for a shorter string.
      ASSERT_GE(last.size(), 5u);
      EXPECT_EQ(last.substr(last.size() - 4), ".SYX");
      const std::string base = last.substr(0, last.size() - 4);
      EXPECT_EQ(base.find('.'), std::string::npos);
      EXPECT_GE(Utf8Length(base), 1u);
      EXPECT_LE(Utf8Length(base), 8u);
      // The host path has to end in the last checked part, so the limits proved for that part hold
      // for the path as well.
      EXPECT_EQ(check.hostPath.substr(check.hostPath.size() - last.size()), last);
      for (char c : check.hostPath) {
        // The cast matters where char is signed: the bytes of UTF-8 letters would be negative
        // there and fall below 20h.
        EXPECT_GE(static_cast<unsigned char>(c), 0x20);
        EXPECT_NE(c, '\\');
      }
    }
  }
  EXPECT_GT(usable, 1000);  // the draw reaches the usable names, not only failures
}

TEST(FileStoreErrors, HostErrorsMapToFailures) {
  struct Row {
    int error;
    bool onDirectoryPart;
    int failure;
  };
  // ENOENT is the one errno listed with both flag values: a missing file and a missing directory
  // on the way to it are different failures. Several errno values share a failure, as ENOSPC and
  // EDQUOT both mean a full disk.
  const Row rows[] = {
      {ENOENT, false, kFileNotFound},   {ENOENT, true, kPathNotFound},
      {ENOTDIR, false, kPathNotFound},  {ELOOP, false, kPathNotFound},
      {EACCES, false, kPathFileAccessError}, {EPERM, false, kPathFileAccessError},
      {EISDIR, false, kPathFileAccessError}, {EROFS, false, kPermissionDenied},
      {ETXTBSY, false, kPermissionDenied},   {EBUSY, false, kPermissionDenied},
      {ENOSPC, false, kDiskFull},       {EDQUOT, false, kDiskFull},
      {EMFILE, false, kTooManyFiles},   {ENFILE, false, kTooManyFiles},
      {EIO, false, kDeviceIoError},     {ENAMETOOLONG, false, kBadFileName},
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
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
    // writable array.
    char pattern[] = "/tmp/gpXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr) << std::strerror(errno);
    directory_ = pattern;
    char cwd[PATH_MAX];
    // The old directory is noted before the change, for TearDown to return to. The current
    // directory belongs to the whole process, and the tests below rely on it for their relative
    // names.
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    ASSERT_EQ(::chdir(directory_.c_str()), 0);
  }

  void TearDown() override {
    // Leaves the directory before deleting it, so that the next test does not start in one that is
    // gone. remove_all deletes symlinks themselves without following them, and with an error code
    // it reports problems without throwing.
    EXPECT_EQ(::chdir(oldCwd_.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // A state as the name phase leaves it: the frame read from its start.
  ProgramState HelloState() {
    ProgramState state;
    state.messageText = "HELLO";
    // The checksum that belongs to HELLO at address 20 00 00. The save takes it from the state, so
    // a test that changes the text has to set a matching value itself.
    state.checksum = 0x6C;
    return state;
  }

  std::string directory_;
  std::string oldCwd_;
};

TEST_F(FileStore, SaveWritesFrameTextChecksumAndEnd) {
  struct Row {
    const char* text;
    int checksum;
    std::string bytes;
  };
  // The checksum comes from the state and is not worked out again: "~ A" sums to FFh with the
  // address, which would call for 01h, yet the file gets 7Fh from 17Fh. The bits above the low
  // byte do not reach the file. An empty text is still a whole message.
  const Row rows[] = {
      {"HELLO", 0x6C, kHelloFile},
      {"", 0x60, Bytes({0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x60, 0xF7})},
      {"~ A", 0x17F, Bytes({0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, '~', ' ', 'A', 0x7F,
                            0xF7})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("text \"") + row.text + "\"");
    ProgramState state;
    state.messageText = row.text;
    state.checksum = row.checksum;
    WriteSysexFile(state, "SONG.SYX");
    const std::string written = ReadBytes("SONG.SYX");
    // Eight bytes before the text (F0h, four header bytes, three address bytes), then the checksum
    // and F7h: ten around the text.
    EXPECT_EQ(written.size(), std::string(row.text).size() + 10);
    EXPECT_EQ(written, row.bytes);
    // The rows share one file name, so the first save creates the file and the later two replace
    // it; neither way may leave a second entry.
    EXPECT_EQ(Entries("."), std::vector<std::string>{"SONG.SYX"});
  }
}

TEST_F(FileStore, SaveReplacesALongerFileWhole) {
  // The new message has 15 bytes, so a save that wrote over the old file without cutting it would
  // leave 285 of the old ones.
  WriteBytes("SONG.SYX", std::string(300, 'x'));
  ProgramState state = HelloState();
  WriteSysexFile(state, "SONG.SYX");
  EXPECT_EQ(ReadBytes("SONG.SYX"), kHelloFile);
  EXPECT_EQ(Entries("."), std::vector<std::string>{"SONG.SYX"});
}

TEST_F(FileStore, SaveResolvesNamesToHostFiles) {
  // The mixed-case directory names exist in neither the typed nor the upper-case spelling, so the
  // saves below succeed only if each directory part is matched without regard to case.
  ASSERT_EQ(::mkdir("Music", 0777), 0);
  ASSERT_EQ(::mkdir("Sub", 0777), 0);
  const std::string leaf = directory_.substr(directory_.rfind('/') + 1);
  std::string upperLeaf = leaf;
  for (char& c : upperLeaf) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // For a directory /tmp/gpAbC123 this gives C:\TMP\GPABC123\abs.SYX, which reaches the current
  // directory from the root, again by matching case-blind.
  const std::string absolute = "C:\\TMP\\" + upperLeaf + "\\abs.SYX";
  struct Row {
    std::string name;
    std::string file;
  };
  const Row rows[] = {
      {"song.SYX", "SONG.SYX"},          {"c:tune.SYX", "TUNE.SYX"},
      {"music\\new.SYX", "Music/NEW.SYX"}, {"MUSIC/x.SYX", "Music/X.SYX"},
      {"sub\\..\\up.SYX", "UP.SYX"},     {".\\dot.SYX", "DOT.SYX"},
      {"\x80x.SYX", "\xC3\x87X.SYX"},    {absolute, "ABS.SYX"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("name \"" + row.name + "\"");
    ProgramState state = HelloState();
    WriteSysexFile(state, row.name);
    EXPECT_EQ(ReadBytes(row.file), kHelloFile);
  }
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"ABS.SYX", "DOT.SYX", "Music", "SONG.SYX",
                                                    "Sub", "TUNE.SYX", "UP.SYX",
                                                    "\xC3\x87X.SYX"}));
  EXPECT_EQ(Entries("Music"), (std::vector<std::string>{"NEW.SYX", "X.SYX"}));
  EXPECT_TRUE(Entries("Sub").empty());
}

TEST_F(FileStore, ExistingFileIsFoundAndReusedWhateverItsCase) {
  // Neither the typed spelling nor its upper-case form is on disk. The probe and the save must
  // both settle on Song.syx, or the save would add a second file beside the one the probe found.
  WriteBytes("Song.syx", "old");
  ProgramState state = HelloState();
  EXPECT_TRUE(FileExists(state, "song.SYX"));
  WriteSysexFile(state, "song.SYX");
  EXPECT_EQ(ReadBytes("Song.syx"), kHelloFile);
  EXPECT_EQ(Entries("."), std::vector<std::string>{"Song.syx"});
}

TEST_F(FileStore, UpperCaseSpellingIsPreferredOverOtherCases) {
  // Needs a host file system that tells case apart, since the two names must be two files. The
  // typed name equals neither of them, and the file in the other spelling must stay untouched.
  WriteBytes("song.syx", "lower");
  WriteBytes("SONG.SYX", "upper");
  ProgramState state = HelloState();
  WriteSysexFile(state, "song.SYX");
  EXPECT_EQ(ReadBytes("SONG.SYX"), kHelloFile);
  EXPECT_EQ(ReadBytes("song.syx"), "lower");
}

TEST_F(FileStore, NewFileIsCreatedUpperCaseAndFoundAgain) {
  ProgramState state = HelloState();
  EXPECT_FALSE(FileExists(state, "song.SYX"));
  WriteSysexFile(state, "song.SYX");
  EXPECT_EQ(Entries("."), std::vector<std::string>{"SONG.SYX"});
  EXPECT_TRUE(FileExists(state, "song.SYX"));
  // The first probe, which found nothing, left kFileNotFound here; a probe that finds the file
  // sets it back to 0.
  EXPECT_EQ(state.probeError, 0);
}

// A rename onto a link's own name would replace the link, so the new content has to land on the
// file the link points to, even one that does not exist yet. The name inside the link is a host
// name and is used as it stands: fresh.bin is not put into upper case.
TEST_F(FileStore, SymlinkedTargetIsFollowedAndStaysALink) {
  ASSERT_EQ(::mkdir("real", 0777), 0);
  WriteBytes("real/data.bin", "old");
  ASSERT_EQ(::chmod("real/data.bin", 0640), 0);
  ASSERT_EQ(::symlink("real/data.bin", "LINK.SYX"), 0);
  ASSERT_EQ(::symlink("fresh.bin", "DANGLE.SYX"), 0);

  ProgramState state = HelloState();
  WriteSysexFile(state, "link.SYX");
  // The save reads the frame from this position, so it goes back to the start before the same
  // state is saved again.
  state.frameReadPosition = 0;
  WriteSysexFile(state, "dangle.SYX");

  for (const char* link : {"LINK.SYX", "DANGLE.SYX"}) {
    struct stat st {};
    // lstat looks at the link itself, where stat would report on its target.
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
  // The mask tells the two rules apart: a new file gets 0666 & ~027 = 0640, while the old file
  // keeps 0604, which the mask would have cut to 0600. The mask belongs to the whole process, so
  // it is put back before the checks, which could end the test early.
  const mode_t oldMask = ::umask(027);
  ProgramState state = HelloState();
  WriteSysexFile(state, "OLD.SYX");
  state.frameReadPosition = 0;
  WriteSysexFile(state, "NEW.SYX");
  ::umask(oldMask);
  EXPECT_EQ(PermissionBits("OLD.SYX"), 0604u);
  EXPECT_EQ(PermissionBits("NEW.SYX"), 0640u);
  EXPECT_EQ(ReadBytes("OLD.SYX"), kHelloFile);
}

TEST_F(FileStore, ProbeOutcomes) {
  WriteBytes("THERE.SYX", "x");
  WriteBytes("FILE", "x");
  ASSERT_EQ(::mkdir("DIR.SYX", 0777), 0);
  // A link to itself makes the host give ELOOP, which counts as a path not found.
  ASSERT_EQ(::symlink("LOOP.SYX", "LOOP.SYX"), 0);
  struct Row {
    const char* name;
    bool exists;  // when no failure
    int failure;
    FailureAddress address;
  };
  // The address tells the stages apart: a name that fails its check never reaches the open. A
  // missing file is an answer, not a failure, but a missing directory on the way to it is thrown.
  // The empty address in rows without a failure is not compared.
  const Row rows[] = {
      {"there.SYX", true, 0, {}},
      {"MISSING.SYX", false, 0, {}},
      {"dir.SYX", true, 0, {}},
      {"KYBD:.SYX", true, 0, {}},
      {"NODIR\\X.SYX", false, kPathNotFound, kProbeOpenAddress},
      {"FILE\\X.SYX", false, kPathNotFound, kProbeOpenAddress},
      {"LOOP.SYX", false, kPathNotFound, kProbeOpenAddress},
      {"SCRN:.SYX", false, kBadFileMode, kProbeNameAddress},
      {"PIPE:.SYX", false, kDeviceUnavailable, kProbeNameAddress},
      {"D:X.SYX", false, kDeviceUnavailable, kProbeNameAddress},
      {"A*.SYX", false, kBadFileName, kProbeNameAddress},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramState state;
    // A number no row expects, so a probe that left the field alone would be noticed.
    state.probeError = 99;
    bool exists = false;
    const Failure failure = FailureOf([&] { exists = FileExists(state, row.name); });
    // The trap stays armed even when the probe throws.
    EXPECT_TRUE(state.trapArmed);
    EXPECT_EQ(failure.number, row.failure);
    if (row.failure != 0) {
      EXPECT_EQ(Hex(failure.address), Hex(row.address));
      EXPECT_EQ(state.probeError, row.failure);
    } else {
      EXPECT_EQ(exists, row.exists);
      // A missing file is reported in two ways, by the result false and by kFileNotFound in the
      // state.
      EXPECT_EQ(state.probeError, row.exists ? 0 : kFileNotFound);
    }
  }
}

TEST_F(FileStore, FailedSavesChangeNothing) {
  WriteBytes("FILE", "x");
  ASSERT_EQ(::mkdir("DIR.SYX", 0777), 0);
  ASSERT_EQ(::symlink("LOOP.SYX", "LOOP.SYX"), 0);
  // Taken after the set-up above, so a temporary file left behind by a row shows up as a
  // difference.
  const std::vector<std::string> before = Entries(".");
  struct Row {
    const char* name;
    int failure;
    FailureAddress address;
  };
  // Two stages can refuse these names before the file is written: the name check, and the search
  // for the target on the host, which also turns down a directory.
  const Row rows[] = {
      {"NODIR\\X.SYX", kPathNotFound, kSaveLocateAddress},
      {"FILE\\X.SYX", kPathNotFound, kSaveLocateAddress},
      {"dir.SYX", kPathFileAccessError, kSaveLocateAddress},
      {"LOOP.SYX", kPathNotFound, kSaveLocateAddress},
      {"KYBD:.SYX", kBadFileMode, kSaveNameAddress},
      {"D:X.SYX", kDeviceUnavailable, kSaveNameAddress},
      {"A;B.SYX", kBadFileName, kSaveNameAddress},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramState state = HelloState();
    const Failure failure = FailureOf([&] { WriteSysexFile(state, row.name); });
    EXPECT_EQ(failure.number, row.failure);
    EXPECT_EQ(Hex(failure.address), Hex(row.address));
    EXPECT_EQ(Entries("."), before);
  }
  // A directory as target could also have taken a stray file inside it, which the list of the
  // current directory would not show.
  EXPECT_TRUE(Entries("DIR.SYX").empty());
}

TEST_F(FileStore, DirectoryTargetExistsForTheProbeButCannotBeSaved) {
  ASSERT_EQ(::mkdir("DIR.SYX", 0777), 0);
  ProgramState state = HelloState();
  ASSERT_TRUE(FileExists(state, "DIR.SYX"));
  // The probe has armed the trap by now, yet this failure still ends the save: the trap does not
  // pass over an access error. The number replaces the 0 that the probe left in probeError.
  const Failure failure = FailureOf([&] { WriteSysexFile(state, "DIR.SYX"); });
  EXPECT_EQ(failure.number, kPathFileAccessError);
  EXPECT_EQ(state.probeError, kPathFileAccessError);
  EXPECT_EQ(Entries("."), std::vector<std::string>{"DIR.SYX"});
}

// ---------------------------------------------------------------------------
// Permission checks, which root would pass: run as an unprivileged user.

struct ChildOutcome {
  // The struct holds plain numbers only, so its bytes can go through a pipe from child to parent
  // as they are.
  int failure = -1;  // -1: the child could not drop its privileges
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// Runs `action` in a forked child that has dropped root for uid/gid 65534,
// or in this process when it is not root.
ChildOutcome RunUnprivileged(const std::function<Failure()>& action) {
  // Without root the permission checks already apply, so no child is needed.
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
    // The order matters: once the user ID is dropped, the process may no longer change its groups.
    // The calls set the real, effective and saved IDs, so root cannot be taken back. If one fails,
    // the action does not run and the outcome keeps its -1.
    if (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
        ::setresuid(65534, 65534, 65534) == 0) {
      const Failure failure = action();
      outcome = {failure.number, failure.address.segment, failure.address.offset};
    }
    // The child then leaves through _exit, which runs no exit handlers and flushes no copied
    // output buffers, so the rest of the test program does not run twice.
    const bool sent = ::write(pipeEnds[1], &outcome, sizeof outcome) == sizeof outcome;
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  ChildOutcome outcome;
  // The parent has closed its own write end, so if the child dies without sending anything, read
  // returns 0 and does not wait for ever. A failed fork skips the read.
  const bool received = child > 0 && ::read(pipeEnds[0], &outcome, sizeof outcome) == sizeof outcome;
  ::close(pipeEnds[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  // A partial read may have changed some fields, so the outcome is reset to "could not run".
  if (!received) outcome = ChildOutcome{};
  return outcome;
}

// Replacing a file by rename needs write permission on the directory only, so the save has to
// check the target's own permission first. The failure carries the address of that check, not that
// of the open.
TEST_F(FileStore, NonWritableTargetIsRefusedBeforeAnythingChanges) {
  WriteBytes("LOCKED.SYX", "old");
  ASSERT_EQ(::chmod("LOCKED.SYX", 0444), 0);
  WriteBytes("SECRET.SYX", "hidden");
  // Write-only for its owner and closed to others: the probe opens the file for reading, so it
  // fails whether this runs as the owner or as the unprivileged user.
  ASSERT_EQ(::chmod("SECRET.SYX", 0200), 0);
  // The directory is writable for anyone, so a rename alone would succeed.
  ASSERT_EQ(::chmod(".", 0777), 0);

  const ChildOutcome save = RunUnprivileged([] {
    ProgramState state;
    state.messageText = "HELLO";
    return FailureOf([&] { WriteSysexFile(state, "locked.SYX"); });
  });
  // The child's -1 means the set-up was impossible here, which says nothing about the save, so the
  // test is skipped and not failed.
  if (save.failure == -1) GTEST_SKIP() << "cannot drop root privileges to uid 65534 here";
  const ChildOutcome probe = RunUnprivileged([] {
    ProgramState state;
    return FailureOf([&] { FileExists(state, "secret.SYX"); });
  });

  EXPECT_EQ(save.failure, kPathFileAccessError);
  EXPECT_EQ(Hex({save.segment, save.offset}), Hex(kSaveAccessAddress));
  EXPECT_EQ(probe.failure, kPathFileAccessError);
  EXPECT_EQ(Hex({probe.segment, probe.offset}), Hex(kProbeOpenAddress));
  EXPECT_EQ(ReadBytes("LOCKED.SYX"), "old");
  EXPECT_EQ(PermissionBits("LOCKED.SYX"), 0444u);
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"LOCKED.SYX", "SECRET.SYX"}));
}

// ---------------------------------------------------------------------------
// The atomic save under host faults.

enum class Call { kNone, kOpen, kWrite, kFchmod, kFsync, kClose, kRename };

// Forwards to the host but makes one kind of call fail with a chosen errno.
class FaultyFileSystem : public FileSystem {
 public:
  FaultyFileSystem(Call failing, int error, bool shortWrite = false)
      : failing_(failing), error_(error), shortWrite_(shortWrite) {}

  int Open(const char* path, int flags, mode_t mode) override {
    if (Fails(Call::kOpen)) return -1;
    return FileSystem::Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    // Writes one byte less than asked and returns that count as the host does, with no error and
    // errno untouched. The size has to be at least 1; the shortest message has ten bytes.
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
    const int result = FileSystem::Close(fd);  // the descriptor goes either way
    return Fails(Call::kClose) ? -1 : result;
  }
  int Rename(const char* from, const char* to) override {
    if (Fails(Call::kRename)) return -1;
    return FileSystem::Rename(from, to);
  }

 private:
  // Fails every call of the chosen kind, not just the first. errno is set last, and the callers
  // return -1 at once, so nothing can overwrite it before the save reads it.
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
  // The same failure can come from several steps, as EIO does from write, fsync, close and rename,
  // so the address is what proves which step reported it. The short write has no errno to go by
  // and still has to count as a full disk.
  const Row rows[] = {
      {"open EACCES", Call::kOpen, EACCES, false, kPathFileAccessError, kSaveOpenAddress},
      {"open EMFILE", Call::kOpen, EMFILE, false, kTooManyFiles, kSaveOpenAddress},
      {"open EROFS", Call::kOpen, EROFS, false, kPermissionDenied, kSaveOpenAddress},
      {"write ENOSPC", Call::kWrite, ENOSPC, false, kDiskFull, kSaveWriteAddress},
      {"write EDQUOT", Call::kWrite, EDQUOT, false, kDiskFull, kSaveWriteAddress},
      {"short write", Call::kWrite, 0, true, kDiskFull, kSaveWriteAddress},
      {"write EIO", Call::kWrite, EIO, false, kDeviceIoError, kSaveWriteAddress},
      {"fchmod EPERM", Call::kFchmod, EPERM, false, kPathFileAccessError, kSaveModeAddress},
      {"fsync EIO", Call::kFsync, EIO, false, kDeviceIoError, kSaveFlushAddress},
      {"close EIO", Call::kClose, EIO, false, kDeviceIoError, kSaveCloseAddress},
      {"rename EBUSY", Call::kRename, EBUSY, false, kPermissionDenied, kSaveRenameAddress},
      {"rename EIO", Call::kRename, EIO, false, kDeviceIoError, kSaveRenameAddress},
  };
  int caseNumber = 0;
  for (const Row& row : rows) {
    for (bool existing : {false, true}) {
      // A new file is given no mode of its own, so no fchmod can fail for it.
      if (row.call == Call::kFchmod && !existing) continue;
      SCOPED_TRACE(std::string(row.what) + (existing ? ", existing target" : ", new target"));
      // Each case has a directory of its own, CASE1 to CASE23 (twelve rows, twice, less the one
      // skipped), so a file left by one case cannot be taken for another's.
      const std::string caseDirectory = "CASE" + std::to_string(++caseNumber);
      ASSERT_EQ(::mkdir(caseDirectory.c_str(), 0777), 0);
      const std::string target = caseDirectory + "/SONG.SYX";
      if (existing) {
        WriteBytes(target, "old bytes");
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
      }
      FaultyFileSystem faulty(row.call, row.error, row.shortWrite);
      ProgramState state = HelloState();
      state.fileSystem = &faulty;
      // The faulty object is reached through a pointer in the state, so it has to outlive this
      // call.
      const Failure failure = FailureOf([&] { WriteSysexFile(state, caseDirectory + "\\song.SYX"); });
      EXPECT_EQ(failure.number, row.failure);
      EXPECT_EQ(Hex(failure.address), Hex(row.address));
      if (existing) {
        EXPECT_EQ(Entries(caseDirectory), std::vector<std::string>{"SONG.SYX"});
        EXPECT_EQ(ReadBytes(target), "old bytes");
        // The mode is checked with the content, as a save that failed late must not have changed
        // the old file's permissions either.
        EXPECT_EQ(PermissionBits(target), 0640u);
      } else {
        EXPECT_TRUE(Entries(caseDirectory).empty());
      }
    }
  }
}

TEST_F(FileStore, SaveThroughTheSeamWithoutFaultsSucceeds) {
  // kNone matches none of the calls, so this run shows that the failures above come from the
  // injected errors and not from the class that forwards them.
  FaultyFileSystem faultless(Call::kNone, 0);
  ProgramState state = HelloState();
  state.fileSystem = &faultless;
  WriteSysexFile(state, "SONG.SYX");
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
      {true, kBadFileNumber, kSaveWriteAddress},
      {false, kFileNotFound, kSaveOpenAddress},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probeFirst ? "after the probe" : "without the probe");
    FaultyFileSystem vanishing(Call::kOpen, ENOENT);
    ProgramState state = HelloState();
    if (row.probeFirst) {
      ASSERT_FALSE(FileExists(state, "SONG.SYX"));
      ASSERT_EQ(state.probeError, kFileNotFound);
    }
    // Set only after the probe, which opens files through the same pointer, so that the false
    // ENOENT meets the save alone.
    state.fileSystem = &vanishing;
    const Failure failure = FailureOf([&] { WriteSysexFile(state, "SONG.SYX"); });
    EXPECT_EQ(failure.number, row.failure);
    EXPECT_EQ(Hex(failure.address), Hex(row.address));
    // Neither path may leave a file behind, and since nothing is created, the second row also
    // starts with SONG.SYX missing.
    EXPECT_TRUE(Entries(".").empty());
  }
}

}  // namespace
}  // namespace glowpad
