// SPDX-License-Identifier: MIT
// The key codes against the PC keyboard's own numbers, and the conversions to
// and from the text PollKey gives.
#include "console/keys.h"

#include <gtest/gtest.h>

#include "console/memory_console.h"

#include <string>
#include <vector>

namespace glowpad {
namespace {

struct NamedKey {
  const char* name;
  // An extended key is the negative of its scan code: Home, scan code 71, is -71. The expected
  // numbers are spelled out so that a changed constant fails here.
  KeyCode key;
  int expected;
};

TEST(Keys, NamedKeysHaveThePcCodes) {
  const NamedKey kNamed[] = {
      {"Backspace", kKeyBackspace, 8}, {"Tab", kKeyTab, 9}, {"Enter", kKeyEnter, 13},
      {"Esc", kKeyEsc, 27}, {"Home", kKeyHome, -71}, {"Up", kKeyUp, -72},
      {"PgUp", kKeyPgUp, -73}, {"Left", kKeyLeft, -75}, {"Right", kKeyRight, -77},
      {"End", kKeyEnd, -79}, {"Down", kKeyDown, -80}, {"PgDn", kKeyPgDn, -81},
      {"Ins", kKeyIns, -82}, {"Del", kKeyDel, -83},
      {"F1", kKeyF1, -59}, {"F2", kKeyF2, -60}, {"F3", kKeyF3, -61}, {"F4", kKeyF4, -62},
      {"F5", kKeyF5, -63}, {"F6", kKeyF6, -64}, {"F7", kKeyF7, -65}, {"F8", kKeyF8, -66},
      {"F9", kKeyF9, -67}, {"F10", kKeyF10, -68}, {"F11", kKeyF11, -133}, {"F12", kKeyF12, -134},
  };
  for (const NamedKey& named : kNamed) EXPECT_EQ(named.key, named.expected) << named.name;
}

TEST(Keys, KeyTextIsOneCharacterOrCodeZeroAndTheScanCode) {
  // 0x51 is 81, the scan code of PgDn. The length 2 is needed because the literal starts with a
  // zero.
  EXPECT_EQ(KeyText(kKeyPgDn), std::string("\0\x51", 2));
  EXPECT_EQ(KeyText(kKeyF12), std::string("\0\x86", 2));
  EXPECT_EQ(KeyText('y'), "y");
  EXPECT_EQ(KeyText(255), "\xff");
  EXPECT_EQ(KeyText(kNoKey), "");
  EXPECT_EQ(ToKeyCode(std::string("\0\x51", 2)), -81);
  // 0x86 is 134, beyond a signed char, so the byte must be read as unsigned to give -134.
  EXPECT_EQ(ToKeyCode(std::string("\0\x86", 2)), -134);
  EXPECT_EQ(ToKeyCode("\xff"), 255);
  EXPECT_EQ(ToKeyCode("\r"), 13);
  EXPECT_EQ(ToKeyCode(""), 0);
  // The round trip also covers codes that belong to no PC key, and 0, which passes through the
  // empty string.
  for (int code = -255; code <= 255; ++code) {
    const auto key = static_cast<KeyCode>(code);
    EXPECT_EQ(ToKeyCode(KeyText(key)), key) << code;
  }
}

// Scan codes lo..hi, both included.
std::vector<int> ScanCodes(int lo, int hi) {
  std::vector<int> codes;
  for (int code = lo; code <= hi; ++code) codes.push_back(code);
  return codes;
}

TEST(Keys, PcExtendedKeysAreExactlyThePcKeyboardsOwn) {
  std::vector<int> expected = ScanCodes(59, 68);
  for (int code : {71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 133, 134}) expected.push_back(code);
  std::vector<int> scanCodes;
  // Negating gives the scan codes back; comparing the vectors also checks their order, which is
  // ascending.
  for (KeyCode key : PcExtendedKeys()) scanCodes.push_back(-key);
  EXPECT_EQ(scanCodes, expected);
}

TEST(Keys, IsPcKey) {
  for (int key : {1, 13, 27, 32, 126, 127, 254, 255, -59, -68, -71, -83, -133, -134}) {
    EXPECT_TRUE(IsPcKey(static_cast<KeyCode>(key))) << key;
  }
  // These lie just outside the valid ranges or in their gaps: -68 is F10 but -69 is no key, and
  // -74 falls between PgUp and Left.
  for (int key : {0, 256, -1, -58, -69, -74, -84, -132, -135}) {
    EXPECT_FALSE(IsPcKey(static_cast<KeyCode>(key))) << key;
  }
}

// PgDn reads as the characters 0 and 81; the console hands keys over as text
// and WaitKey as their codes.
TEST(Keys, ConsoleGivesKeysAsTextToPollKeyAndAsCodesToWaitKey) {
  // Keys come out in the order they went in, whichever call adds or takes them. PressText adds two
  // here, y and Esc; 0x49 is 73, PgUp.
  MemoryConsole console;
  console.PressKey(kKeyPgDn);
  console.PressKey(std::string("\0\x49", 2));
  console.PressText("y\x1b");
  console.PressKey(kKeyF12);
  EXPECT_EQ(console.PollKey(), std::string("\0\x51", 2));
  EXPECT_EQ(console.WaitKey(), -73);
  EXPECT_EQ(console.PollKey(), "y");
  EXPECT_EQ(console.WaitKey(), 27);
  EXPECT_EQ(console.PollKey(), std::string("\0\x86", 2));
  EXPECT_EQ(console.PollKey(), "");
}

}  // namespace
}  // namespace glowpad
