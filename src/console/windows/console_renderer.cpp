// SPDX-License-Identifier: MIT
#include "console/windows/console_renderer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/cp437.h"

namespace glowpad {

namespace {

constexpr int kCellScanLines = 8;

}  // namespace

// Bit 7 is blink in a PC attribute but background intensity in a console one, so it is dropped:
// 0x9F becomes 0x1F, the same colours without blinking.
std::uint16_t ConsoleAttribute(std::uint8_t pcAttribute) { return pcAttribute & 0x7F; }

int CursorPercent(CursorLines lines) {
  const int height = std::clamp(lines.last - lines.first + 1, 1, kCellScanLines);
  return height * 100 / kCellScanLines;
}

char16_t ConsoleCharacter(std::uint8_t code) {
  if (code == 0 || code == 255) return u' ';
  return static_cast<char16_t>(Cp437ToUnicode(code));
}

std::wstring_view CursorShapeSequences::For(int percent) {
  // Below half the cell's height the console draws an underline.
  const bool underline = percent < 50;
  // An empty underline_ equals neither value, so the first call, and the first after Reset,
  // returns a sequence.
  if (underline_ == underline) return {};
  underline_ = underline;
  return underline ? L"\x1b[3 q" : L"\x1b[1 q";
}

std::wstring_view CursorShapeSequences::Reset() {
  // Nothing to undo unless For has chosen a shape since the last reset.
  if (!underline_) return {};
  underline_.reset();
  return L"\x1b[0 q";
}

ConsoleRenderer::ConsoleRenderer(TerminalSize size) : size_(size) {}

bool ConsoleRenderer::TooSmall() const { return size_.rows < kScreenRows || size_.columns < kScreenColumns; }

void ConsoleRenderer::Resize(TerminalSize size) {
  size_ = size;
  Invalidate();
}

// Leaves front_ as it is: with shown_ unknown the next frame writes whole rows without comparing
// against it.
void ConsoleRenderer::Invalidate() {
  shown_ = Shown::kUnknown;
  revision_.reset();
  shownCursor_.reset();
}

void ConsoleRenderer::Render(const Screen& screen, ConsoleSurface& surface) {
  if (TooSmall()) {
    RenderNotice(surface);
  } else {
    RenderScreen(screen, surface);
  }
}

void ConsoleRenderer::RenderScreen(const Screen& screen, ConsoleSurface& surface) {
  const bool full = shown_ != Shown::kScreen;
  if (full || revision_ != screen.Revision()) {
    for (int row = 1; row <= kScreenRows; ++row) {
      std::array<ConsoleCell, kScreenColumns> cells;
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell& cell = screen.At(row, column);
        cells[column - 1] = {ConsoleCharacter(cell.code), ConsoleAttribute(cell.attribute)};
      }
      std::array<ConsoleCell, kScreenColumns>& shown = front_[row - 1];
      // The changed part of the row, from its first changed cell to its last.
      int first = 0;
      int last = kScreenColumns - 1;
      // On a full draw front_ may not match the console, so the row goes out from column 1 to the
      // last.
      if (!full) {
        while (first < kScreenColumns && cells[first] == shown[first]) ++first;
        // This check also bounds the scan from the right, which stops at the changed cell `first`
        // at the latest.
        if (first == kScreenColumns) continue;
        while (cells[last] == shown[last]) --last;
      }
      surface.WriteCells(row, first + 1, std::span(cells).subspan(first, last - first + 1));
      std::copy(cells.begin() + first, cells.begin() + last + 1, shown.begin() + first);
    }
    shown_ = Shown::kScreen;
    revision_ = screen.Revision();
  }
  // Outside the revision check, so a cursor that moved or changed shape is placed even when no
  // cell is redrawn.
  cursor_ = {std::clamp(screen.CursorRow(), 1, kScreenRows),
             std::clamp(screen.CursorDisplayColumn(), 1, kScreenColumns), screen.CursorVisible(),
             CursorPercent(screen.CursorShape())};
  if (shownCursor_ != cursor_) {
    surface.PlaceCursor(cursor_);
    shownCursor_ = cursor_;
  }
}

void ConsoleRenderer::RenderNotice(ConsoleSurface& surface) {
  // A new size goes through Resize, which resets shown_, so the notice is wrapped and drawn again
  // then.
  if (shown_ == Shown::kNotice) return;
  const std::vector<std::string> lines = SizeNoticeLines(size_);
  const int width = std::max(size_.columns, 0);
  // Rows past the notice's last line are written too, as default cells, to cover what was there
  // before.
  for (int row = 1; row <= size_.rows; ++row) {
    std::vector<ConsoleCell> cells(static_cast<std::size_t>(width));
    if (row <= static_cast<int>(lines.size())) {
      const std::string& line = lines[static_cast<std::size_t>(row - 1)];
      for (std::size_t i = 0; i < line.size() && i < cells.size(); ++i) {
        cells[i].character = static_cast<char16_t>(static_cast<unsigned char>(line[i]));
      }
    }
    if (!cells.empty()) surface.WriteCells(row, 1, cells);
  }
  // Hidden, on the notice's last line, clamped to row 1 at least even when the size has no rows.
  cursor_ = {std::clamp(static_cast<int>(lines.size()), 1, std::max(size_.rows, 1)), 1, false, 25};
  surface.PlaceCursor(cursor_);
  shownCursor_ = cursor_;
  shown_ = Shown::kNotice;
  revision_.reset();
}

}  // namespace glowpad
