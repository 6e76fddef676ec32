// SPDX-License-Identifier: MIT
// What the message phase and the file-name phase share: their prompt lines and
// the loop that edits their field until one of the keys they act on.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/keys.h"
#include "screen/program_state.h"
#include "editor/field_editor.h"

namespace glowpad::screen {

// One prompt text, in the current colours, at (row, column).
struct PromptLine {
  std::optional<int> row;  // nullopt: the row the cursor is on
  int column;
  std::string_view text;
  bool endsLine;  // written with WriteLine (the cursor goes to the next row), else WriteText
};

void WritePrompts(Console& console, std::span<const PromptLine> lines);

// Both fields span the same columns, on rows 12 and 20.
inline constexpr int kFieldLeft = 28;
inline constexpr int kFieldRight = 47;

// Calls EditField on `text` over the field's columns again and again until it
// returns one of `endKeys`, and returns that key; each other return starts the
// next call at once. `changed` hears of every edit.
KeyCode EditUntil(Console& console, ProgramState& state, std::string& text, FieldCharacters accepted,
                  std::initializer_list<KeyCode> endKeys, const FieldChanged& changed = {});

}  // namespace glowpad::screen
