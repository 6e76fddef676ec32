// SPDX-License-Identifier: MIT
#include "editor/field_editor.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace glowpad {

namespace {

constexpr std::optional<int> kSameRow = std::nullopt;

// One field call's working state.
struct Field {
  Console& console;
  int leftColumn;
  int width;
  // Stays exactly `width` characters long, padded with blanks; inserting and deleting both keep
  // that length.
  std::string buffer;
  int position;  // 1-based; the cursor belongs in column leftColumn + position - 1

  int ColumnOf(int at) const { return leftColumn + at - 1; }

  // Redraws the field from `position` to its right edge.
  void RewriteFromPosition() {
    console.MoveCursor(kSameRow, ColumnOf(position));
    console.WriteText(std::string_view(buffer).substr(static_cast<std::size_t>(position - 1)));
  }

  // Removes the character at `at`; the rest moves left and a blank enters at the end.
  void DeleteAt(int at) {
    buffer.erase(static_cast<std::size_t>(at - 1), 1);
    buffer.push_back(' ');
  }
};

void ApplyCursorShape(Console& console, const EditorState& state, int cursorBottom) {
  if (state.insertMode) {
    console.SetCursorLines(cursorBottom / 2, cursorBottom);
  } else {
    console.SetCursorLines(cursorBottom - 1, cursorBottom);
  }
}

std::string WithoutTrailingBlanks(std::string text) {
  const auto last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

// One past the last nonblank, but never beyond the field: in a width of 20, "ABC" gives 4 and a
// full field gives 20, not 21. A blank field gives 1.
int EndPosition(const Field& field) {
  const auto last = field.buffer.find_last_not_of(' ');
  if (last == std::string::npos) return 1;
  return std::min(static_cast<int>(last) + 2, field.width);
}

bool IsTypeable(KeyCode key, FieldCharacters accepted) { return key >= accepted.lowest && key <= accepted.highest; }

// Inserting pushes the last character out of the field, so the whole tail is redrawn; overwriting
// redraws a single cell. At the right edge the position becomes width + 1, which ends the
// EditField call.
void TypeCharacter(Field& field, bool insertMode, char character) {
  field.console.ShowCursor(0);
  const auto at = static_cast<std::size_t>(field.position - 1);
  if (insertMode) {
    field.buffer.insert(at, 1, character);
    field.buffer.pop_back();
    field.RewriteFromPosition();
  } else {
    field.buffer[at] = character;
    field.console.MoveCursor(kSameRow, field.ColumnOf(field.position));
    field.console.WriteText(std::string_view(&field.buffer[at], 1));
  }
  ++field.position;
}

// At position 1 this steps to 0 and returns before the buffer is indexed; EditField then ends.
// From position 3 of "ABC", insert mode leaves "AC" and overwrite mode "A C".
void Backspace(Field& field, bool insertMode) {
  --field.position;
  field.console.MoveCursor(kSameRow, field.ColumnOf(field.position));
  field.console.ShowCursor(0);
  if (field.position < 1) return;
  if (insertMode) {
    field.DeleteAt(field.position);
  } else {
    field.buffer[static_cast<std::size_t>(field.position - 1)] = ' ';
  }
  field.RewriteFromPosition();
}

// Handles one key; false when the key ends the call at once.
bool HandleKey(Field& field, EditorState& state, int cursorBottom, KeyCode key, FieldCharacters accepted) {
  switch (key) {
    case kKeyBackspace: Backspace(field, state.insertMode); return true;
    case kKeyEnter:
    case kKeyEsc: return false;
    case kKeyLeft: --field.position; return true;
    case kKeyRight: ++field.position; return true;
    case kKeyHome: field.position = 1; return true;
    case kKeyEnd: field.position = EndPosition(field); return true;
    case kKeyIns:
      state.insertMode = !state.insertMode;
      ApplyCursorShape(field.console, state, cursorBottom);
      return true;
    case kKeyDel:
      field.DeleteAt(field.position);
      field.console.ShowCursor(0);
      field.RewriteFromPosition();
      return true;
    default:
      if (!IsTypeable(key, accepted)) return false;
      TypeCharacter(field, state.insertMode, static_cast<char>(key));
      return true;
  }
}

}  // namespace

KeyCode EditField(Console& console, EditorState& state, std::string& text, int leftColumn, int rightColumn,
                  FieldCharacters accepted, const FieldChanged& changed) {
  console.Tone(1000, 0.1f);
  console.Tone(800, 0.3f);
  const int cursorBottom = console.IsMonochromeDisplay() ? 12 : 7;

  const int width = std::max(1, rightColumn - leftColumn + 1);
  Field field{console, leftColumn, width, std::string(static_cast<std::size_t>(width), ' '), 1};
  field.buffer.replace(0, std::min(text.size(), field.buffer.size()), text, 0, field.buffer.size());
  field.position = std::clamp(console.CursorColumn() - leftColumn + 1, 1, width);

  console.MoveCursor(kSameRow, leftColumn);
  console.WriteText(field.buffer);
  ApplyCursorShape(console, state, cursorBottom);

  KeyCode key;
  for (;;) {
    console.MoveCursor(kSameRow, field.ColumnOf(field.position));
    console.ShowCursor(1);
    key = console.WaitKey();
    std::string before;
    if (changed) before = field.buffer;
    if (!HandleKey(field, state, cursorBottom, key, accepted)) break;
    if (changed && field.buffer != before) changed(WithoutTrailingBlanks(field.buffer));
    if (field.position < 1 || field.position > width) break;
  }
  text = WithoutTrailingBlanks(field.buffer);
  return key;
}

}  // namespace glowpad
