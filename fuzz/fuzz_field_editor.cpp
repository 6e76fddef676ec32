// SPDX-License-Identifier: MIT
// Key sequences on the in-memory console with EditField called in its callers'
// loop (columns 28..47, as both fields of the program), from a random initial
// text and start column, until the script runs out. After every call the
// field on the screen must be exactly its 20 cells showing the returned text,
// nothing else on the screen may have changed (columns 27 and 48 included),
// and the text must be no longer than the field and not end in a blank.
//
// Data: [flags][row][start column][text length][text...], then keys: a byte
// 1..255 is that character, a 0 byte makes the next byte pick one of the PC's
// extended keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "console/keys.h"
#include "memory_console.h"
#include "editor/field_editor.h"

namespace {

using glowpad::MemoryConsole;
using glowpad::Screen;

constexpr int kLeft = 28;
constexpr int kRight = 47;
constexpr int kWidth = kRight - kLeft + 1;
constexpr std::size_t kMaxInitialText = 24;     // a file name gets ".SYX" on a full field
constexpr std::uint8_t kFieldAttribute = 0x70;  // black on grey

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_field_editor: %s\n", what);
  std::abort();
}

class DataReader {
 public:
  DataReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ == size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

using Cells = std::vector<glowpad::Cell>;

Cells Snapshot(const Screen& screen) {
  Cells cells;
  for (int row = 1; row <= glowpad::kScreenRows; ++row) {
    for (int column = 1; column <= glowpad::kScreenColumns; ++column) {
      cells.push_back(screen.At(row, column));
    }
  }
  return cells;
}

// The cells of rows firstRow..lastRow outside the field as before the first
// call, and the field's cells in its colours.
void RequireOnlyFieldChanged(const Screen& screen, const Cells& before, int fieldRow, int firstRow, int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 1; column <= glowpad::kScreenColumns; ++column) {
      const glowpad::Cell& cell = screen.At(row, column);
      if (row == fieldRow && column >= kLeft && column <= kRight) {
        Require(cell.attribute == kFieldAttribute, "a field cell lost its colours");
      } else {
        const auto at = static_cast<std::size_t>((row - 1) * glowpad::kScreenColumns + column - 1);
        Require(cell == before[at], "a cell outside the field changed");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DataReader input(data, size);
  const std::uint8_t flags = input.Byte();
  const bool monochrome = (flags & 1) != 0;
  const glowpad::FieldCharacters accepted = (flags & 2) != 0 ? glowpad::kSevenBitCharacters : glowpad::kAnyCharacters;
  const int characterCount = accepted.highest - accepted.lowest + 1;
  glowpad::EditorState state;
  state.insertMode = (flags & 4) != 0;
  const int row = 1 + input.Byte() % glowpad::kScreenRows;
  const int startColumn = 1 + input.Byte() % glowpad::kScreenColumns;
  std::string text;
  for (std::size_t length = input.Byte() % (kMaxInitialText + 1); length > 0; --length) {
    text += static_cast<char>(accepted.lowest + input.Byte() % characterCount);
  }

  const std::span<const glowpad::KeyCode> extendedKeys = glowpad::PcExtendedKeys();
  std::vector<glowpad::KeyCode> keys;
  while (!input.Empty()) {
    const std::uint8_t byte = input.Byte();
    keys.push_back(byte != 0 ? static_cast<glowpad::KeyCode>(byte) : extendedKeys[input.Byte() % extendedKeys.size()]);
  }

  MemoryConsole console;
  console.SetMonochrome(monochrome);
  for (glowpad::KeyCode key : keys) console.PressKey(key);
  // Marks around the field that no call may touch.
  console.MoveCursor(row, 1);
  console.WriteText(std::string(glowpad::kScreenColumns - 1, '#'));  // not the last column: no wrap
  console.SetColors(0, 7);
  console.MoveCursor(row, startColumn);
  const Cells before = Snapshot(console.screen());

  const int cursorBottom = monochrome ? 12 : 7;
  std::size_t consumed = 0;
  for (;;) {
    glowpad::KeyCode key = 0;
    try {
      key = glowpad::EditField(console, state, text, kLeft, kRight, accepted);
    } catch (const glowpad::ScriptExhausted&) {
      // Every row at the end; only the field's row after each call (fast).
      RequireOnlyFieldChanged(console.screen(), before, row, 1, glowpad::kScreenRows);
      Require(console.PendingKeys() == 0, "the script ran out with keys left");
      return 0;
    }
    const std::size_t pending = console.PendingKeys();
    Require(keys.size() - pending > consumed, "a call returned without reading a key");
    consumed = keys.size() - pending;
    Require(key == keys[consumed - 1], "the call returned another key than its last");

    Require(static_cast<int>(text.size()) <= kWidth, "text longer than the field");
    Require(text.empty() || text.back() != ' ', "text ends in a blank");
    for (unsigned char c : text) {
      Require(c >= accepted.lowest && c <= accepted.highest, "text holds a character the field refuses");
    }
    RequireOnlyFieldChanged(console.screen(), before, row, row, row);
    const std::string shown = text + std::string(static_cast<std::size_t>(kWidth) - text.size(), ' ');
    for (int i = 0; i < kWidth; ++i) {
      Require(console.screen().At(row, kLeft + i).code == static_cast<unsigned char>(shown[i]),
              "the field does not show the returned text");
    }

    const Screen& screen = console.screen();
    Require(screen.CursorRow() == row, "the cursor left the field's row");
    Require(screen.CursorDisplayColumn() >= kLeft - 1 && screen.CursorDisplayColumn() <= kRight + 1,
            "the cursor is not in or beside the field");
    const glowpad::CursorLines expected = state.insertMode ? glowpad::CursorLines{cursorBottom / 2, cursorBottom}
                                                           : glowpad::CursorLines{cursorBottom - 1, cursorBottom};
    Require(screen.CursorShape() == expected, "the cursor shape does not show the mode");
  }
}
