// SPDX-License-Identifier: MIT
#include "console/windows/console_keys.h"

#include <windows.h>

#include "base/cp437.h"

namespace glowpad {

namespace {

struct ExtendedKeyForm {
  unsigned virtualKey;
  KeyCode key;
};

// The cursor and editing keys, on the grey block or the keypad alike.
constexpr ExtendedKeyForm kCursorKeys[] = {
    {VK_HOME, kKeyHome}, {VK_UP, kKeyUp},     {VK_PRIOR, kKeyPgUp}, {VK_LEFT, kKeyLeft},  {VK_RIGHT, kKeyRight},
    {VK_END, kKeyEnd},   {VK_DOWN, kKeyDown}, {VK_NEXT, kKeyPgDn},  {VK_INSERT, kKeyIns}, {VK_DELETE, kKeyDel},
};

// Keys whose character some consoles leave out of the event.
constexpr ExtendedKeyForm kControlCharacterKeys[] = {
    {VK_ESCAPE, kKeyEsc},
    {VK_RETURN, kKeyEnter},
    {VK_BACK, kKeyBackspace},
    {VK_TAB, kKeyTab},
};

KeyModifiers HeldModifiers(unsigned state) {
  KeyModifiers held = kNoModifiers;
  if ((state & SHIFT_PRESSED) != 0) held |= kShiftHeld;
  if ((state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0) held |= kCtrlHeld;
  if ((state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0) held |= kAltHeld;
  return held;
}

// AltGr arrives as right Alt with left Ctrl: the layout's third characters.
bool AltGrHeld(unsigned state) { return (state & RIGHT_ALT_PRESSED) != 0 && (state & LEFT_CTRL_PRESSED) != 0; }

KeyCode CursorKey(unsigned virtualKey) {
  for (const ExtendedKeyForm& form : kCursorKeys) {
    if (form.virtualKey == virtualKey) return form.key;
  }
  return kNoKey;
}

int FunctionKeyNumber(unsigned virtualKey) {
  return virtualKey >= VK_F1 && virtualKey <= VK_F12 ? static_cast<int>(virtualKey - VK_F1 + 1) : 0;
}

// The character as a code page 437 key: control codes as they are, the
// printable characters the code page has, or kNoKey.
KeyCode CharacterKey(char16_t character) {
  if (character < 32 || character == 127) return static_cast<KeyCode>(character);
  const std::optional<std::uint8_t> code = UnicodeToCp437Key(character);
  return code ? static_cast<KeyCode>(*code) : kNoKey;
}

KeyCode CharacterOf(const ConsoleKeyEvent& event) {
  if (event.character != 0) return CharacterKey(event.character);
  for (const ExtendedKeyForm& form : kControlCharacterKeys) {
    if (form.virtualKey == event.virtualKey) return form.key;
  }
  return kNoKey;
}

KeyCode KeyFor(const ConsoleKeyEvent& event) {
  const KeyModifiers held = HeldModifiers(event.controlState);
  if (const KeyCode plain = CursorKey(event.virtualKey); plain != kNoKey) {
    // A keypad key (not the grey block) with Alt is a digit of a character code.
    if ((held & kAltHeld) != 0 && (event.controlState & ENHANCED_KEY) == 0) return kNoKey;
    return ModifiedKey(plain, held);
  }
  if (const int number = FunctionKeyNumber(event.virtualKey)) return FunctionKey(number, held);
  const KeyCode character = CharacterOf(event);
  if (character == kNoKey) return kNoKey;
  if (AltGrHeld(event.controlState) && event.character >= 32) return character;
  // Shift and Ctrl are in the character itself (A, Ctrl-A as 1).
  if ((held & kAltHeld) == 0) return character;
  if (held == kAltHeld || held == (kAltHeld | kShiftHeld)) return AltKey(character);
  return kNoKey;
}

}  // namespace

std::vector<KeyCode> PcKeysFor(const ConsoleKeyEvent& event) {
  KeyCode key = kNoKey;
  if (event.down) {
    key = KeyFor(event);
  } else if (event.virtualKey == VK_MENU && event.character != 0) {
    // Alt let go after keypad digits: the character they spell.
    key = CharacterKey(event.character);
  }
  if (key == kNoKey) return {};
  return std::vector<KeyCode>(event.repeat == 0 ? 1 : event.repeat, key);
}

}  // namespace glowpad
