// SPDX-License-Identifier: MIT
// Draws the console model into the Windows console's cells: a front buffer
// remembers what the window shows, and each frame writes only the changed
// part of each row and the cursor when it changed. The PC's cell attributes
// are the console's own, so colours need no translation. Pure: the console
// window is behind a small surface interface.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/screen.h"
#include "console/terminal/terminal_renderer.h"  // TerminalSize, SizeNoticeLines

namespace glowpad {

struct ConsoleCell {
  char16_t character = u' ';
  std::uint16_t attribute = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};

struct ConsoleCursor {
  int row = 1;
  int column = 1;
  bool visible = false;
  int percent = 25;  // the console's cursor height, 1..100
  bool operator==(const ConsoleCursor&) const = default;
};

// The cursor's shape as a terminal sets it (DECSCUSR), for a console that
// takes escape sequences (Windows Terminal ignores the cursor's height): the
// Linux terminal's blinking underline for overwrite and block for insert,
// each change sent once, and the terminal's own shape back at the end.
class CursorShapeSequences {
 public:
  // What gives a cursor `percent` high its shape; "" when it has it already.
  std::wstring_view For(int percent);
  // What gives the terminal its own shape back; "" when none was set.
  std::wstring_view Reset();

 private:
  std::optional<bool> underline_;  // the shape set, if any
};

// The window, in rows and columns from 1 at its top-left corner.
class ConsoleSurface {
 public:
  virtual ~ConsoleSurface() = default;
  // Shows `cells` in row `row` from column `column` on.
  virtual void WriteCells(int row, int column, std::span<const ConsoleCell> cells) = 0;
  virtual void PlaceCursor(const ConsoleCursor& cursor) = 0;
};

// The console attribute of a PC attribute: the same colour bits. The blink
// bit is dropped: the console would show it as a bright background.
std::uint16_t ConsoleAttribute(std::uint8_t pcAttribute);

// The console's cursor height for the PC's scan lines first..last of an
// 8-line character cell: 25 % for the underline (6..7), 62 % for the block
// of insert mode (3..7).
int CursorPercent(CursorLines lines);

// How a code page 437 code shows: its Unicode character; 0 and 255 are blanks.
char16_t ConsoleCharacter(std::uint8_t code);

class ConsoleRenderer {
 public:
  explicit ConsoleRenderer(TerminalSize size);

  // The window changed size: the next frame draws everything.
  void Resize(TerminalSize size);
  // What the window shows is unknown: the next frame draws everything.
  void Invalidate();
  // Makes the window show `screen`, or the size notice while the window is
  // smaller than the screen.
  void Render(const Screen& screen, ConsoleSurface& surface);

  bool TooSmall() const;
  TerminalSize Size() const { return size_; }
  // Where the cursor was last placed.
  const ConsoleCursor& Cursor() const { return cursor_; }

 private:
  enum class Shown { kUnknown, kScreen, kNotice };

  void RenderScreen(const Screen& screen, ConsoleSurface& surface);
  void RenderNotice(ConsoleSurface& surface);

  TerminalSize size_;
  Shown shown_ = Shown::kUnknown;
  std::array<std::array<ConsoleCell, kScreenColumns>, kScreenRows> front_{};
  std::optional<std::uint64_t> revision_;
  std::optional<ConsoleCursor> shownCursor_;
  ConsoleCursor cursor_{};
};

}  // namespace glowpad
