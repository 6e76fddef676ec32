// SPDX-License-Identifier: MIT
#include "console/terminal/terminal_renderer.h"

#include <algorithm>
#include <sstream>

#include "base/cp437.h"

namespace glowpad {

namespace {

constexpr char kResetAttributes[] = "\x1b[0m";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kHomeAndErase[] = "\x1b[H\x1b[2J";

// The cursor shapes of one kind of terminal, and its own default shape.
struct CursorShapes {
  const char* underline;
  const char* block;
  const char* standard;
};
// DECSCUSR, blinking as the PC's hardware cursor blinks.
constexpr CursorShapes kDecscusrShapes{"\x1b[3 q", "\x1b[1 q", "\x1b[0 q"};
// The Linux console has no DECSCUSR; it has its own sequence.
constexpr CursorShapes kLinuxShapes{"\x1b[?2c", "\x1b[?6c", "\x1b[?0c"};

const CursorShapes& ShapesFor(const TerminalTraits& traits) {
  return traits.linuxConsole ? kLinuxShapes : kDecscusrShapes;
}

// A terminal mode the renderer changes: what sets it when the terminal is
// cleared (empty when the frames set it) and what undoes it.
struct TerminalMode {
  const char* set;
  const char* undo;
};

// Set in this order when the terminal is cleared, undone in the reverse order.
std::array<TerminalMode, 3> TerminalModes(const TerminalTraits& traits) {
  return {{
      // Autowrap off, so the bottom-right cell can be written without scrolling.
      {"\x1b[?7l", "\x1b[?7h"},
      // The cursor's shape, sent with the frames; the terminal's own at the end.
      {"", ShapesFor(traits).standard},
      {kHideCursor, kShowCursor},
  }};
}

std::string ModeSetSequence(const TerminalTraits& traits) {
  std::string sequence = kResetAttributes;
  for (const TerminalMode& mode : TerminalModes(traits)) sequence += mode.set;
  return sequence;
}

// PC colour numbers have blue in bit 0 and red in bit 2; ANSI the other way round.
int AnsiColour(int pcColour) { return (pcColour & 2) | ((pcColour & 1) << 2) | ((pcColour & 4) >> 2); }

// "ESC [ n final", with the count left out when it is 1.
std::string Csi(int count, char final) {
  std::string sequence = "\x1b[";
  if (count != 1) sequence += std::to_string(count);
  sequence += final;
  return sequence;
}

std::string CursorPosition(int row, int column) {
  if (row == 1 && column == 1) return "\x1b[H";
  std::string sequence = "\x1b[" + std::to_string(row);
  if (column != 1) sequence += ";" + std::to_string(column);
  return sequence + "H";
}

// Line feed moves straight down: output processing is off, so no carriage return.
std::string VerticalMove(int from, int to) {
  if (to == from) return "";
  if (to == from + 1) return "\n";
  return to > from ? Csi(to - from, 'B') : Csi(from - to, 'A');
}

void WrapParagraph(const std::string& text, int width, std::vector<std::string>& lines) {
  std::istringstream words(text);
  std::string word;
  std::string line;
  while (words >> word) {
    while (static_cast<int>(word.size()) > width) {  // a word wider than the terminal
      if (!line.empty()) lines.push_back(line);
      line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (word.empty()) continue;
    if (line.empty()) {
      line = word;
    } else if (static_cast<int>(line.size() + 1 + word.size()) <= width) {
      line += ' ' + word;
    } else {
      lines.push_back(line);
      line = word;
    }
  }
  if (!line.empty()) lines.push_back(line);
}

}  // namespace

void AppendGlyph(std::string& out, std::uint8_t code, bool utf8) {
  if (code == 0 || code == 255) {
    out += ' ';
  } else if (code >= 32 && code < 127) {
    out += static_cast<char>(code);
  } else if (!utf8) {
    out += '?';
  } else {
    AppendUtf8(out, Cp437ToUnicode(code));
  }
}

std::vector<std::string> SizeNoticeLines(TerminalSize size) {
  const int width = std::max(size.columns, 1);
  std::vector<std::string> lines;
  WrapParagraph("Glowpad needs a terminal of at least " + std::to_string(kScreenColumns) + " x " +
                    std::to_string(kScreenRows) + " characters; this one is " + std::to_string(size.columns) + " x " +
                    std::to_string(size.rows) + ".",
                width, lines);
  WrapParagraph("Enlarge the window, or press Esc and then Y to quit.", width, lines);
  return lines;
}

std::string ModeResetSequence(const TerminalTraits& traits) {
  std::string sequence = kResetAttributes;
  const std::array<TerminalMode, 3> modes = TerminalModes(traits);
  for (auto mode = modes.rbegin(); mode != modes.rend(); ++mode) sequence += mode->undo;
  return sequence;
}

TerminalRenderer::TerminalRenderer(TerminalTraits traits, TerminalSize size) : traits_(traits), size_(size) {}

bool TerminalRenderer::TooSmall() const { return size_.rows < kScreenRows || size_.columns < kScreenColumns; }

void TerminalRenderer::Resize(TerminalSize size) {
  size_ = size;
  shown_ = Shown::kUnknown;
  cursorRow_.reset();
}

void TerminalRenderer::Invalidate() {
  shown_ = Shown::kUnknown;
  cursorRow_.reset();
  cursorShown_.reset();
  underlineShape_.reset();
  revision_.reset();
}

void TerminalRenderer::AppendClear(std::string& out) {
  out += ModeSetSequence(traits_);
  out += kHomeAndErase;
  pen_ = Pen{};
  cursorRow_ = 1;
  cursorColumn_ = 1;
  cursorShown_ = false;
  shown_ = Shown::kCleared;
}

void TerminalRenderer::Render(const Screen& screen, std::string& out) {
  if (TooSmall()) {
    RenderNotice(out);
  } else {
    RenderScreen(screen, out);
  }
}

void TerminalRenderer::RenderScreen(const Screen& screen, std::string& out) {
  const CursorState cursor{std::clamp(screen.CursorRow(), 1, kScreenRows),
                           std::clamp(screen.CursorDisplayColumn(), 1, kScreenColumns), screen.CursorVisible(),
                           screen.CursorShape()};
  if (shown_ == Shown::kScreen && revision_ == screen.Revision() && cursor == cursor_) return;
  if (shown_ != Shown::kScreen && shown_ != Shown::kCleared) AppendClear(out);

  const bool full = shown_ == Shown::kCleared;
  // On a full draw the cell under the cursor goes last, so the pen is left in
  // the colours that typing at the cursor needs next.
  const bool cursorCellLast = full && cursor.visible;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (cursorCellLast && row == cursor.row && column == cursor.column) continue;
      const Cell& cell = screen.At(row, column);
      if (full || cell != front_[row - 1][column - 1]) DrawCell(row, column, cell, out);
    }
  }
  if (cursorCellLast) DrawCell(cursor.row, cursor.column, screen.At(cursor.row, cursor.column), out);

  shown_ = Shown::kScreen;
  revision_ = screen.Revision();
  cursor_ = cursor;
  PlaceCursor(cursor, out);
}

void TerminalRenderer::RenderNotice(std::string& out) {
  if (shown_ == Shown::kNotice) return;
  AppendClear(out);
  const std::vector<std::string> lines = SizeNoticeLines(size_);
  const int count = std::min(static_cast<int>(lines.size()), std::max(size_.rows, 0));
  for (int index = 0; index < count; ++index) {
    MoveTo(index + 1, 1, out);
    out += lines[index];
    cursorRow_.reset();  // the line may have ended in the last column
  }
  noticeLines_ = count;
  shown_ = Shown::kNotice;
}

void TerminalRenderer::AppendRestore(std::string& out) {
  if (shown_ == Shown::kScreen) {
    MoveTo(cursor_.row, cursor_.column, out);
  } else if (shown_ == Shown::kNotice) {
    MoveTo(std::max(noticeLines_, 1), 1, out);
  }
  out += ModeResetSequence(traits_);
  out += "\r\n";
  Invalidate();
}

TerminalRenderer::Pen TerminalRenderer::PenFor(std::uint8_t attribute) const {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  Pen pen;
  pen.blink = (attribute & 0x80) != 0;
  const bool bright = (foreground & 8) != 0;
  if (traits_.monochrome) {
    pen.reverse = background != 0;
    pen.bold = bright;
    return pen;
  }
  pen.background = 40 + AnsiColour(background);
  if (traits_.linuxConsole) {
    // The Linux console has eight foreground colours; bold brightens them.
    pen.foreground = 30 + AnsiColour(foreground & 7);
    pen.bold = bright;
  } else {
    pen.foreground = (bright ? 90 : 30) + AnsiColour(foreground & 7);
  }
  return pen;
}

void TerminalRenderer::SetPen(std::uint8_t attribute, std::string& out) {
  const Pen wanted = PenFor(attribute);
  if (wanted == pen_) return;
  std::string parameters;
  auto add = [&parameters](int parameter) {
    if (!parameters.empty()) parameters += ';';
    parameters += std::to_string(parameter);
  };
  if (traits_.monochrome) {
    // Terminals of this kind (a VT100) know only SGR 0, 1, 5 and 7: each
    // change starts from no attributes.
    add(0);
    if (wanted.bold) add(1);
    if (wanted.blink) add(5);
    if (wanted.reverse) add(7);
  } else {
    if (wanted.bold != pen_.bold) add(wanted.bold ? 1 : 22);
    if (wanted.blink != pen_.blink) add(wanted.blink ? 5 : 25);
    if (wanted.foreground != pen_.foreground) add(wanted.foreground);
    if (wanted.background != pen_.background) add(wanted.background);
  }
  out += "\x1b[" + parameters + "m";
  pen_ = wanted;
}

void TerminalRenderer::DrawCell(int row, int column, const Cell& cell, std::string& out) {
  MoveTo(row, column, out);
  SetPen(cell.attribute, out);
  AppendGlyph(out, cell.code, traits_.utf8);
  front_[row - 1][column - 1] = cell;
  // With autowrap off the cursor stays in the last column, but terminals
  // disagree on the details: position it afresh next time.
  if (column == kScreenColumns) {
    cursorRow_.reset();
  } else {
    cursorColumn_ = column + 1;
  }
}

void TerminalRenderer::MoveTo(int row, int column, std::string& out) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  std::string best = CursorPosition(row, column);
  if (cursorRow_) {
    const std::string relative = VerticalMove(*cursorRow_, row) + HorizontalMove(row, cursorColumn_, column);
    if (relative.size() < best.size()) best = relative;
  }
  out += best;
  cursorRow_ = row;
  cursorColumn_ = column;
}

std::string TerminalRenderer::HorizontalMove(int row, int from, int to) const {
  if (to == from) return "";
  if (to > from) return RightMove(row, from, to);
  std::string best = to == from - 1 ? std::string("\b") : Csi(from - to, 'D');
  const std::string viaReturn = "\r" + (to > 1 ? RightMove(row, 1, to) : std::string());
  return viaReturn.size() < best.size() ? viaReturn : best;
}

std::string TerminalRenderer::RightMove(int row, int from, int to) const {
  std::string escape = Csi(to - from, 'C');
  if (shown_ != Shown::kScreen) return escape;
  // Writing the characters already shown is cheaper over a short distance,
  // if they need no change of colours.
  std::string rewrite;
  for (int column = from; column < to; ++column) {
    const Cell& cell = front_[row - 1][column - 1];
    if (PenFor(cell.attribute) != pen_) return escape;
    AppendGlyph(rewrite, cell.code, traits_.utf8);
    if (rewrite.size() >= escape.size()) return escape;
  }
  return rewrite;
}

void TerminalRenderer::PlaceCursor(const CursorState& cursor, std::string& out) {
  const bool underline = cursor.lines.last - cursor.lines.first < 2;
  if (underlineShape_ != underline) {
    const CursorShapes& shapes = ShapesFor(traits_);
    out += underline ? shapes.underline : shapes.block;
    underlineShape_ = underline;
  }
  if (cursor.visible) {
    MoveTo(cursor.row, cursor.column, out);
    if (cursorShown_ != true) out += kShowCursor;
    cursorShown_ = true;
  } else if (cursorShown_ != false) {
    out += kHideCursor;
    cursorShown_ = false;
  }
}

}  // namespace glowpad
