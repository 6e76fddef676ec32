// The field editor: edits one string in a one-row field on the cursor's row,
// one key at a time, and returns on Enter, Esc, an unhandled key, or when the
// edit position leaves the field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace glowpad {

// One key press: a character code 1..255, or minus the scan code of an
// extended key.
using KeyCode = std::int16_t;

inline constexpr KeyCode kKeyBackspace = 8;
inline constexpr KeyCode kKeyEnter = 13;
inline constexpr KeyCode kKeyEsc = 27;
inline constexpr KeyCode kKeyHome = -71;
inline constexpr KeyCode kKeyUp = -72;
inline constexpr KeyCode kKeyPgUp = -73;
inline constexpr KeyCode kKeyLeft = -75;
inline constexpr KeyCode kKeyRight = -77;
inline constexpr KeyCode kKeyEnd = -79;
inline constexpr KeyCode kKeyDown = -80;
inline constexpr KeyCode kKeyPgDn = -81;
inline constexpr KeyCode kKeyIns = -82;
inline constexpr KeyCode kKeyDel = -83;

// The key text PollKey gives: one character, or code 0 and the scan code.
KeyCode ToKeyCode(std::string_view keyText);

// State of the editor module that lasts for the whole run.
struct EditorState {
  bool insertMode = false;  // overwrite mode at start; only Ins changes it
};

// Which character codes a field takes: the message field only 7-bit text
// (32..126), the file-name field 32..254. A character outside the range ends
// the call like any other key the editor does not handle.
struct FieldCharacters {
  int lowest = 32;
  int highest = 254;
};
inline constexpr FieldCharacters kAnyCharacters{32, 254};
inline constexpr FieldCharacters kSevenBitCharacters{32, 126};

void EditField(Console& console, EditorState& state, std::string& text, int leftColumn,
               int rightColumn, KeyCode& key, FieldCharacters accepted = kAnyCharacters);

}  // namespace glowpad
