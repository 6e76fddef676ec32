// SPDX-License-Identifier: MIT
#include "screen/input_phase.h"

#include <algorithm>

namespace glowpad::screen {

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

void EditUntil(Console& console, ProgramState& state, std::string& text, FieldCharacters accepted,
               std::initializer_list<KeyCode> endKeys, const FieldChanged& changed) {
  do {
    EditField(console, state.editor, text, state.fieldLeft, state.fieldRight, state.lastKey,
              accepted, changed);
  } while (std::find(endKeys.begin(), endKeys.end(), state.lastKey) == endKeys.end());
}

}  // namespace glowpad::screen
