// SPDX-License-Identifier: MIT
// The PC keyboard's keys, the one set of key codes that the terminal backend,
// the in-memory console, the field editor and the program flow all use.
//
// A KeyCode is one key press: a character code 1..255, or minus the scan code
// of an extended key (one that the keyboard buffer holds as code 0 and a scan
// code). Keys stay key codes from the terminal's decoder to the editor.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glowpad {

using KeyCode = std::int16_t;

// No key: what a backend gives when none waits.
inline constexpr KeyCode kNoKey = 0;

constexpr KeyCode ExtendedKey(int scanCode) { return static_cast<KeyCode>(-scanCode); }
constexpr bool IsExtendedKey(KeyCode key) { return key < 0; }
constexpr bool IsCharacterKey(KeyCode key) { return key > 0; }

// The key as the keyboard buffer holds it (one character, or the two
// characters 0 and the scan code), and back; for scripts of keys written as
// text. An empty text is kNoKey.
KeyCode ToKeyCode(std::string_view keyText);
std::string KeyText(KeyCode key);

// Character keys with a name.
inline constexpr KeyCode kKeyBackspace = 8;
inline constexpr KeyCode kKeyTab = 9;
inline constexpr KeyCode kKeyEnter = 13;
inline constexpr KeyCode kKeyEsc = 27;

// The cursor and editing keys.
inline constexpr KeyCode kKeyHome = ExtendedKey(71);
inline constexpr KeyCode kKeyUp = ExtendedKey(72);
inline constexpr KeyCode kKeyPgUp = ExtendedKey(73);
inline constexpr KeyCode kKeyLeft = ExtendedKey(75);
inline constexpr KeyCode kKeyRight = ExtendedKey(77);
inline constexpr KeyCode kKeyEnd = ExtendedKey(79);
inline constexpr KeyCode kKeyDown = ExtendedKey(80);
inline constexpr KeyCode kKeyPgDn = ExtendedKey(81);
inline constexpr KeyCode kKeyIns = ExtendedKey(82);
inline constexpr KeyCode kKeyDel = ExtendedKey(83);

// The same keys with Ctrl held.
inline constexpr KeyCode kKeyCtrlLeft = ExtendedKey(115);
inline constexpr KeyCode kKeyCtrlRight = ExtendedKey(116);
inline constexpr KeyCode kKeyCtrlEnd = ExtendedKey(117);
inline constexpr KeyCode kKeyCtrlPgDn = ExtendedKey(118);
inline constexpr KeyCode kKeyCtrlHome = ExtendedKey(119);
inline constexpr KeyCode kKeyCtrlPgUp = ExtendedKey(132);
inline constexpr KeyCode kKeyCtrlUp = ExtendedKey(141);
inline constexpr KeyCode kKeyCtrlDown = ExtendedKey(145);
inline constexpr KeyCode kKeyCtrlIns = ExtendedKey(146);
inline constexpr KeyCode kKeyCtrlDel = ExtendedKey(147);

// The same keys with Alt held (the enhanced keyboard's grey keys).
inline constexpr KeyCode kKeyAltHome = ExtendedKey(151);
inline constexpr KeyCode kKeyAltUp = ExtendedKey(152);
inline constexpr KeyCode kKeyAltPgUp = ExtendedKey(153);
inline constexpr KeyCode kKeyAltLeft = ExtendedKey(155);
inline constexpr KeyCode kKeyAltRight = ExtendedKey(157);
inline constexpr KeyCode kKeyAltEnd = ExtendedKey(159);
inline constexpr KeyCode kKeyAltDown = ExtendedKey(160);
inline constexpr KeyCode kKeyAltPgDn = ExtendedKey(161);
inline constexpr KeyCode kKeyAltIns = ExtendedKey(162);
inline constexpr KeyCode kKeyAltDel = ExtendedKey(163);

// Alt with the keys that have no character of their own to show.
inline constexpr KeyCode kKeyAltEsc = ExtendedKey(1);
inline constexpr KeyCode kKeyAltBackspace = ExtendedKey(14);
inline constexpr KeyCode kKeyAltEnter = ExtendedKey(28);
inline constexpr KeyCode kKeyAltTab = ExtendedKey(165);

// Modifier keys held with another key, as bits.
using KeyModifiers = unsigned;
inline constexpr KeyModifiers kNoModifiers = 0;
inline constexpr KeyModifiers kShiftHeld = 1;
inline constexpr KeyModifiers kAltHeld = 2;
inline constexpr KeyModifiers kCtrlHeld = 4;
inline constexpr KeyModifiers kOtherHeld = 8;  // one the PC keyboard lacks (Meta, Super...)

// F1..F12 alone or with one of Shift, Ctrl and Alt: F1..F10 are 59..68,
// Shift 84..93, Ctrl 94..103, Alt 104..113; F11 and F12 are 133 and 134,
// Shift 135/136, Ctrl 137/138, Alt 139/140. kNoKey for any other number or
// modifier combination.
constexpr KeyCode FunctionKey(int number, KeyModifiers held = kNoModifiers) {
  int modifierIndex = 0;
  switch (held) {
    case kNoModifiers: modifierIndex = 0; break;
    case kShiftHeld: modifierIndex = 1; break;
    case kCtrlHeld: modifierIndex = 2; break;
    case kAltHeld: modifierIndex = 3; break;
    default: return kNoKey;
  }
  if (number >= 1 && number <= 10) {
    constexpr int kF1ScanCodes[] = {59, 84, 94, 104};
    return ExtendedKey(kF1ScanCodes[modifierIndex] + number - 1);
  }
  if (number == 11 || number == 12) return ExtendedKey(133 + 2 * modifierIndex + number - 11);
  return kNoKey;
}

inline constexpr KeyCode kKeyF1 = FunctionKey(1);
inline constexpr KeyCode kKeyF2 = FunctionKey(2);
inline constexpr KeyCode kKeyF3 = FunctionKey(3);
inline constexpr KeyCode kKeyF4 = FunctionKey(4);
inline constexpr KeyCode kKeyF5 = FunctionKey(5);
inline constexpr KeyCode kKeyF6 = FunctionKey(6);
inline constexpr KeyCode kKeyF7 = FunctionKey(7);
inline constexpr KeyCode kKeyF8 = FunctionKey(8);
inline constexpr KeyCode kKeyF9 = FunctionKey(9);
inline constexpr KeyCode kKeyF10 = FunctionKey(10);
inline constexpr KeyCode kKeyF11 = FunctionKey(11);
inline constexpr KeyCode kKeyF12 = FunctionKey(12);

// The key that Alt and the key of `character` give: the letters (either case),
// the digits, - = [ ] ; ' ` \ , . / and Backspace, Tab, Enter and Esc. kNoKey
// for every other character: the PC keyboard has no Alt form of it.
KeyCode AltKey(KeyCode character);

// `plain` pressed with the modifiers `held`: the PC's own key for that
// combination, or kNoKey where the PC keyboard has none (Shift with a cursor
// key, any two modifiers together, any modifier it lacks).
KeyCode ModifiedKey(KeyCode plain, KeyModifiers held);

// Every extended key named here (the PC keyboard's keys that a terminal can
// send), in ascending scan code order.
std::span<const KeyCode> PcExtendedKeys();
// A character key 1..255 or one of PcExtendedKeys.
bool IsPcKey(KeyCode key);

}  // namespace glowpad
