// SPDX-License-Identifier: MIT
// The field editor: edits one string in a one-row field on the cursor's row,
// one key at a time, and returns on Enter, Esc, an unhandled key, or when the
// edit position leaves the field.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/keys.h"

namespace glowpad {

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

// Told the field's text (trailing blanks removed, as EditField hands it back)
// after each key that changed it.
using FieldChanged = std::function<void(std::string_view text)>;

// Edits `text` from the cursor's column and returns the key that ended the call.
KeyCode EditField(Console& console, EditorState& state, std::string& text, int leftColumn, int rightColumn,
                  FieldCharacters accepted = kAnyCharacters, const FieldChanged& changed = {});

}  // namespace glowpad
