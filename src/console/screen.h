// SPDX-License-Identifier: MIT
// The console model: 25 rows of 80 cells, current colours, the cursor and the
// text region. Pure state; the terminal backend draws it, tests read it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glowpad {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

struct Cell {
  std::uint8_t code = ' ';        // character code in code page 437
  std::uint8_t attribute = 0x07;  // (bg mod 8) * 16 + (fg mod 16), + 128 for blink
  bool operator==(const Cell&) const = default;
};

struct CursorLines {
  int first = 6;
  int last = 7;
  bool operator==(const CursorLines&) const = default;
};

class Screen {
 public:
  Screen();

  // Console operations. Out-of-range arguments throw Failure 5.
  // ClearRegion blanks the text region and row 25 in the current colours and
  // puts the cursor at the region's top left.
  void ClearRegion();
  void SetTextRegion(int top, int bottom);
  void ResetTextRegion();
  void MoveCursor(std::optional<int> row, std::optional<int> column);
  void ShowCursor(int visible);
  void SetCursorLines(int first, int last);
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text);
  void SetColors(int foreground, int background);
  int CursorColumn() const;

  // Cells written directly: `text` from (row, column) on, cut at column 80,
  // in these colours. Cursor, colours and region stay; nothing scrolls.
  void DrawText(int row, int column, std::string_view text, int foreground, int background);

  // Plain character output at the hardware cursor, as standard output does it:
  // ignores the text region and colours, CR and LF move the cursor, and going
  // past row 25 scrolls the whole screen.
  void WriteTeletype(std::string_view text);

  // Read access for the backend and for tests.
  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  std::string RowText(int row) const;  // the row's 80 character codes
  int CursorRow() const { return row_; }
  // Column where the cursor is shown: 80 after a row was filled.
  int CursorDisplayColumn() const { return column_; }
  bool CursorVisible() const { return cursorVisible_; }
  CursorLines CursorShape() const { return cursorLines_; }
  int RegionTop() const { return regionTop_; }
  int RegionBottom() const { return regionBottom_; }
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }
  std::uint8_t CurrentAttribute() const;
  // Bumped by every change, so a renderer can skip unchanged frames cheaply.
  std::uint64_t Revision() const { return revision_; }

 private:
  void PutCharacter(std::uint8_t code);
  void LineFeed();
  void TeletypeLineFeed();
  void ScrollUp(int top, int bottom, std::uint8_t attribute);
  void BlankRow(int row, std::uint8_t attribute);
  void Touch() { ++revision_; }

  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;  // the last write filled column 80
  bool cursorVisible_ = false;
  CursorLines cursorLines_{};
  int regionTop_ = 1;
  int regionBottom_ = 24;
  int foreground_ = 7;
  int background_ = 0;
  std::uint64_t revision_ = 0;
};

}  // namespace glowpad
