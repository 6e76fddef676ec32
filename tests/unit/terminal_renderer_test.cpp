// SPDX-License-Identifier: MIT
// The frame-to-bytes renderer: what each change of the model sends to the
// terminal, byte for byte, with no terminal involved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"
#include "console/terminal/terminal_renderer.h"

namespace glowpad {
namespace {

// Draws on a Screen, passes it to a TerminalRenderer and compares the escape sequences and
// characters that come out. The renderer remembers what the terminal shows, its colours and its
// cursor, so the order of calls matters: a first frame clears and draws everything, and later ones
// send the differences. Most tests therefore render once, change the screen and look at the second
// output; FieldFixture prepares that first step. Invalidate, Resize and AppendRestore make the
// renderer forget the contents, so a full redraw follows. Below 80 x 25 a notice takes the place
// of the screen.
constexpr TerminalSize kFit{25, 80};
// The first flag chooses UTF-8 over plain ASCII, the second the Linux console's own cursor and
// bold sequences, the third a terminal without colours. A flag left out is false.
constexpr TerminalTraits kXterm{true, false};
constexpr TerminalTraits kLinux{true, true};
constexpr TerminalTraits kMonochrome{true, false, true};
// In order: reset colours, automatic wrapping off, cursor hidden, cursor home, erase. With
// wrapping off, a character in the bottom right cell does not scroll the screen.
const std::string kClear = "\x1b[0m\x1b[?7l\x1b[?25l\x1b[H\x1b[2J";

// The parameters of every SGR sequence in `bytes`, in order.
std::vector<std::string> SgrParameters(const std::string& bytes) {
  std::vector<std::string> found;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    // Private sequences such as ESC [ ? 25 l stop at the '?', and cursor motions end in another
    // letter, so neither is collected. The check for npos covers a sequence cut off by the end of
    // the string.
    const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && bytes[end] == 'm') found.push_back(bytes.substr(at + 2, end - at - 2));
  }
  return found;
}

// Calling this also changes the renderer: what it returns now counts as shown and is not sent
// again.
std::string Render(TerminalRenderer& renderer, const Screen& screen) {
  std::string out;
  renderer.Render(screen, out);
  return out;
}

// The message prompt's situation: a black-on-grey field at row 12, columns
// 28..47, holding "abcdefghijklmnopqrst", the visible underline cursor on it.
struct FieldFixture {
  explicit FieldFixture(int cursorColumn, TerminalTraits traits = kXterm) : renderer(traits, kFit) {
    // Black on grey for the field alone. The pen goes back to 7 on 0 afterwards, so a test that
    // types into the field has to set 0 on 7 again.
    screen.SetColors(0, 7);
    screen.MoveCursor(12, 28);
    screen.WriteText("abcdefghijklmnopqrst");
    screen.SetColors(7, 0);
    screen.MoveCursor(12, cursorColumn);
    screen.ShowCursor(1);
    // The frame ends with the cell under the cursor, which leaves the terminal in the field's
    // colours and at the cursor's place. That is why a typed character can be expected as one
    // single byte.
    first = Render(renderer, screen);
  }
  std::string Next() { return Render(renderer, screen); }

  Screen screen;
  TerminalRenderer renderer;
  std::string first;
};

TEST(TerminalRendererTyping, EachChangeSendsOnlyWhatChanged) {
  struct Case {
    const char* what;
    int startColumn;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*edit)(Screen&);
    std::string expected;
  };
  // The insert writes 19 characters from column 29 to 47, which leaves the terminal's cursor at
  // column 48. The way back to column 30 is 18 columns, hence ESC [ 18 D.
  const Case cases[] = {
      {"overwrite mid-field: the character alone", 30,
       [](Screen& s) {
         s.SetColors(0, 7);
         s.WriteText("X");
       },
       "X"},
      {"two characters in a row", 30,
       [](Screen& s) {
         s.SetColors(0, 7);
         s.WriteText("XY");
       },
       "XY"},
      {"insert: the shifted tail, then back to the cursor", 29,
       [](Screen& s) {
         s.SetColors(0, 7);
         s.WriteText("Xbcdefghijklmnopqrs");
         s.MoveCursor(12, 30);
       },
       "Xbcdefghijklmnopqrs\x1b[18D"},
      {"nothing changed: nothing sent", 30, [](Screen& s) { s.MoveCursor(12, 30); }, ""},
  };
  for (const Case& c : cases) {
    // A new fixture for each row, so no row starts from the frame that another left behind.
    FieldFixture fixture(c.startColumn);
    c.edit(fixture.screen);
    EXPECT_EQ(fixture.Next(), c.expected) << c.what;
  }
}

TEST(TerminalRendererTyping, TypingAtTheStartCostsOneBytePerCharacter) {
  FieldFixture fixture(28);
  fixture.screen.SetColors(0, 7);
  // Rendering after every key is the point: the terminal's cursor already stands on the next cell,
  // so neither motion nor colours are repeated. Each letter differs from the one it replaces.
  for (char c : std::string("hello world")) {
    fixture.screen.WriteText(std::string(1, c));
    EXPECT_EQ(fixture.Next(), std::string(1, c));
  }
}

// Candidates are weighed by their length in bytes. Three columns to the right cost 3 bytes as
// "cde" and 4 as ESC [ 3 C; at four columns both cost 4 and the sequence wins. Column 2 is reached
// by a carriage return and ESC [ C, 4 bytes, where ESC [ 28 D would take 5. A line feed counts as
// straight down in the same column, so the terminal line must not add a carriage return to it.
TEST(TerminalRendererCursor, ChoosesTheCheapestMotion) {
  struct Case {
    int row;
    int column;
    std::string expected;
  };
  // From row 12, column 30 ('c'), with the field's colours set.
  const Case cases[] = {
      {12, 30, ""},          {12, 29, "\b"},     {12, 31, "c"},        // rewriting the shown character beats ESC [ C
      {12, 33, "cde"},                                                 // still shorter than ESC [ 3 C
      {12, 34, "\x1b[4C"},                                             // as long: the sequence
      {12, 20, "\x1b[10D"},  {12, 1, "\r"},      {12, 2, "\r\x1b[C"},  // column 1 is grey on black: no rewrite
      {13, 30, "\n"},        {11, 30, "\x1b[A"}, {13, 1, "\n\r"},     {14, 30, "\x1b[2B"},
      {20, 5, "\x1b[20;5H"}, {1, 1, "\x1b[H"},   {3, 30, "\x1b[9A"},
  };
  for (const Case& c : cases) {
    FieldFixture fixture(30);
    fixture.screen.MoveCursor(c.row, c.column);
    EXPECT_EQ(fixture.Next(), c.expected) << c.row << "," << c.column;
  }
}

TEST(TerminalRendererCursor, RightPastTheFieldUsesTheSequence) {
  // Columns 46 and 47 are the field's last two cells. The cells after them have other colours, so
  // passing over them by rewriting would need a colour change as well.
  FieldFixture fixture(46);
  fixture.screen.MoveCursor(12, 50);  // crosses grey-on-black column 48
  EXPECT_EQ(fixture.Next(), "\x1b[4C");
  // The field's colours are still set, so grey-on-black column 50 cannot be rewritten.
  fixture.screen.MoveCursor(12, 51);
  EXPECT_EQ(fixture.Next(), "\x1b[C");
}

TEST(TerminalRendererCursor, ShapeFollowsTheCursorLines) {
  struct Case {
    TerminalTraits traits;
    int first;
    int last;
    std::string expected;  // from the underline of the first frame
  };
  // Two lines make an underline wherever they stand, 6..7 as well as 11..12, and equal the shape
  // already set, so nothing is sent. The taller ranges become a block: ESC [ 1 q for xterm, ESC [
  // ? 6 c for the Linux console.
  const Case cases[] = {
      {kXterm, 6, 7, ""},          {kXterm, 11, 12, ""}, {kXterm, 3, 7, "\x1b[1 q"}, {kXterm, 6, 12, "\x1b[1 q"},
      {kXterm, 0, 31, "\x1b[1 q"}, {kLinux, 6, 7, ""},   {kLinux, 3, 7, "\x1b[?6c"},
  };
  for (const Case& c : cases) {
    FieldFixture fixture(30, c.traits);
    fixture.screen.SetCursorLines(c.first, c.last);
    EXPECT_EQ(fixture.Next(), c.expected) << c.first << ".." << c.last;
  }
}

TEST(TerminalRendererCursor, FirstFrameSetsShapeAndShowsTheCursorAtItsPlace) {
  FieldFixture xterm(30);
  // The last 12 bytes are 5 for the shape, 1 for the backspace and 6 for showing the cursor. The
  // backspace is needed because drawing the cell under the cursor moved the terminal's cursor one
  // past it.
  EXPECT_EQ(xterm.first.substr(xterm.first.size() - 12), "\x1b[3 q\b\x1b[?25h");
  FieldFixture linuxConsole(30, kLinux);
  EXPECT_EQ(linuxConsole.first.substr(linuxConsole.first.size() - 12), "\x1b[?2c\b\x1b[?25h");
}

TEST(TerminalRendererCursor, VisibilityChangesAloneSendOneSequence) {
  FieldFixture fixture(30);
  fixture.screen.ShowCursor(0);
  EXPECT_EQ(fixture.Next(), "\x1b[?25l");
  fixture.screen.MoveCursor(25, 1);  // hidden: no need to move the terminal's cursor
  EXPECT_EQ(fixture.Next(), "");
  // The move skipped while the cursor was hidden is made up for here, and it must come before the
  // cursor is shown, or the cursor would flash at its old place.
  fixture.screen.ShowCursor(1);
  EXPECT_EQ(fixture.Next(), "\x1b[25H\x1b[?25h");
  // A new shape is sent even in the frame that hides the cursor.
  fixture.screen.SetCursorLines(3, 7);
  fixture.screen.ShowCursor(0);
  EXPECT_EQ(fixture.Next(), "\x1b[1 q\x1b[?25l");
}

TEST(TerminalRendererColours, FirstFrameSetsColoursExplicitlyOnce) {
  struct Case {
    TerminalTraits traits;
    int foreground;
    int background;
    const char* expected;
  };
  // PC colours have blue in bit 0 and red in bit 2, ANSI colours the other way round, so these two
  // bits are swapped. Foreground 30 is 16 + 8 + 6: blinking gives 5, and bright with 6 turned into
  // 3 gives 93.
  const Case cases[] = {
      {kXterm, 7, 0, "37;40"},                               // never the terminal's default colours
      {kXterm, 0, 7, "30;47"},    {kXterm, 1, 0, "34;40"},   // PC blue is ANSI 4
      {kXterm, 4, 1, "31;44"},                               // PC red is ANSI 1
      {kXterm, 3, 6, "36;43"},                               // cyan and brown trade places
      {kXterm, 2, 5, "32;45"},    {kXterm, 14, 0, "93;40"},  // bright: 90..97
      {kXterm, 9, 0, "94;40"},    {kXterm, 15, 7, "97;47"},
      {kXterm, 8, 0, "90;40"},    {kXterm, 7, 9, "37;44"},     // background 8..15 is taken mod 8
      {kXterm, 23, 0, "5;37;40"},                              // 16..31 blink
      {kXterm, 30, 4, "5;93;41"}, {kLinux, 14, 0, "1;33;40"},  // the Linux console brightens with bold
      {kLinux, 7, 0, "37;40"},    {kLinux, 31, 1, "1;5;37;44"},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.SetColors(c.foreground, c.background);
    // The whole screen takes the colour pair, so one colour sequence serves for the entire frame.
    screen.ClearRegion();
    TerminalRenderer renderer(c.traits, kFit);
    const std::string out = Render(renderer, screen);
    // The leading "0" is the reset inside the clear sequence. Exactly one more entry means that
    // the colours are not repeated from row to row.
    EXPECT_EQ(SgrParameters(out), (std::vector<std::string>{"0", c.expected})) << c.foreground << "/" << c.background;
  }
}

TEST(TerminalRendererColours, ChangesSendOnlyTheDifferingParts) {
  struct Case {
    TerminalTraits traits;
    int fromForeground, fromBackground, toForeground, toBackground;
    const char* expected;
  };
  // Attributes are switched off one by one: 25 ends blinking and 22 ends bold. Only the monochrome
  // terminal starts again from 0, so its attributes that stay on have to be repeated, as in
  // "0;1;5;7".
  const Case cases[] = {
      {kXterm, 7, 0, 0, 7, "30;47"},
      {kXterm, 7, 0, 15, 0, "97"},
      {kXterm, 7, 0, 7, 1, "44"},
      {kXterm, 23, 0, 7, 0, "25"},
      {kXterm, 7, 0, 23, 0, "5"},
      {kLinux, 15, 0, 7, 0, "22"},
      {kLinux, 7, 0, 9, 0, "1;34"},
      // No colours: a light background is reverse video, bright is bold, and
      // every change starts from SGR 0, as a VT100 needs.
      {kMonochrome, 7, 0, 0, 7, "0;7"},
      {kMonochrome, 0, 7, 7, 0, "0"},
      {kMonochrome, 7, 0, 15, 0, "0;1"},
      {kMonochrome, 7, 0, 23, 0, "0;5"},
      {kMonochrome, 15, 0, 31, 7, "0;1;5;7"},
      {kMonochrome, 7, 0, 0, 1, "0;7"},  // any background but black
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.SetColors(c.fromForeground, c.fromBackground);
    screen.ClearRegion();
    TerminalRenderer renderer(c.traits, kFit);
    // The output is dropped; the call puts the terminal into the starting colours.
    Render(renderer, screen);
    screen.SetColors(c.toForeground, c.toBackground);
    screen.MoveCursor(5, 10);
    screen.WriteText("XY");
    // Motion, colours, characters, in this order. A new Screen does not show its cursor, so
    // nothing follows the last character.
    EXPECT_EQ(Render(renderer, screen), std::string("\x1b[5;10H\x1b[") + c.expected + "mXY") << c.expected;
  }
}

TEST(TerminalRendererColours, MonochromeFieldIsReverseVideoWithoutColours) {
  FieldFixture fixture(30, kMonochrome);
  // The clear, the field, the grey-on-black rest of row 12, and the cell
  // under the cursor drawn last.
  EXPECT_EQ(SgrParameters(fixture.first), (std::vector<std::string>{"0", "0;7", "0", "0;7"}));
  // The first frame left reverse video on and the cursor in this cell, so the X needs no sequence.
  fixture.screen.MoveCursor(12, 30);
  fixture.screen.SetColors(0, 7);
  fixture.screen.WriteText("X");
  EXPECT_EQ(fixture.Next(), "X");
}

TEST(TerminalRendererColours, RunsOfOneColourShareOneSequence) {
  Screen screen;
  TerminalRenderer renderer(kXterm, kFit);
  Render(renderer, screen);
  screen.MoveCursor(3, 1);
  screen.SetColors(0, 7);
  screen.WriteText("ab");
  screen.SetColors(7, 0);
  screen.WriteText("c");
  screen.SetColors(0, 7);
  screen.WriteText("d");
  // The three colour changes need both parts. For column 1 the position leaves the column out.
  EXPECT_EQ(Render(renderer, screen), "\x1b[3H\x1b[30;47mab\x1b[37;40mc\x1b[30;47md");
}

TEST(TerminalRendererFrames, UnchangedFrameSendsNothing) {
  FieldFixture fixture(30);
  // A visible cursor that has not moved sends nothing either.
  EXPECT_EQ(fixture.Next(), "");
  EXPECT_EQ(fixture.Next(), "");
}

TEST(TerminalRendererFrames, FullFrameClearsAndDrawsEveryCellBottomRightIncluded) {
  Screen screen;
  screen.MoveCursor(25, 1);
  screen.WriteText(std::string(79, '-') + "Z");
  TerminalRenderer renderer(kXterm, kFit);
  const std::string out = Render(renderer, screen);
  // The clear leaves the cursor at the top left, so row 1 needs no motion. Blank cells are written
  // as well, which gives them explicit colours.
  std::string expected = kClear + "\x1b[37;40m" + std::string(80, ' ');
  for (int row = 2; row <= 24; ++row) expected += "\x1b[" + std::to_string(row) + "H" + std::string(80, ' ');
  // The cursor's shape is sent although the cursor stays hidden.
  expected += "\x1b[25H" + std::string(79, '-') + "Z" + "\x1b[3 q";
  EXPECT_EQ(out, expected);
}

TEST(TerminalRendererFrames, PositionIsUnknownAfterTheLastColumn) {
  Screen screen;
  TerminalRenderer renderer(kXterm, kFit);
  Render(renderer, screen);
  screen.MoveCursor(5, 80);
  // Where a terminal's cursor stands after writing the last column is not reliable, so the
  // renderer treats its position as unknown from here on.
  screen.WriteText("A");
  screen.MoveCursor(6, 1);
  screen.WriteText("B");
  // After column 80 the next cell is positioned absolutely, not with "\r\n".
  EXPECT_EQ(Render(renderer, screen), "\x1b[5;80HA\x1b[6HB");
}

TEST(TerminalRendererFrames, InvalidateRedrawsEverythingAsAtTheStart) {
  FieldFixture fixture(30);
  fixture.renderer.Invalidate();
  // Colours and cursor shape are forgotten along with the contents, so the output equals the first
  // frame byte for byte.
  EXPECT_EQ(fixture.Next(), fixture.first);
  // A resize redraws too, without repeating the unchanged cursor shape.
  fixture.renderer.Resize(TerminalSize{40, 120});
  const std::string resized = fixture.Next();
  EXPECT_EQ(resized.rfind(kClear, 0), 0u);
  EXPECT_EQ(resized.find("\x1b[3 q"), std::string::npos);
  // The five missing bytes are ESC [ 3 q; everything else is as in the first frame, since the
  // extra rows and columns are not drawn on.
  EXPECT_EQ(resized.size(), fixture.first.size() - 5);
}

TEST(TerminalRendererFrames, ClearBeforeTheFirstFrameIsNotRepeated) {
  Screen screen;
  TerminalRenderer renderer(kXterm, kFit);
  std::string out;
  // The renderer notes that the terminal has been cleared, although the caller writes out these
  // bytes itself.
  renderer.AppendClear(out);
  EXPECT_EQ(out, kClear);
  EXPECT_EQ(Render(renderer, screen).find(kClear), std::string::npos);
}

TEST(TerminalRendererGlyphs, Cp437CodesBecomeUnicodeOrQuestionMarks) {
  struct Case {
    std::uint8_t code;
    const char* utf8;
    const char* ascii;
  };
  // Codes 0 and 255 are blanks in either character set. In ASCII, what lies outside 32..126
  // becomes '?', and that includes 127, which has a glyph in code page 437.
  const Case cases[] = {
      {'A', "A", "A"},      {' ', " ", " "},      {'~', "~", "~"},      {0, " ", " "},        {255, " ", " "},
      {1, "\u263A", "?"},   {31, "\u25BC", "?"},  {127, "\u2302", "?"}, {128, "\u00C7", "?"}, {176, "\u2591", "?"},
      {196, "\u2500", "?"}, {219, "\u2588", "?"}, {254, "\u25A0", "?"},
  };
  for (const Case& c : cases) {
    std::string utf8;
    AppendGlyph(utf8, c.code, true);
    // The braces turn the code into an int, so a failure prints its number and not a raw
    // character.
    EXPECT_EQ(utf8, c.utf8) << int{c.code};
    std::string ascii;
    AppendGlyph(ascii, c.code, false);
    EXPECT_EQ(ascii, c.ascii) << int{c.code};
  }
}

TEST(TerminalRendererGlyphs, CellsAreDrawnInTheTerminalsCharacterSet) {
  Screen screen;
  // Two renderers can share one Screen because each keeps its own record of what its terminal
  // shows.
  TerminalRenderer utf8(TerminalTraits{true, false}, kFit);
  TerminalRenderer ascii(TerminalTraits{false, false}, kFit);
  Render(utf8, screen);
  Render(ascii, screen);
  screen.MoveCursor(2, 3);
  // Three cells, although UTF-8 takes three bytes for each of them. Code 01h is drawn as a glyph
  // and never reaches the terminal as a control character.
  screen.WriteText("\xC9\xCD\x01");
  EXPECT_EQ(Render(utf8, screen), "\x1b[2;3H\u2554\u2550\u263A");
  EXPECT_EQ(Render(ascii, screen), "\x1b[2;3H???");
}

TEST(TerminalRendererNotice, WrapsToTheTerminalWidthAndKeepsEveryWord) {
  const std::string full =
      "Glowpad needs a terminal of at least 80 x 25 characters; this one is 60 x 20. "
      "Enlarge the window, or press Esc and then Y to quit.";
  // The narrowest width, 12, still holds the longest word, "characters;", with its 11 letters and
  // sign.
  for (int width : {79, 60, 30, 12}) {
    const std::vector<std::string> lines = SizeNoticeLines(TerminalSize{20, width});
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(static_cast<int>(line.size()), width) << line;
      // Joining the lines with single blanks has to give back the sentence, which shows that no
      // word was lost or split.
      joined += (joined.empty() ? "" : " ") + line;
    }
    std::string expected = full;
    // The notice names columns before rows, while TerminalSize takes rows first; 7 is the length
    // of "60 x 20".
    expected.replace(expected.find("60 x 20"), 7, std::to_string(width) + " x 20");
    EXPECT_EQ(joined, expected) << width;
  }
  // The width suffices here, but one row is missing, so the notice is still due. The first
  // sentence has 77 characters, and "Enlarge" no longer fits behind it.
  EXPECT_EQ(SizeNoticeLines(TerminalSize{24, 80}),
            (std::vector<std::string>{"Glowpad needs a terminal of at least 80 x 25 characters; this one is 80 x 24.",
                                      "Enlarge the window, or press Esc and then Y to quit."}));
}

TEST(TerminalRendererNotice, ReplacesTheScreenUntilTheTerminalIsLargeEnough) {
  FieldFixture fixture(30);
  fixture.renderer.Resize(TerminalSize{20, 60});
  const std::string notice = fixture.Next();
  const std::vector<std::string> lines = SizeNoticeLines(TerminalSize{20, 60});
  std::string expected = kClear;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    // The first line follows the clear at the top left, so positions start with the second.
    if (index > 0) expected += "\x1b[" + std::to_string(index + 1) + "H";
    expected += lines[index];
  }
  EXPECT_EQ(notice, expected);
  EXPECT_NE(notice.find("60 x 20"), std::string::npos);

  // The program goes on underneath; nothing is drawn until the size fits.
  fixture.screen.SetColors(0, 7);
  // This goes to column 30, over the 'c', and moves the cursor to column 31. The redraw below must
  // show it although this frame sent nothing.
  fixture.screen.WriteText("X");
  EXPECT_EQ(fixture.Next(), "");

  fixture.renderer.Resize(kFit);
  const std::string redraw = fixture.Next();
  EXPECT_EQ(redraw.rfind(kClear, 0), 0u);
  EXPECT_NE(redraw.find("abX"), std::string::npos);
  // The cell under the cursor comes last, leaving the field's colours set.
  const std::string ending = "\x1b[12;31H\x1b[30;47md\b\x1b[?25h";
  EXPECT_EQ(redraw.substr(redraw.size() - ending.size()), ending);
}

TEST(TerminalRendererNotice, ATinyTerminalShowsWhatFits) {
  Screen screen;
  // Wide enough, but one row is too few for the program. The notice has 130 characters here and
  // fits on a single line of 200.
  TerminalRenderer renderer(kXterm, TerminalSize{1, 200});
  EXPECT_EQ(Render(renderer, screen), kClear + SizeNoticeLines(TerminalSize{1, 200}).front());
}

TEST(TerminalRendererRestore, LeavesTheCursorWhereTheProgramsStoodAndResetsModes) {
  // Undoes what the clear and the frames set: colours, hidden cursor, cursor shape and wrapping.
  // The final carriage return and line feed give the shell a fresh line.
  const std::string reset = "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h\r\n";
  {
    FieldFixture fixture(30);
    std::string out;
    fixture.renderer.AppendRestore(out);
    EXPECT_EQ(out, reset);  // the terminal's cursor is already there
  }
  {
    FieldFixture fixture(30);
    fixture.screen.ShowCursor(0);
    fixture.screen.MoveCursor(25, 22);
    // While the cursor is hidden its move is not sent, so the terminal's cursor is still
    // elsewhere. The renderer has to remember the place for the restore.
    fixture.Next();
    std::string out;
    fixture.renderer.AppendRestore(out);
    EXPECT_EQ(out, "\x1b[25;22H" + reset);
  }
  {
    FieldFixture fixture(30, kLinux);
    std::string out;
    fixture.renderer.AppendRestore(out);
    EXPECT_EQ(out, "\x1b[0m\x1b[?25h\x1b[?0c\x1b[?7h\r\n");
  }
  {
    // Under the notice, the prompt goes below its last line.
    FieldFixture fixture(30);
    fixture.renderer.Resize(TerminalSize{20, 60});
    // The notice has to be drawn first; the restore then goes to its last line and not to the
    // program's cursor.
    fixture.Next();
    std::string out;
    fixture.renderer.AppendRestore(out);
    EXPECT_EQ(out, "\x1b[" + std::to_string(SizeNoticeLines({20, 60}).size()) + "H" + reset);
  }
}

TEST(TerminalRendererRestore, AfterRestoreTheNextFrameRedrawsEverything) {
  FieldFixture fixture(30);
  std::string out;
  fixture.renderer.AppendRestore(out);
  // The shell may have written anything after the restore, so nothing remembered can be relied on,
  // not even the cursor's shape.
  EXPECT_EQ(fixture.Next(), fixture.first);
}

}  // namespace
}  // namespace glowpad
