// SPDX-License-Identifier: MIT
// The key codes against the PC keyboard's own numbers, and the conversions to
// and from the keyboard buffer's text.
#include "console/keys.h"

#include <gtest/gtest.h>

#include "memory_console.h"

#include <string>
#include <vector>

namespace glowpad {
namespace {

// The expected value is a written-out number and not another constant, so a change to a key's code
// cannot pass unnoticed.
struct NamedKey {
  const char* name;
  KeyCode key;
  int expected;
};

// An extended key is minus its scan code, so Up with scan code 72 is -72. The codes do not follow
// one formula: Ctrl-End to Ctrl-Home are -117 to -119, but Ctrl-PgUp is -132, which is why each
// key is listed.
TEST(Keys, NamedKeysHaveThePcCodes) {
  // clang-format off
  const NamedKey kNamed[] = {
      {"Backspace", kKeyBackspace, 8}, {"Tab", kKeyTab, 9}, {"Enter", kKeyEnter, 13},
      {"Esc", kKeyEsc, 27}, {"Home", kKeyHome, -71}, {"Up", kKeyUp, -72},
      {"PgUp", kKeyPgUp, -73}, {"Left", kKeyLeft, -75}, {"Right", kKeyRight, -77},
      {"End", kKeyEnd, -79}, {"Down", kKeyDown, -80}, {"PgDn", kKeyPgDn, -81},
      {"Ins", kKeyIns, -82}, {"Del", kKeyDel, -83},
      {"F1", kKeyF1, -59}, {"F2", kKeyF2, -60}, {"F3", kKeyF3, -61}, {"F4", kKeyF4, -62},
      {"F5", kKeyF5, -63}, {"F6", kKeyF6, -64}, {"F7", kKeyF7, -65}, {"F8", kKeyF8, -66},
      {"F9", kKeyF9, -67}, {"F10", kKeyF10, -68}, {"F11", kKeyF11, -133}, {"F12", kKeyF12, -134},
      {"Ctrl-Left", kKeyCtrlLeft, -115}, {"Ctrl-Right", kKeyCtrlRight, -116},
      {"Ctrl-End", kKeyCtrlEnd, -117}, {"Ctrl-PgDn", kKeyCtrlPgDn, -118},
      {"Ctrl-Home", kKeyCtrlHome, -119}, {"Ctrl-PgUp", kKeyCtrlPgUp, -132},
      {"Ctrl-Up", kKeyCtrlUp, -141}, {"Ctrl-Down", kKeyCtrlDown, -145},
      {"Ctrl-Ins", kKeyCtrlIns, -146}, {"Ctrl-Del", kKeyCtrlDel, -147},
      {"Alt-Home", kKeyAltHome, -151}, {"Alt-Up", kKeyAltUp, -152},
      {"Alt-PgUp", kKeyAltPgUp, -153}, {"Alt-Left", kKeyAltLeft, -155},
      {"Alt-Right", kKeyAltRight, -157}, {"Alt-End", kKeyAltEnd, -159},
      {"Alt-Down", kKeyAltDown, -160}, {"Alt-PgDn", kKeyAltPgDn, -161},
      {"Alt-Ins", kKeyAltIns, -162}, {"Alt-Del", kKeyAltDel, -163},
      {"Alt-Esc", kKeyAltEsc, -1}, {"Alt-Backspace", kKeyAltBackspace, -14},
      {"Alt-Enter", kKeyAltEnter, -28}, {"Alt-Tab", kKeyAltTab, -165},
  };
  // clang-format on
  for (const NamedKey& named : kNamed) EXPECT_EQ(named.key, named.expected) << named.name;
}

// F1 to F10 form one run for each modifier: Shift gives -83 - n, Ctrl -93 - n and Alt -103 - n, so
// Ctrl-F5 is -98. F11 and F12 lie outside these runs, from -135 to -140. A number outside 1 to 12,
// or more than one modifier, gives 0.
TEST(Keys, FunctionKeysWithOneModifier) {
  struct Case {
    int number;
    KeyModifiers held;
    int expected;
  };
  const Case kCases[] = {
      {1, kShiftHeld, -84},
      {10, kShiftHeld, -93},
      {1, kCtrlHeld, -94},
      {10, kCtrlHeld, -103},
      {1, kAltHeld, -104},
      {10, kAltHeld, -113},
      {5, kCtrlHeld, -98},
      {11, kShiftHeld, -135},
      {12, kShiftHeld, -136},
      {11, kCtrlHeld, -137},
      {12, kCtrlHeld, -138},
      {11, kAltHeld, -139},
      {12, kAltHeld, -140},
      // No such key.
      {0, kNoModifiers, 0},
      {13, kNoModifiers, 0},
      {1, kCtrlHeld | kShiftHeld, 0},
      {12, kAltHeld | kCtrlHeld, 0},
      {3, kOtherHeld, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FunctionKey(c.number, c.held), c.expected) << "F" << c.number << " held " << c.held;
  }
}

// The codes follow the rows of the keyboard and not the alphabet: q to ] are 16 to 27, a to the
// backquote 30 to 41. Letters fold their case, but shifted punctuation does not, so '!' gives 0
// and not the code of '1'. 127 is a character here and has no Alt form, although the decoder reads
// ESC 0x7f as Alt-Backspace.
TEST(Keys, AltWithACharacterKey) {
  struct Case {
    // An int, so that characters above 127 stay positive; where char is signed, 255 would become
    // -1.
    int character;
    int expected;
  };
  const Case kCases[] = {
      {'q', -16},
      {'w', -17},
      {'e', -18},
      {'r', -19},
      {'t', -20},
      {'y', -21},
      {'u', -22},
      {'i', -23},
      {'o', -24},
      {'p', -25},
      {'[', -26},
      {']', -27},
      {'a', -30},
      {'s', -31},
      {'d', -32},
      {'f', -33},
      {'g', -34},
      {'h', -35},
      {'j', -36},
      {'k', -37},
      {'l', -38},
      {';', -39},
      {'\'', -40},
      {'`', -41},
      {'\\', -43},
      {'z', -44},
      {'x', -45},
      {'c', -46},
      {'v', -47},
      {'b', -48},
      {'n', -49},
      {'m', -50},
      {',', -51},
      {'.', -52},
      {'/', -53},
      {'1', -120},
      {'2', -121},
      {'3', -122},
      {'4', -123},
      {'5', -124},
      {'6', -125},
      {'7', -126},
      {'8', -127},
      {'9', -128},
      {'0', -129},
      {'-', -130},
      {'=', -131},
      // Upper case is the same key.
      {'Q', -16},
      {'Y', -21},
      {'P', -25},
      {'A', -30},
      {'L', -38},
      {'Z', -44},
      {'M', -50},
      {8, -14},
      {9, -165},
      {13, -28},
      {27, -1},
      // No Alt form on the PC keyboard.
      {' ', 0},
      {'!', 0},
      {'{', 0},
      {'~', 0},
      {'_', 0},
      {3, 0},
      {10, 0},
      {127, 0},
      {130, 0},
      {255, 0},
      {0, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(AltKey(static_cast<KeyCode>(c.character)), c.expected) << "character " << c.character;
  }
}

// One function covers characters, cursor keys and function keys, and must agree with AltKey and
// FunctionKey: Alt with 'y' is -21, Shift with F1 is -84. A combination without a code gives 0 and
// does not fall back to the plain key, so Shift-Right is never mistaken for Right. A key that
// already includes a modifier, such as Alt-Esc, takes no second one.
TEST(Keys, ModifiedKeyIsThePcKeyOrNone) {
  struct Case {
    const char* name;
    KeyCode plain;
    KeyModifiers held;
    int expected;
  };
  const Case kCases[] = {
      {"Right", kKeyRight, kNoModifiers, -77},
      {"Ctrl-Right", kKeyRight, kCtrlHeld, -116},
      {"Alt-Right", kKeyRight, kAltHeld, -157},
      {"Shift-Right", kKeyRight, kShiftHeld, 0},
      {"Ctrl-Alt-Left", kKeyLeft, kCtrlHeld | kAltHeld, 0},
      {"Ctrl-Shift-Home", kKeyHome, kCtrlHeld | kShiftHeld, 0},
      {"Meta-Up", kKeyUp, kOtherHeld, 0},
      {"Ctrl-PgUp", kKeyPgUp, kCtrlHeld, -132},
      {"Alt-Del", kKeyDel, kAltHeld, -163},
      {"Shift-F1", kKeyF1, kShiftHeld, -84},
      {"Alt-F12", kKeyF12, kAltHeld, -140},
      {"Alt-y", 'y', kAltHeld, -21},
      {"Ctrl-y", 'y', kCtrlHeld, 0},
      {"y", 'y', kNoModifiers, 'y'},
      {"Alt-Alt-Esc", kKeyAltEsc, kAltHeld, 0},
      {"no key", kNoKey, kCtrlHeld, 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(ModifiedKey(c.plain, c.held), c.expected) << c.name;
}

TEST(Keys, KeyTextIsOneCharacterOrCodeZeroAndTheScanCode) {
  // -81 becomes a zero byte and 0x51, which is 81. The length of 2 is needed because the text
  // starts with NUL and would otherwise be empty.
  EXPECT_EQ(KeyText(kKeyPgDn), std::string("\0\x51", 2));
  EXPECT_EQ(KeyText(kKeyAltTab), std::string("\0\xa5", 2));
  EXPECT_EQ(KeyText('y'), "y");
  EXPECT_EQ(KeyText(255), "\xff");
  EXPECT_EQ(KeyText(kNoKey), "");
  EXPECT_EQ(ToKeyCode(std::string("\0\x51", 2)), -81);
  EXPECT_EQ(ToKeyCode(std::string("\0\xa5", 2)), -165);
  // The byte must be read as unsigned; as a signed char it would give -1, which is Alt-Esc.
  EXPECT_EQ(ToKeyCode("\xff"), 255);
  EXPECT_EQ(ToKeyCode("\r"), 13);
  EXPECT_EQ(ToKeyCode(""), 0);
  // The bounds are what one byte can hold, as a character or as a scan code. Codes that are no PC
  // key, such as -2, must survive the round trip too, and 0 passes through the empty text.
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

// Comparing whole vectors also checks ascending order and that no key appears twice. The gaps
// count as much as the runs: 15, 29 and 42 belong to no key.
TEST(Keys, PcExtendedKeysAreExactlyThePcKeyboardsOwn) {
  std::vector<int> expected = {1, 14};
  for (const std::vector<int>& run :
       {ScanCodes(16, 28), ScanCodes(30, 41), ScanCodes(43, 53), ScanCodes(59, 68),
        std::vector<int>{71, 72, 73, 75, 77, 79, 80, 81, 82, 83}, ScanCodes(84, 113), ScanCodes(115, 141),
        std::vector<int>{145, 146, 147, 151, 152, 153, 155, 157, 159, 160, 161, 162, 163, 165}}) {
    expected.insert(expected.end(), run.begin(), run.end());
  }
  std::vector<int> scanCodes;
  // Extended keys are negative, so negating them gives the scan codes that the expected list is
  // written in.
  for (KeyCode key : PcExtendedKeys()) scanCodes.push_back(-key);
  EXPECT_EQ(scanCodes, expected);
}

// Characters are valid from 1 to 255, with 0 and 256 just outside.
TEST(Keys, IsPcKey) {
  for (int key : {1, 13, 27, 32, 126, 127, 254, 255, -1, -59, -84, -140, -165}) {
    EXPECT_TRUE(IsPcKey(static_cast<KeyCode>(key))) << key;
  }
  // The negative values fall in the gaps of the list above or just beyond its end, so a plain
  // range check from -1 to -165 would fail here.
  for (int key : {0, 256, -2, -15, -29, -42, -54, -58, -69, -74, -114, -142, -164, -166}) {
    EXPECT_FALSE(IsPcKey(static_cast<KeyCode>(key))) << key;
  }
}

// Keys scripted as codes or as the keyboard buffer's text reach WaitKey as
// their codes, in order.
TEST(Keys, ConsoleGivesScriptedKeysToWaitKeyAsCodes) {
  MemoryConsole console;
  console.PressKey(kKeyPgDn);
  // 0x49 is 73, so this two-byte text is the single key PgUp and must arrive as -73, not as two
  // keys.
  console.PressKey(std::string("\0\x49", 2));
  // PressText makes a key of each character, so this line accounts for two of the WaitKey calls
  // below, 'y' and then Esc.
  console.PressText("y\x1b");
  console.PressKey(AltKey('y'));
  EXPECT_EQ(console.WaitKey(), -81);
  EXPECT_EQ(console.WaitKey(), -73);
  EXPECT_EQ(console.WaitKey(), 'y');
  EXPECT_EQ(console.WaitKey(), 27);
  EXPECT_EQ(console.WaitKey(), -21);
}

}  // namespace
}  // namespace glowpad
