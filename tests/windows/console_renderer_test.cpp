// SPDX-License-Identifier: MIT
// The console window's cells as the renderer writes them: everything once,
// then only what changed, the cursor only when it moved or changed shape, and
// the size notice while the window is too small.
#include "console/windows/console_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glowpad {
namespace {

// Renders a Screen through ConsoleRenderer into a surface that records the calls instead of
// drawing, then checks which cells and cursor placements were sent. The renderer remembers what it
// last sent, so the tests render once, clear the record and render again to see just the
// difference. CursorShapeSequences, tested on its own, remembers its last shape in the same way.
// Rows and columns count from 1, while the recorded vectors and strings count from 0.
struct Write {
  int row;
  int column;
  std::u16string text;
  std::vector<std::uint16_t> attributes;
};

class RecordingSurface : public ConsoleSurface {
 public:
  void WriteCells(int row, int column, std::span<const ConsoleCell> cells) override {
    // The span does not own its cells, so they are copied. Text and attributes grow together:
    // index i in both is the cell at column + i.
    Write write{row, column, {}, {}};
    for (const ConsoleCell& cell : cells) {
      write.text += cell.character;
      write.attributes.push_back(cell.attribute);
    }
    writes.push_back(write);
  }
  void PlaceCursor(const ConsoleCursor& cursor) override { cursors.push_back(cursor); }
  // Empties the record only. The renderer still knows what it has sent, so the next Render shows
  // just what changed since.
  void Clear() {
    writes.clear();
    cursors.clear();
  }
  std::vector<Write> writes;
  std::vector<ConsoleCursor> cursors;
};

constexpr TerminalSize kFits{25, 80};

TEST(ConsoleRenderer, FirstFrameWritesEveryRowWholeThenOnlyTheChangedSpan) {
  Screen screen;
  RecordingSurface surface;
  ConsoleRenderer renderer(kFits);
  screen.MoveCursor(3, 10);
  screen.WriteText("Glowpad");
  renderer.Render(screen, surface);
  // Stops the test here on a wrong count, because the loop below indexes all 25 rows.
  ASSERT_EQ(surface.writes.size(), 25u);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(surface.writes[row - 1].row, row);
    EXPECT_EQ(surface.writes[row - 1].column, 1);
    EXPECT_EQ(surface.writes[row - 1].text.size(), 80u);
  }
  EXPECT_EQ(surface.writes[2].text.substr(9, 7), u"Glowpad");

  surface.Clear();
  renderer.Render(screen, surface);
  EXPECT_TRUE(surface.writes.empty()) << "nothing changed";
  EXPECT_TRUE(surface.cursors.empty());

  // Two changes on one row: one write from the first to the last.
  screen.MoveCursor(3, 10);
  // Column 10 already holds a G, so this is no change. The span therefore starts at column 12,
  // where X replaces o, and ends at 16, where Z replaces d; the unchanged w, p and a between them
  // are sent too.
  screen.WriteText("G");
  screen.MoveCursor(3, 12);
  screen.WriteText("X");
  screen.MoveCursor(3, 16);
  screen.WriteText("Z");
  renderer.Render(screen, surface);
  ASSERT_EQ(surface.writes.size(), 1u);
  EXPECT_EQ(surface.writes[0].row, 3);
  EXPECT_EQ(surface.writes[0].column, 12);
  EXPECT_EQ(surface.writes[0].text, u"XwpaZ");
}

TEST(ConsoleRenderer, CellsKeepThePcColoursAndCodePageGlyphs) {
  Screen screen;
  RecordingSurface surface;
  ConsoleRenderer renderer(kFits);
  screen.MoveCursor(12, 28);
  screen.SetColors(0, 7);
  // The length is given because the text contains a zero byte, which would otherwise end it. Bytes
  // 0x00 and 0xFF are both expected as blanks.
  screen.WriteText(std::string("\xB0\x82\x00\xFF", 4));
  // 30 is 16 + 14, the 16 being the blink bit. Without it, foreground 14 on background 1 gives the
  // attribute 0x1E, background in the high four bits.
  screen.SetColors(30, 1);  // blinking bright cyan on blue
  screen.WriteText("b");
  renderer.Render(screen, surface);
  const Write& row12 = surface.writes[11];
  EXPECT_EQ(row12.text.substr(27, 5), u"\u2591\u00e9  b");
  EXPECT_EQ(row12.attributes[27], 0x70);
  EXPECT_EQ(row12.attributes[26], 0x07);
  // The blink bit would be a bright background on the console: dropped.
  EXPECT_EQ(row12.attributes[31], 0x1E);
}

TEST(ConsoleRenderer, CursorShapesAreTheConsolesHeights) {
  const struct {
    CursorLines lines;
    int percent;
  } kShapes[] = {{{6, 7}, 25}, {{3, 7}, 62}, {{0, 7}, 100}, {{7, 7}, 12}, {{11, 12}, 25}, {{6, 12}, 87}};
  // The expected values are the number of lines in eighths, rounded down: 3 to 7 is 5 lines, 62.5,
  // so 62. The divisor stays 8 for lines past 7, so 6 to 12 is 7 lines and gives 87.
  for (const auto& shape : kShapes) {
    EXPECT_EQ(CursorPercent(shape.lines), shape.percent) << shape.lines.first << ".." << shape.lines.last;
  }

  Screen screen;
  RecordingSurface surface;
  ConsoleRenderer renderer(kFits);
  screen.MoveCursor(12, 28);
  // No cursor lines have been set yet, so the 25 expected below is the height a new Screen starts
  // with.
  screen.ShowCursor(1);
  renderer.Render(screen, surface);
  ASSERT_EQ(surface.cursors.size(), 1u);
  EXPECT_EQ(surface.cursors[0], (ConsoleCursor{12, 28, true, 25}));

  surface.Clear();
  screen.SetCursorLines(3, 7);
  renderer.Render(screen, surface);
  ASSERT_EQ(surface.cursors.size(), 1u);
  EXPECT_EQ(surface.cursors[0], (ConsoleCursor{12, 28, true, 62}));
  EXPECT_TRUE(surface.writes.empty());

  surface.Clear();
  // Hiding counts as a change too, so one placement is still sent, with visible false.
  screen.ShowCursor(0);
  renderer.Render(screen, surface);
  ASSERT_EQ(surface.cursors.size(), 1u);
  EXPECT_FALSE(surface.cursors[0].visible);
}

// For a console that takes escape sequences: the shape of the cursor's
// height, sent once per change, and the terminal's own at the end only where
// one was set.
TEST(CursorShapeSequences, EachChangeOnceAndTheTerminalsOwnShapeBackAtTheEnd) {
  CursorShapeSequences shapes;
  EXPECT_EQ(shapes.Reset(), L"") << "nothing set, nothing to undo";
  // The steps run on one object, so each result depends on the step before. Heights under 50 share
  // the underline sequence and those from 50 up the block, which is why 12 after 25 and 100 after
  // 62 send nothing, while 49 and 50 each switch.
  const struct {
    int percent;
    const wchar_t* sent;
  } kSteps[] = {{25, L"\x1b[3 q"}, {25, L""},         {12, L""},        {62, L"\x1b[1 q"},
                {100, L""},        {49, L"\x1b[3 q"}, {50, L"\x1b[1 q"}};
  for (const auto& step : kSteps) EXPECT_EQ(shapes.For(step.percent), step.sent) << step.percent;
  EXPECT_EQ(shapes.Reset(), L"\x1b[0 q");
  EXPECT_EQ(shapes.Reset(), L"");
  EXPECT_EQ(shapes.For(62), L"\x1b[1 q") << "after the reset the shape is sent again";
}

TEST(ConsoleRenderer, SmallWindowShowsTheNoticeOnceThenTheScreenWhenLargeAgain) {
  Screen screen;
  RecordingSurface surface;
  ConsoleRenderer renderer({20, 60});
  EXPECT_TRUE(renderer.TooSmall());
  renderer.Render(screen, surface);
  ASSERT_EQ(surface.writes.size(), 20u);
  const std::vector<std::string> lines = SizeNoticeLines({20, 60});
  ASSERT_FALSE(lines.empty());
  // The notice lines are narrow strings and the cells are UTF-16, so both sides are brought to
  // u16string. Only the start of the row is compared, as blanks fill the rest.
  const std::u16string first(surface.writes[0].text.begin(), surface.writes[0].text.begin() + lines[0].size());
  EXPECT_EQ(first, std::u16string(lines[0].begin(), lines[0].end()));
  EXPECT_EQ(surface.writes[0].text.size(), 60u) << "rows are blanked to the window's width";
  ASSERT_EQ(surface.cursors.size(), 1u);
  EXPECT_FALSE(surface.cursors[0].visible);

  surface.Clear();
  screen.WriteText("typed meanwhile");
  renderer.Render(screen, surface);
  EXPECT_TRUE(surface.writes.empty()) << "the notice stays until the window is large enough";

  // The window now holds the notice, so all 25 rows must be sent again, including those the Screen
  // never changed.
  renderer.Resize(kFits);
  renderer.Render(screen, surface);
  EXPECT_EQ(surface.writes.size(), 25u) << "everything again";
}

}  // namespace
}  // namespace glowpad
