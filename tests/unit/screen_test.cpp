// SPDX-License-Identifier: MIT
// The console model: clearing, the text region, cursor columns and ranges.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "base/failure.h"
#include "console/screen.h"

namespace glowpad {
namespace {

// Exercises a text console of 25 rows by 80 columns whose cells hold a character and a colour
// attribute. Tests write through the cursor and read back with At and RowText. The text region
// limits cursor moves, clearing and line scrolling, with row 25 reachable outside it, while
// teletype output and drawn text go past the region. Rejected arguments raise a Failure, which the
// helpers turn into a number and an address to compare.
void FillRow(Screen& screen, int row, char c) {
  screen.MoveCursor(row, 1);
  screen.WriteText(std::string(80, c));
}

// The failure the call raised; number 0 when it raised none.
Failure CaughtFailure(const std::function<void()>& call) {
  // Catches Failure alone; an exception of another type goes on to the test framework and fails
  // the test.
  try {
    call();
  } catch (const Failure& failure) {
    return failure;
  }
  return {};
}

int FailureOf(const std::function<void()>& call) { return CaughtFailure(call).number; }
FailureAddress AddressOf(const std::function<void()>& call) { return CaughtFailure(call).address; }

TEST(Screen, StartsBlankGreyOnBlackWithHiddenCursorAndRegionOneToTwentyFour) {
  Screen screen;
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', 0x07}));
  EXPECT_FALSE(screen.CursorVisible());
  EXPECT_EQ(screen.RegionTop(), 1);
  EXPECT_EQ(screen.RegionBottom(), 24);
}

TEST(Screen, ClearBlanksRegionAndRowTwentyFiveOnlyAndHomesToRegionTop) {
  Screen screen;
  screen.ResetTextRegion();
  for (int row = 1; row <= 25; ++row) FillRow(screen, row, 'x');
  // Colours 0 on 7 give attribute 0x70, so the check below tells cells blanked in the current
  // colours from ones blanked in the default 0x07.
  screen.SetColors(0, 7);
  screen.SetTextRegion(14, 24);
  screen.ClearRegion();
  EXPECT_EQ(screen.RowText(13), std::string(80, 'x'));
  for (int row = 14; row <= 25; ++row) {
    EXPECT_EQ(screen.RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(screen.At(row, 40).attribute, 0x70) << row;
  }
  EXPECT_EQ(screen.CursorRow(), 14);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(Screen, MovesIntoRegionAndRowTwentyFiveOnly) {
  Screen screen;
  screen.SetTextRegion(14, 24);
  EXPECT_EQ(FailureOf([&] { screen.MoveCursor(25, 1); }), 0);
  EXPECT_EQ(FailureOf([&] { screen.MoveCursor(14, 80); }), 0);
  EXPECT_EQ(FailureOf([&] { screen.MoveCursor(13, 1); }), kIllegalFunctionCall);
  // With no row given, the column alone is what gets rejected.
  EXPECT_EQ(FailureOf([&] { screen.MoveCursor(std::nullopt, 81); }), kIllegalFunctionCall);
  EXPECT_EQ(FailureOf([&] { screen.MoveCursor(std::nullopt, 0); }), kIllegalFunctionCall);
  // A failed move leaves the cursor where it was.
  EXPECT_EQ(screen.CursorRow(), 14);
  EXPECT_EQ(screen.CursorColumn(), 80);
}

TEST(Screen, EveryOperationRejectsArgumentsOutOfRange) {
  Screen screen;
  // The address checks below pick entries 0, 3, 5 and 7 by index, so a row added or moved here
  // must keep those in place or change them too.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"region top 0", [&] { screen.SetTextRegion(0, 5); }},
      {"region bottom 26", [&] { screen.SetTextRegion(1, 26); }},
      {"region inverted", [&] { screen.SetTextRegion(10, 9); }},
      {"show 2", [&] { screen.ShowCursor(2); }},
      {"show -1", [&] { screen.ShowCursor(-1); }},
      {"lines 32", [&] { screen.SetCursorLines(0, 32); }},
      {"lines -1", [&] { screen.SetCursorLines(-1, 7); }},
      {"foreground 32", [&] { screen.SetColors(32, 0); }},
      {"background 16", [&] { screen.SetColors(7, 16); }},
      {"negative colour", [&] { screen.SetColors(-1, 0); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(FailureOf(call), kIllegalFunctionCall) << name;
  // Each operation reports its own place.
  EXPECT_EQ(AddressOf(calls[0].second), kSetTextRegionAddress);
  EXPECT_EQ(AddressOf(calls[3].second), kShowCursorAddress);
  EXPECT_EQ(AddressOf(calls[5].second), kSetCursorLinesAddress);
  EXPECT_EQ(AddressOf(calls[7].second), kSetColorsAddress);
  EXPECT_EQ(AddressOf([&] { screen.MoveCursor(std::nullopt, 99); }), kMoveCursorAddress);
  // Values at the edge of what is allowed: a region of one row, a first cursor line after the
  // last, and the highest colours.
  for (const auto& call :
       std::vector<std::function<void()>>{[&] { screen.SetTextRegion(25, 25); }, [&] { screen.SetCursorLines(31, 0); },
                                          [&] { screen.SetColors(31, 15); }, [&] { screen.ShowCursor(1); }})
    EXPECT_EQ(FailureOf(call), 0);
}

TEST(Screen, CursorColumnAfterWritesAndAfterAFilledRow) {
  Screen screen;
  screen.MoveCursor(12, 28);
  screen.WriteText(std::string(20, 'a'));
  EXPECT_EQ(screen.CursorColumn(), 48);

  screen.MoveCursor(5, 71);
  screen.WriteText("0123456789");  // fills columns 71..80
  // After column 80 the wrap is pending: the column reads 1 as if wrapped, while the display
  // column stays 80 and the row stays 5 until another character comes.
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorDisplayColumn(), 80);
  EXPECT_EQ(screen.CursorRow(), 5);
  screen.WriteText("z");  // the next character goes to the next row
  EXPECT_EQ(screen.At(6, 1).code, 'z');
  EXPECT_EQ(screen.CursorColumn(), 2);
}

TEST(Screen, WriteLineOfAFullRowMovesDownOnce) {
  Screen screen;
  screen.MoveCursor(3, 1);
  // The pending wrap and the line end count as one move; taken separately they would leave the
  // cursor on row 5.
  screen.WriteLine(std::string(80, 'q'));
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(Screen, WriteLineAtRegionBottomScrollsOnlyTheRegion) {
  Screen screen;
  screen.ResetTextRegion();
  // Row 1 gets A and row 25 gets Y, so a row's letter tells where it came from. Filling row 25 to
  // its last column does not scroll, because the wrap stays pending.
  for (int row = 1; row <= 25; ++row) FillRow(screen, row, static_cast<char>('A' + row - 1));
  screen.SetTextRegion(14, 24);
  screen.MoveCursor(24, 1);
  screen.WriteLine("new");
  EXPECT_EQ(screen.RowText(13)[0], 'M');
  EXPECT_EQ(screen.RowText(14)[0], 'O');  // row 15 moved up
  // The text was written on row 24 and went up with the scroll, which leaves row 24 blank and the
  // cursor on it.
  EXPECT_EQ(screen.RowText(23).substr(0, 3), "new");
  EXPECT_EQ(screen.RowText(24), std::string(80, ' '));
  EXPECT_EQ(screen.RowText(25)[0], 'Y');
  EXPECT_EQ(screen.CursorRow(), 24);
}

TEST(Screen, AttributesFollowColoursAndBlink) {
  struct Case {
    int foreground, background;
    std::uint8_t attribute;
  };
  // The low four bits are the foreground, the next three the background, and the top bit blink,
  // set by a foreground of 16 or more. So 20 on 0 gives 0x84, and background 9 loses its high bit:
  // 2 on 9 gives 0x12.
  for (const Case& c : {Case{7, 0, 0x07}, Case{0, 7, 0x70}, Case{15, 1, 0x1F}, Case{16 + 4, 0, 0x84},
                        Case{31, 15, 0xFF}, Case{2, 9, 0x12}}) {
    Screen screen;
    screen.SetColors(c.foreground, c.background);
    screen.MoveCursor(1, 1);
    screen.WriteText("x");
    EXPECT_EQ(screen.At(1, 1).attribute, c.attribute) << c.foreground << "/" << c.background;
  }
}

TEST(Screen, TeletypeIgnoresRegionAndColoursAndScrollsTheWholeScreen) {
  Screen screen;
  screen.ResetTextRegion();
  for (int row = 1; row <= 25; ++row) FillRow(screen, row, static_cast<char>('a' + row - 1));
  screen.SetColors(0, 7);
  screen.SetTextRegion(14, 24);
  screen.MoveCursor(24, 5);
  // The first line feed reaches row 25, where AB overwrites the start of the y row. The second
  // scrolls the whole screen, so that row becomes row 24 and CD lands on a blank row 25.
  screen.WriteTeletype("\r\nAB\r\nCD");
  // Past row 25 everything scrolled up, the rows above the region too.
  EXPECT_EQ(screen.At(24, 1).attribute, 0x07);  // keeps the cell's colours, not 0x70
  EXPECT_EQ(screen.RowText(1)[0], 'b');
  EXPECT_EQ(screen.RowText(24).substr(0, 3), "ABy");
  EXPECT_EQ(screen.RowText(25).substr(0, 3), "CD ");
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 3);
}

// A line drawn between the program's writes: the cursor (and a pending wrap
// after a filled row), the colours and the region stay; nothing scrolls.
TEST(Screen, DrawnTextLeavesCursorColoursAndRegionAndStopsAtColumnEighty) {
  Screen screen;
  screen.SetTextRegion(14, 24);
  screen.SetColors(0, 7);
  FillRow(screen, 20, 'x');  // the next character would wrap to row 21
  // Columns 75 to 80 take six characters, so G and H are dropped rather than wrapped. Row 24 is
  // the region's bottom, where a wrap would have scrolled.
  screen.DrawText(24, 75, "ABCDEFGH", 7, 0);
  screen.DrawText(25, 1, "Z", 14, 1);
  EXPECT_EQ(screen.RowText(24), std::string(74, ' ') + "ABCDEF");
  EXPECT_EQ(screen.At(24, 75).attribute, 0x07);
  EXPECT_EQ(screen.At(25, 1).attribute, 0x1E);
  EXPECT_EQ(screen.RowText(23), std::string(80, ' '));
  EXPECT_EQ(screen.CursorRow(), 20);
  EXPECT_EQ(screen.CursorDisplayColumn(), 80);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CurrentAttribute(), 0x70);
  EXPECT_EQ(screen.RegionTop(), 14);
  EXPECT_EQ(screen.RegionBottom(), 24);
  // Landing on row 21 proves that the wrap left pending by FillRow outlived both drawings.
  screen.WriteText("y");
  EXPECT_EQ(screen.RowText(21)[0], 'y');

  // Outside the screen nothing is drawn, and nothing fails.
  const Screen before = screen;
  // Each pair lies just one step past an edge: above, below, left and right.
  for (const auto& [row, column] : {std::pair{0, 1}, {26, 1}, {24, 0}, {24, 81}}) {
    screen.DrawText(row, column, "Q", 7, 0);
  }
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.RowText(row), before.RowText(row)) << row;
}

}  // namespace
}  // namespace glowpad
