// SPDX-License-Identifier: MIT
// The PC keyboard's keys, the one set of key codes that the terminal backend,
// the in-memory console, the field editor and the program flow all use.
//
// A KeyCode is one key press: a character code 1..255, or minus the scan code
// of an extended key (one that the keyboard buffer holds as code 0 and a scan
// code). The console's PollKey hands a key over as text: one character, or the
// two characters 0 and the scan code; ToKeyCode and KeyText convert.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glowpad {

using KeyCode = std::int16_t;

// No key: what an empty PollKey gives.
inline constexpr KeyCode kNoKey = 0;

constexpr KeyCode ExtendedKey(int scanCode) { return static_cast<KeyCode>(-scanCode); }
constexpr bool IsExtendedKey(KeyCode key) { return key < 0; }
constexpr bool IsCharacterKey(KeyCode key) { return key > 0; }

// The key as PollKey gives it, and back. An empty text is kNoKey.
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

// F1..F12: 59..68, then 133 and 134; kNoKey for any other number.
constexpr KeyCode FunctionKey(int number) {
  if (number >= 1 && number <= 10) return ExtendedKey(59 + number - 1);
  if (number == 11 || number == 12) return ExtendedKey(133 + number - 11);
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

// Every extended key named here (the PC keyboard's keys that a terminal can
// send), in ascending scan code order.
std::span<const KeyCode> PcExtendedKeys();
// A character key 1..255 or one of PcExtendedKeys.
bool IsPcKey(KeyCode key);

}  // namespace glowpad
