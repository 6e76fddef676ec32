// SPDX-License-Identifier: MIT
// The Windows console's key events as PC keys: what Windows and wine put in
// a KEY_EVENT_RECORD for each key, and the key code that comes out.
#include "console/windows/console_keys.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace glowpad {
namespace {

// Feeds made-up console key events to PcKeysFor and checks the PC key codes that come back. A
// table gives the exact result for chosen events, and a sweep over virtual keys, modifier states
// and characters then checks each code returned with IsPcKey. Presses are built by Down, while
// rows that need a release or a repeat count spell out the whole event. The call takes nothing but
// the event, so no row depends on the one before it.
struct KeyEventCase {
  const char* name;
  ConsoleKeyEvent event;
  // Compared as a whole, so order and number count: Left held with a repeat count of 3 must give
  // kKeyLeft three times. An empty list means the event gives no key.
  std::vector<KeyCode> keys;
};

// Builds a press with repeat count 1. Virtual key and scan code are both plain unsigned values, so
// swapping them still compiles.
ConsoleKeyEvent Down(unsigned virtualKey, unsigned scanCode, char16_t character, unsigned state = 0) {
  return ConsoleKeyEvent{true, 1, virtualKey, scanCode, character, state};
}

// Shares one word with the Shift, Ctrl and Alt bits, so rows combine them with |. It tells the
// separate navigation keys from the keypad ones. Right gives the same key either way, but with
// left Alt down grey Home gives kKeyAltHome, while End without this bit counts as a keypad digit
// and gives nothing.
constexpr unsigned kGrey = ENHANCED_KEY;

TEST(ConsoleKeys, EventsGiveThePcKeys) {
  const KeyEventCase kCases[] = {
      {"a", Down('A', 30, u'a'), {'a'}},
      {"Shift-a", Down('A', 30, u'A', SHIFT_PRESSED), {'A'}},
      {"Ctrl-C is character 3", Down('C', 46, 3, LEFT_CTRL_PRESSED), {3}},
      {"Ctrl-Backspace", Down(VK_BACK, 14, 127, LEFT_CTRL_PRESSED), {127}},
      {"Enter", Down(VK_RETURN, 28, u'\r'), {kKeyEnter}},
      {"keypad Enter", Down(VK_RETURN, 28, u'\r', kGrey), {kKeyEnter}},
      // Windows fills in the character of Esc; wine leaves it 0.
      {"Esc", Down(VK_ESCAPE, 1, 27), {kKeyEsc}},
      {"Esc without its character", Down(VK_ESCAPE, 1, 0), {kKeyEsc}},
      {"Backspace without its character", Down(VK_BACK, 14, 0), {kKeyBackspace}},
      {"Tab", Down(VK_TAB, 15, u'\t'), {kKeyTab}},
      {"Right, grey", Down(VK_RIGHT, 77, 0, kGrey), {kKeyRight}},
      {"Right, keypad", Down(VK_RIGHT, 77, 0), {kKeyRight}},
      {"Home", Down(VK_HOME, 71, 0, kGrey), {kKeyHome}},
      {"End", Down(VK_END, 79, 0, kGrey), {kKeyEnd}},
      {"PgUp", Down(VK_PRIOR, 73, 0, kGrey), {kKeyPgUp}},
      {"PgDn", Down(VK_NEXT, 81, 0, kGrey), {kKeyPgDn}},
      {"Ins", Down(VK_INSERT, 82, 0, kGrey), {kKeyIns}},
      {"Del", Down(VK_DELETE, 83, 0, kGrey), {kKeyDel}},
      {"Up", Down(VK_UP, 72, 0, kGrey), {kKeyUp}},
      {"Ctrl-Right", Down(VK_RIGHT, 77, 0, kGrey | RIGHT_CTRL_PRESSED), {kKeyCtrlRight}},
      {"Alt-Home, grey", Down(VK_HOME, 71, 0, kGrey | LEFT_ALT_PRESSED), {kKeyAltHome}},
      {"Shift-Left has no PC key", Down(VK_LEFT, 75, 0, kGrey | SHIFT_PRESSED), {}},
      {"F1", Down(VK_F1, 59, 0), {kKeyF1}},
      {"F12", Down(VK_F12, 88, 0), {kKeyF12}},
      {"Shift-F1", Down(VK_F1, 59, 0, SHIFT_PRESSED), {FunctionKey(1, kShiftHeld)}},
      {"Ctrl-F10", Down(VK_F10, 68, 0, LEFT_CTRL_PRESSED), {FunctionKey(10, kCtrlHeld)}},
      {"Alt-x", Down('X', 45, u'x', LEFT_ALT_PRESSED), {AltKey('x')}},
      {"Alt-Enter", Down(VK_RETURN, 28, u'\r', LEFT_ALT_PRESSED), {kKeyAltEnter}},
      {"Alt-Esc without its character", Down(VK_ESCAPE, 1, 0, LEFT_ALT_PRESSED), {kKeyAltEsc}},
      {"Ctrl-Alt-x has no PC key", Down('X', 45, u'x', LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED), {}},
      // AltGr is right Alt with left Ctrl: the layout's own character.
      {"AltGr-q on a German layout", Down('Q', 16, u'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), {'@'}},
      {"e acute, code page 437's 130", Down(0xDE, 40, u'\u00e9'), {130}},
      {"a character code page 437 lacks", Down('E', 18, u'\u20ac', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), {}},
      {"Shift alone", Down(VK_SHIFT, 42, 0, SHIFT_PRESSED), {}},
      {"Ctrl alone", Down(VK_CONTROL, 29, 0, LEFT_CTRL_PRESSED), {}},
      {"Ctrl-Break is no key", Down(VK_CANCEL, 70, 0, LEFT_CTRL_PRESSED | kGrey), {}},
      {"a key the PC lacks (Windows key)", Down(VK_LWIN, 91, 0, kGrey), {}},
      {"held: the repeat count", ConsoleKeyEvent{true, 3, VK_LEFT, 75, 0, kGrey}, {kKeyLeft, kKeyLeft, kKeyLeft}},
      {"a release", ConsoleKeyEvent{false, 1, 'A', 30, u'a', 0}, {}},
      // Alt and keypad 1, 3, 0: the digits are no keys, the character comes
      // with Alt's release.
      {"keypad digit with Alt", Down(VK_END, 79, 0, LEFT_ALT_PRESSED), {}},
      {"Alt released after keypad digits", ConsoleKeyEvent{false, 1, VK_MENU, 56, u'\u00e9', 0}, {130}},
  };
  for (const KeyEventCase& c : kCases) {
    EXPECT_EQ(PcKeysFor(c.event), c.keys) << c.name;
  }
}

// Every key these events give is one the PC keyboard has.
TEST(ConsoleKeys, EveryVirtualKeyWithEveryModifierGivesOnlyPcKeys) {
  // Covers no modifier, single ones, grey keys with Ctrl or Alt, and Shift, Ctrl and Alt together.
  const unsigned kStates[] = {0,
                              SHIFT_PRESSED,
                              LEFT_CTRL_PRESSED,
                              LEFT_ALT_PRESSED,
                              kGrey,
                              kGrey | RIGHT_CTRL_PRESSED,
                              kGrey | LEFT_ALT_PRESSED,
                              SHIFT_PRESSED | LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED};
  // Virtual key codes fit in one byte and 0 is not a key, hence 1 to 255. With 8 states and 4
  // characters that makes 8160 events.
  for (unsigned virtualKey = 1; virtualKey < 256; ++virtualKey) {
    for (unsigned state : kStates) {
      for (char16_t character : {u'\0', u'a', u'\x1b', u'\u00e9'}) {
        // The scan code stays 0 throughout. An event that gives no key passes, since the loop body
        // then never runs.
        for (KeyCode key : PcKeysFor(Down(virtualKey, 0, character, state))) {
          EXPECT_TRUE(IsPcKey(key)) << "vk " << virtualKey << " state " << state << " gives " << key;
        }
      }
    }
  }
}

}  // namespace
}  // namespace glowpad
