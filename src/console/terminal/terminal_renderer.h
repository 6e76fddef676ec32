// SPDX-License-Identifier: MIT
// Turns the console model into terminal bytes: a front buffer remembers what
// the terminal shows, and each frame sends only the cells, colours and cursor
// changes since the last one. Pure: no file descriptors, no clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"

namespace glowpad {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
  bool operator==(const TerminalSize&) const = default;
};

struct TerminalTraits {
  bool utf8 = true;           // the locale's character set is UTF-8
  bool linuxConsole = false;  // TERM=linux: bold for bright colours, its own cursor shapes
  // Fewer than 8 colours: the PC's monochrome display. No colour sequences;
  // cells on a light background in reverse video, bright text in bold.
  bool monochrome = false;
};

// Appends how one code page 437 character is drawn: its Unicode character in
// UTF-8, or "?" for what an ASCII terminal cannot show; 0 and 255 are blanks.
void AppendGlyph(std::string& out, std::uint8_t code, bool utf8);

// The lines shown instead of the screen while the terminal is too small,
// wrapped to its width.
std::vector<std::string> SizeNoticeLines(TerminalSize size);

// Undoes every mode the renderer sets: colours, cursor visibility and shape,
// autowrap. No cursor motion, so it is also fit for the crash handler.
std::string ModeResetSequence(const TerminalTraits& traits);

class TerminalRenderer {
 public:
  TerminalRenderer(TerminalTraits traits, TerminalSize size);

  // The terminal changed size: the next frame clears it and draws everything.
  void Resize(TerminalSize size);
  // What the terminal shows is unknown (after a stop): clear and draw everything.
  void Invalidate();
  // Clears the whole terminal now; the next frame draws every cell.
  void AppendClear(std::string& out);
  // Appends the bytes that make the terminal show `screen`, or the size notice
  // while the terminal is smaller than the screen. Follows one Screen object.
  void Render(const Screen& screen, std::string& out);
  // Appends the hand-back: the cursor where the program's cursor stood, every
  // mode reset, then a fresh line. Afterwards the terminal counts as unknown.
  void AppendRestore(std::string& out);

  bool TooSmall() const;
  TerminalSize Size() const { return size_; }

 private:
  enum class Shown { kUnknown, kCleared, kScreen, kNotice };

  // The terminal's current SGR state; -1 is the default colour.
  struct Pen {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const Pen&) const = default;
  };

  struct CursorState {
    int row = 1;
    int column = 1;
    bool visible = false;
    CursorLines lines{};
    bool operator==(const CursorState&) const = default;
  };

  Pen PenFor(std::uint8_t attribute) const;
  void SetPen(std::uint8_t attribute, std::string& out);
  void DrawCell(int row, int column, const Cell& cell, std::string& out);
  void MoveTo(int row, int column, std::string& out);
  std::string HorizontalMove(int row, int from, int to) const;
  std::string RightMove(int row, int from, int to) const;
  void PlaceCursor(const CursorState& cursor, std::string& out);
  void RenderNotice(std::string& out);
  void RenderScreen(const Screen& screen, std::string& out);

  TerminalTraits traits_;
  TerminalSize size_;
  Shown shown_ = Shown::kUnknown;
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> front_{};
  Pen pen_{};
  // Where the terminal's cursor is; nullopt after anything that leaves it uncertain.
  std::optional<int> cursorRow_;
  int cursorColumn_ = 1;
  std::optional<bool> cursorShown_;
  std::optional<bool> underlineShape_;
  std::optional<std::uint64_t> revision_;
  CursorState cursor_{};
  int noticeLines_ = 0;
};

}  // namespace glowpad
