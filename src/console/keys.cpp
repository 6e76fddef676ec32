// SPDX-License-Identifier: MIT
#include "console/keys.h"

#include <algorithm>
#include <vector>

namespace glowpad {

namespace {

// The cursor and editing keys and their Ctrl and Alt forms (Shift with them
// gives no key of its own).
struct ModifiedForms {
  // Lookup column: ModifiedKey and AllPcExtendedKeys expect an unmodified key here, with its own
  // Ctrl and Alt codes beside it in the same entry.
  KeyCode plain;
  KeyCode ctrl;
  KeyCode alt;
};
constexpr ModifiedForms kCursorKeyForms[] = {
    {kKeyHome, kKeyCtrlHome, kKeyAltHome},    {kKeyUp, kKeyCtrlUp, kKeyAltUp},
    {kKeyPgUp, kKeyCtrlPgUp, kKeyAltPgUp},    {kKeyLeft, kKeyCtrlLeft, kKeyAltLeft},
    {kKeyRight, kKeyCtrlRight, kKeyAltRight}, {kKeyEnd, kKeyCtrlEnd, kKeyAltEnd},
    {kKeyDown, kKeyCtrlDown, kKeyAltDown},    {kKeyPgDn, kKeyCtrlPgDn, kKeyAltPgDn},
    {kKeyIns, kKeyCtrlIns, kKeyAltIns},       {kKeyDel, kKeyCtrlDel, kKeyAltDel},
};

// The character keys of the PC keyboard's rows, left to right: Alt with the
// n-th of them gives the scan code firstScanCode + n.
struct KeyRow {
  // Holds only while the string lists its keys without a gap. In the row starting at 30, 's' has
  // index 1, so Alt+S is scan code 31 and key code -31.
  int firstScanCode;
  std::string_view characters;
};
constexpr KeyRow kAltRows[] = {
    {16, "qwertyuiop[]"},
    {30, "asdfghjkl;'`"},
    {43, "\\zxcvbnm,./"},
    {120, "1234567890-="},
};

struct AltForm {
  KeyCode character;
  KeyCode alt;
};
constexpr AltForm kAltControlKeys[] = {
    {kKeyBackspace, kKeyAltBackspace},
    {kKeyTab, kKeyAltTab},
    {kKeyEnter, kKeyAltEnter},
    {kKeyEsc, kKeyAltEsc},
};

constexpr int kFunctionKeys = 12;

KeyCode LowerCaseLetter(KeyCode key) {
  return (key >= 'A' && key <= 'Z') ? static_cast<KeyCode>(key - 'A' + 'a') : key;
}

// Recognises only the unmodified codes; 0 means "not a function key", which ModifiedKey relies on
// as false.
int FunctionKeyNumber(KeyCode key) {
  for (int number = 1; number <= kFunctionKeys; ++number) {
    if (FunctionKey(number) == key) return number;
  }
  return 0;
}

std::vector<KeyCode> AllPcExtendedKeys() {
  std::vector<KeyCode> keys;
  for (const ModifiedForms& forms : kCursorKeyForms) {
    keys.insert(keys.end(), {forms.plain, forms.ctrl, forms.alt});
  }
  for (int number = 1; number <= kFunctionKeys; ++number) {
    for (KeyModifiers held : {kNoModifiers, kShiftHeld, kCtrlHeld, kAltHeld}) {
      keys.push_back(FunctionKey(number, held));
    }
  }
  for (const KeyRow& row : kAltRows) {
    // Going through AltKey keeps the list and the lookup on the same scan code arithmetic.
    for (char c : row.characters) keys.push_back(AltKey(static_cast<KeyCode>(c)));
  }
  for (const AltForm& form : kAltControlKeys) keys.push_back(form.alt);
  // Ascending scan codes: descending key codes.
  std::sort(keys.begin(), keys.end(), [](KeyCode a, KeyCode b) { return a > b; });
  // IsPcKey's binary search uses this same descending comparison, so the two must change together.
  return keys;
}

}  // namespace

KeyCode ToKeyCode(std::string_view keyText) {
  if (keyText.empty()) return kNoKey;
  // The first character is not checked and anything after the second is ignored. The unsigned cast
  // matters for scan codes above 127: as a signed char, 132 would be -124 and come out as the
  // positive, character code 124.
  if (keyText.size() >= 2) return ExtendedKey(static_cast<unsigned char>(keyText[1]));
  return static_cast<KeyCode>(static_cast<unsigned char>(keyText[0]));
}

std::string KeyText(KeyCode key) {
  if (key == kNoKey) return {};
  // The braces build a two-character string that keeps the leading zero; kKeyUp (-72) becomes 0
  // and 72.
  if (IsExtendedKey(key)) return std::string{'\0', static_cast<char>(-key)};
  return std::string(1, static_cast<char>(key));
}

KeyCode AltKey(KeyCode character) {
  for (const AltForm& form : kAltControlKeys) {
    if (form.character == character) return form.alt;
  }
  const KeyCode lower = LowerCaseLetter(character);
  // Must precede the cast to char below, which would fold other codes onto letters: -159
  // (kKeyAltEnd) would turn into 97, 'a'.
  if (lower < 1 || lower > 127) return kNoKey;
  for (const KeyRow& row : kAltRows) {
    const std::size_t at = row.characters.find(static_cast<char>(lower));
    if (at != std::string_view::npos) {
      return ExtendedKey(row.firstScanCode + static_cast<int>(at));
    }
  }
  return kNoKey;
}

KeyCode ModifiedKey(KeyCode plain, KeyModifiers held) {
  // `held` is compared as a whole value here and below, so two modifiers together match no
  // single-modifier case and end as kNoKey.
  if (held == kNoModifiers) return plain;
  if (IsCharacterKey(plain)) return held == kAltHeld ? AltKey(plain) : kNoKey;
  if (const int number = FunctionKeyNumber(plain)) return FunctionKey(number, held);
  for (const ModifiedForms& forms : kCursorKeyForms) {
    if (forms.plain != plain) continue;
    if (held == kCtrlHeld) return forms.ctrl;
    if (held == kAltHeld) return forms.alt;
    return kNoKey;
  }
  return kNoKey;
}

std::span<const KeyCode> PcExtendedKeys() {
  // Built on the first call and never changed afterwards, so the returned span stays valid.
  static const std::vector<KeyCode> keys = AllPcExtendedKeys();
  return keys;
}

bool IsPcKey(KeyCode key) {
  if (IsCharacterKey(key)) return key <= 255;
  const std::span<const KeyCode> keys = PcExtendedKeys();
  // kNoKey also arrives here and is not found, so it counts as no PC key.
  return std::binary_search(keys.begin(), keys.end(), key, [](KeyCode a, KeyCode b) { return a > b; });
}

}  // namespace glowpad
