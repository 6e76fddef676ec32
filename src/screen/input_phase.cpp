// SPDX-License-Identifier: MIT
#include "screen/input_phase.h"

#include <algorithm>

namespace glowpad::screen {

// Draws prompts in the order given, which matters because a line without a row lands where the one
// before left the cursor, and edits a field until an end key comes.
void WritePrompts(Console& console, std::span<const PromptLine> lines) {
  for (const PromptLine& line : lines) {
    console.MoveCursor(line.row, line.column);
    if (line.endsLine) {
      console.WriteLine(line.text);
    } else {
      console.WriteText(line.text);
    }
  }
}

KeyCode EditUntil(Console& console, ProgramState& state, std::string& text, FieldCharacters accepted,
                  std::initializer_list<KeyCode> endKeys, const FieldChanged& changed) {
  for (;;) {
    // Text and editor state carry over from call to call.
    const KeyCode key = EditField(console, state.editor, text, kFieldLeft, kFieldRight, accepted, changed);
    if (std::find(endKeys.begin(), endKeys.end(), key) != endKeys.end()) return key;
  }
}

}  // namespace glowpad::screen
