// SPDX-License-Identifier: MIT
#include "console/screen.h"

#include "base/failure.h"

namespace glowpad {

namespace {

// Callers check all their arguments before they change a member, so a thrown Failure leaves the
// screen as it was.
void Require(bool condition, FailureAddress operation) {
  if (!condition) throw Failure{kIllegalFunctionCall, operation};
}

// Foregrounds 16..31 are colours 0..15 with blink: foreground 30 on background 1 gives 16 + 14 +
// 128 = 158.
std::uint8_t Attribute(int foreground, int background) {
  const int blink = foreground >= 16 ? 128 : 0;
  return static_cast<std::uint8_t>((background % 8) * 16 + (foreground % 16) + blink);
}

}  // namespace

Screen::Screen() = default;

std::uint8_t Screen::CurrentAttribute() const { return Attribute(foreground_, background_); }

void Screen::DrawText(int row, int column, std::string_view text, int foreground, int background) {
  // Unlike the console operations, a start off the screen is ignored rather than thrown.
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
  const std::uint8_t attribute = Attribute(foreground, background);
  // Counts the starting cell too: from column 78 there is room for 3 characters.
  const std::size_t room = static_cast<std::size_t>(kScreenColumns - column + 1);
  const std::string_view shown = text.substr(0, room);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    cells_[row - 1][static_cast<std::size_t>(column - 1) + i] = Cell{static_cast<std::uint8_t>(shown[i]), attribute};
  }
  Touch();
}

void Screen::BlankRow(int row, std::uint8_t attribute) {
  for (Cell& cell : cells_[row - 1]) cell = Cell{' ', attribute};
}

void Screen::ScrollUp(int top, int bottom, std::uint8_t attribute) {
  // Rows count from 1 and the array from 0, so cells_[row] is the row below. Going downwards
  // copies each row before it is overwritten.
  for (int row = top; row < bottom; ++row) cells_[row - 1] = cells_[row];
  BlankRow(bottom, attribute);
}

void Screen::ClearRegion() {
  const std::uint8_t attribute = CurrentAttribute();
  for (int row = regionTop_; row <= regionBottom_; ++row) BlankRow(row, attribute);
  // Needed when the region ends above row 25; otherwise it only repeats the loop's last step.
  BlankRow(kScreenRows, attribute);
  row_ = regionTop_;
  column_ = 1;
  pendingWrap_ = false;
  Touch();
}

void Screen::SetTextRegion(int top, int bottom) {
  // A region of one row is allowed. Setting it moves the cursor but leaves the cells alone.
  Require(1 <= top && top <= bottom && bottom <= kScreenRows, kSetTextRegionAddress);
  regionTop_ = top;
  regionBottom_ = bottom;
  row_ = top;
  column_ = 1;
  pendingWrap_ = false;
  Touch();
}

void Screen::ResetTextRegion() {
  regionTop_ = 1;
  regionBottom_ = kScreenRows;
  row_ = 1;
  column_ = 1;
  pendingWrap_ = false;
  Touch();
}

void Screen::MoveCursor(std::optional<int> row, std::optional<int> column) {
  if (row) {
    // Row 25 can be reached even when it lies outside the region.
    Require((regionTop_ <= *row && *row <= regionBottom_) || *row == kScreenRows, kMoveCursorAddress);
  }
  if (column) Require(1 <= *column && *column <= kScreenColumns, kMoveCursorAddress);
  if (row) row_ = *row;
  if (column) column_ = *column;
  // Even a call without arguments cancels a waiting wrap: after a filled row, the next character
  // then overwrites column 80.
  pendingWrap_ = false;
  Touch();
}

void Screen::ShowCursor(int visible) {
  Require(visible == 0 || visible == 1, kShowCursorAddress);
  cursorVisible_ = visible == 1;
  Touch();
}

void Screen::SetCursorLines(int first, int last) {
  // Each value is checked alone; `first` may be greater than `last`.
  Require(0 <= first && first <= 31 && 0 <= last && last <= 31, kSetCursorLinesAddress);
  cursorLines_ = CursorLines{first, last};
  Touch();
}

void Screen::SetColors(int foreground, int background) {
  // Backgrounds 8..15 are accepted, but Attribute folds them onto 0..7. Cells already written keep
  // their colours.
  Require(0 <= foreground && foreground <= 31 && 0 <= background && background <= 15, kSetColorsAddress);
  foreground_ = foreground;
  background_ = background;
}

// While a wrap waits, this gives the column the next character will take, whereas
// CursorDisplayColumn still gives 80.
int Screen::CursorColumn() const { return pendingWrap_ ? 1 : column_; }

// A line end inside the region moves down, at its last row the region scrolls.
// Row 25 below the region stays where it is.
void Screen::LineFeed() {
  column_ = 1;
  pendingWrap_ = false;
  if (row_ == regionBottom_) {
    ScrollUp(regionTop_, regionBottom_, CurrentAttribute());
  } else if (row_ < regionBottom_) {
    ++row_;
  }
}

void Screen::PutCharacter(std::uint8_t code) {
  // Wrapping late means that filling the last cell of the region does not scroll it until another
  // character follows.
  if (pendingWrap_) LineFeed();
  cells_[row_ - 1][column_ - 1] = Cell{code, CurrentAttribute()};
  if (column_ == kScreenColumns) {
    pendingWrap_ = true;  // the cursor shows in column 80 until the next character
  } else {
    ++column_;
  }
}

void Screen::WriteText(std::string_view text) {
  // CR and LF get no special treatment here; they are stored in cells like any other code.
  for (char c : text) PutCharacter(static_cast<std::uint8_t>(c));
  Touch();
}

void Screen::WriteLine(std::string_view text) {
  WriteText(text);
  // This also settles a waiting wrap, so a line of exactly 80 characters moves down one row, not
  // two.
  LineFeed();
  Touch();
}

// Past the last row the whole screen scrolls, whatever the text region.
void Screen::TeletypeLineFeed() {
  if (row_ == kScreenRows) {
    // The new row is blanked in the fixed attribute 0x07, not in the current colours.
    ScrollUp(1, kScreenRows, 0x07);
  } else {
    ++row_;
  }
}

void Screen::WriteTeletype(std::string_view text) {
  for (char c : text) {
    if (c == '\r') {
      column_ = 1;
    } else if (c == '\n') {
      TeletypeLineFeed();
    } else {
      // Teletype output keeps the cell's colours and wraps at once.
      Cell& cell = cells_[row_ - 1][column_ - 1];
      cell.code = static_cast<std::uint8_t>(c);
      if (column_ < kScreenColumns) {
        ++column_;
      } else {
        column_ = 1;
        TeletypeLineFeed();
      }
    }
    // A wrap that WriteText left waiting is dropped, not carried out: teletype output starts in
    // column 80 itself, where the cursor shows.
    pendingWrap_ = false;
  }
  Touch();
}

// `row` must be 1..25, as it is not checked. Trailing blanks are kept, so the result is always 80
// characters long.
std::string Screen::RowText(int row) const {
  std::string text;
  text.reserve(kScreenColumns);
  for (const Cell& cell : cells_[row - 1]) text.push_back(static_cast<char>(cell.code));
  return text;
}

}  // namespace glowpad
