// SPDX-License-Identifier: MIT
// The failure report's text and where it lands on the screen.
#include <gtest/gtest.h>

#include "memory_console.h"
#include "screen/failure_report.h"

namespace glowpad {
using namespace screen;  // NOLINT: the module under test
namespace {

TEST(FailureReport, TextNamesTheFailureTheModuleAndTheAddress) {
  EXPECT_EQ(FailureReportText(Failure{64, {0x0E21, 0x0134}}),
            "\r\nBad file name in line 0 of module GLOWPAD  at address 0E21:0134\r\n");
  EXPECT_EQ(FailureReportText(Failure{5, {0x1A2F, 0x00C0}}),
            "\r\nIllegal function call in line 0 of module GLOWPAD  at address 1A2F:00C0\r\n");
  const std::vector<std::pair<int, std::string_view>> texts = {
      {52, "Bad file name or number"}, {53, "File not found"},    {54, "Bad file mode"},
      {57, "Device I/O error"},        {61, "Disk full"},         {67, "Too many files"},
      {68, "Device unavailable"},      {70, "Permission denied"}, {75, "Path/File access error"},
      {76, "Path not found"}};
  for (const auto& [number, text] : texts) EXPECT_EQ(FailureText(number), text) << number;
}

TEST(FailureReport, OnTheConsoleItStartsBelowTheCursorAndWaitsForAKey) {
  MemoryConsole console;
  console.SetTextRegion(14, 24);
  console.SetColors(0, 7);
  console.MoveCursor(20, 33);
  console.PressText("ahead");  // typed before the report: emptied, not taken
  // Comes five seconds later, so it is still to come when the typed-ahead keys are emptied, and it
  // ends the wait.
  console.PressKeyAt(console.Clock() + 5, 'k');
  WriteFailureReport(console, Failure{76, {0x0E21, 0x01C3}});
  // The leading CR LF moves the cursor from row 20, column 33 to the start of row 21.
  EXPECT_EQ(console.screen().RowText(21).substr(0, 64),
            "Path not found in line 0 of module GLOWPAD  at address 0E21:01C3");
  EXPECT_EQ(console.screen().RowText(22), std::string(80, ' '));
  EXPECT_EQ(console.screen().RowText(23).substr(0, 32), "Hit any key to return to system ");
  EXPECT_EQ(console.screen().CursorRow(), 24);
  EXPECT_EQ(console.screen().CursorColumn(), 1);
  // Had a key of "ahead" ended the wait, 'k' would still be pending here.
  EXPECT_EQ(console.PendingKeys(), 0u);
  EXPECT_TRUE(console.RedirectedOutput().empty());
}

TEST(FailureReport, NearTheBottomTheWholeScreenScrolls) {
  MemoryConsole console;
  console.WriteLine("top row");
  console.SetTextRegion(14, 24);
  console.MoveCursor(24, 1);
  // No key is scripted in this test: with standard input elsewhere the report must return without
  // waiting for one.
  console.SetStandardInputIsConsole(false);
  WriteFailureReport(console, Failure{61, {1, 2}});
  // CR LF from row 24 reaches 25, the text, then CR LF scrolls everything once.
  EXPECT_EQ(console.screen().RowText(24).substr(0, 9), "Disk full");
  // Blank because the key prompt is left out too.
  EXPECT_EQ(console.screen().RowText(25), std::string(80, ' '));
  // Row 1 lies outside the text region 14 to 24, so its loss shows that the scroll ignores the
  // region.
  EXPECT_EQ(console.screen().RowText(1), std::string(80, ' '));  // "top row" scrolled away
}

// Redirected standard output gets the report with Unix line ends; where it
// refuses the text (a full disk), standard error gets it.
TEST(FailureReport, RedirectedReportFallsBackToStandardErrorWhenItCannotBeWritten) {
  const std::string report = "\nDisk full in line 0 of module GLOWPAD  at address 0001:0002\n";
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "standard output refuses it" : "standard output takes it");
    MemoryConsole console;
    console.SetStandardOutputIsConsole(false);
    console.SetRedirectedOutputFails(fails);
    WriteFailureReport(console, Failure{61, {1, 2}});
    EXPECT_EQ(console.RedirectedOutput(), fails ? "" : report);
    EXPECT_EQ(console.StandardError(), fails ? report : "");
  }
}

}  // namespace
}  // namespace glowpad
