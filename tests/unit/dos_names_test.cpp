// SPDX-License-Identifier: MIT
// The name checks alone: typed names to failure numbers or host paths.
#include "store/dos_names.h"

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/cp437.h"

namespace glowpad {
using namespace store;  // NOLINT: the module under test
namespace {

struct NameCase {
  const char* name;
  int failure;           // 0: usable
  const char* hostPath;  // when usable
};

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

TEST(FileStoreNames, TableOfNamesGivesFailureOrHostPath) {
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
      // Code page 437 reaches the host as UTF-8; a..z and the code page's
      // letters with an upper-case form in it change case.
      {"A B.SYX", 0, "A B.SYX"},
      {"\x80\x87.SYX", 0, "\xC3\x87\xC3\x87.SYX"},
      {"caf\x82.SYX", 0, "CAF\xC3\x89.SYX"},
      {"CAF\x90.SYX", 0, "CAF\xC3\x89.SYX"},
      {"\x81\x84\x86\x87.SYX", 0, "\xC3\x9C\xC3\x84\xC3\x85\xC3\x87.SYX"},
      {"\x91\x94\xA4\x82.SYX", 0, "\xC3\x86\xC3\x96\xC3\x91\xC3\x89.SYX"},
      {"\x9A\x8E\x8F\x80.SYX", 0, "\xC3\x9C\xC3\x84\xC3\x85\xC3\x87.SYX"},
      {"\x92\x99\xA5\x90.SYX", 0, "\xC3\x86\xC3\x96\xC3\x91\xC3\x89.SYX"},
      {"d\x82j\x85\\s.SYX", 0, "D\xC3\x89J\xC3\xA0/S.SYX"},
      // Letters without an upper-case form in the code page stay as they are.
      {"\xA0\x83\x88\x98.SYX", 0, "\xC3\xA1\xC3\xA2\xC3\xAA\xC3\xBF.SYX"},
      {"\xE0\xE1\xE5.SYX", 0, "\xCE\xB1\xC3\x9F\xCF\x83.SYX"},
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

// Names on the disk are UTF-8, from this program or any other: they match a
// typed name by the same upper-casing.
TEST(FileStoreNames, HostNamesMatchWithoutRegardToCase) {
  struct Row {
    const char* a;
    const char* b;
    bool same;
  };
  const Row rows[] = {
      {"SONG.SYX", "song.syx", true},
      {"Song.Syx", "SONG.SYX", true},
      {"caf\xC3\xA9.syx", "CAF\xC3\x89.SYX", true},                                    // é É
      {"\xC3\xBC\xC3\xA4\xC3\xA5\xC3\xA7", "\xC3\x9C\xC3\x84\xC3\x85\xC3\x87", true},  // üäåç ÜÄÅÇ
      {"\xC3\xA6\xC3\xB6\xC3\xB1", "\xC3\x86\xC3\x96\xC3\x91", true},                  // æöñ ÆÖÑ
      {"\xC3\xA1", "\xC3\x81", false},  // á has no upper-case form in the code page
      {"\xC3\xA9", "E", false},
      {"\xC3\xA9", "\xC3\xA8", false},  // é è
      {"\xCF\x83", "\xCE\xA3", false},  // σ Σ: no upper-case pair in the code page
      {"\xE2\x96\xA0", "\xE2\x96\xA0", true},
      {"\xE2\x96\xA0", "\xE2\x96\xA1", false},
      {"\xFF\xC3", "\xFF\xC3", true},  // not UTF-8: compared byte for byte
      {"\xC3", "\xC3\xA9", false},
      {"SONG", "SONGS", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SameIgnoringCase(row.a, row.b), row.same) << row.a << " / " << row.b;
    EXPECT_EQ(SameIgnoringCase(row.b, row.a), row.same) << row.b << " / " << row.a;
  }
  // Every code's glyph matches the glyph of its upper-case code.
  for (int code = 1; code <= 255; ++code) {
    const std::string typed(1, static_cast<char>(code));
    EXPECT_TRUE(SameIgnoringCase(Cp437ToUtf8(typed), Cp437ToUtf8(UpperCase(typed)))) << code;
  }
}

TEST(FileStoreNames, EachForbiddenCharacterIsBadFileNameInAnyPart) {
  std::string forbidden = "\"+,:;<=>[]|*?";
  forbidden += "\x01\x09\x1F";
  for (char c : forbidden) {
    const std::string inName = std::string("AB") + c + "C.SYX";
    const std::string inDirectory = std::string("C:\\A") + c + "\\B.SYX";
    ExpectNameOutcome({inName.c_str(), kBadFileName, ""});
    ExpectNameOutcome({inDirectory.c_str(), kBadFileName, ""});
  }
}

TEST(FileStoreNames, KeyboardOpensForReadingButCannotBeSaved) {
  for (const char* name : {"KYBD:.SYX", "kybd:.SYX"}) {
    SCOPED_TRACE(name);
    const NameCheck probe = CheckName(name, false);
    EXPECT_EQ(probe.failure, 0);
    EXPECT_TRUE(probe.keyboard);
    EXPECT_EQ(CheckName(name, true).failure, kBadFileMode);
  }
}

size_t Utf8Length(const std::string& text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Names as the name phase hands them over (cut at the first dot, ".SYX"
// appended), drawn at random with the characters that matter made common:
// every outcome is a name failure or a host path ending in an 8.3 .SYX name.
TEST(FileStoreNames, RandomTypedNamesGiveAFailureOrAnEightDotThreeSyxPath) {
  std::mt19937 random(437);
  const std::string common = "\\/:.cCdDaAkKyYbBsS ";
  std::uniform_int_distribution<int> anyCode(32, 254);
  std::uniform_int_distribution<int> length(0, 20);
  std::uniform_int_distribution<size_t> pickCommon(0, common.size() - 1);
  int usable = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string typed;
    const int size = length(random);
    for (int i = 0; i < size; ++i) {
      typed += random() % 2 ? common[pickCommon(random)] : static_cast<char>(anyCode(random));
    }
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
      if (check.keyboard) {
        EXPECT_FALSE(forSave);
        continue;
      }
      ++usable;
      ASSERT_FALSE(check.parts.empty());
      const std::string& last = check.parts.back();
      ASSERT_GE(last.size(), 5u);
      EXPECT_EQ(last.substr(last.size() - 4), ".SYX");
      const std::string base = last.substr(0, last.size() - 4);
      EXPECT_EQ(base.find('.'), std::string::npos);
      EXPECT_GE(Utf8Length(base), 1u);
      EXPECT_LE(Utf8Length(base), 8u);
      EXPECT_EQ(check.hostPath.substr(check.hostPath.size() - last.size()), last);
      for (char c : check.hostPath) {
        EXPECT_GE(static_cast<unsigned char>(c), 0x20);
        EXPECT_NE(c, '\\');
      }
    }
  }
  EXPECT_GT(usable, 1000);  // the draw reaches the usable names, not only failures
}

}  // namespace
}  // namespace glowpad
