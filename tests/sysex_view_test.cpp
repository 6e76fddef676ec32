// The display message's checksum and hex view, and where the view goes.
#include <gtest/gtest.h>

#include "console/memory_console.h"
#include "driver/sysex_view.h"

namespace glowpad {
namespace {

// Checks the checksum and hex text that BuildSysexView puts in the program state, then where
// ShowSysexView draws that text on an in-memory console. The first test runs a table of messages
// through general rules and, where the table gives them, exact values. The last one compares whole
// screen rows, so stray characters beside the text fail too.
struct Case {
  std::string text;
  int checksum;
  std::string view;
};

const std::string kHead = "F0 41 10 16 12 20 00 00 ";

TEST(SysexView, ChecksumAndHexViewForMessages) {
  // For HELLO, 0x20 plus the letters is 404, which leaves 20 modulo 128, and 128 - 20 is 108, or
  // 0x6C. A checksum of -1 or an empty view skips that exact comparison.
  const std::vector<Case> cases = {
      {"", 0x60, kHead + "60 F7"},
      {"HELLO", 0x6C, kHead + "48 45 4C 4C 4F 6C F7"},
      {"[", 0x05, kHead + "5B 05 F7"},
      {"ABCDEF", -1, ""},
      {"\x80\xFE", (128 - (32 + 0x80 + 0xFE) % 128) % 128, ""},
  };
  for (const Case& c : cases) {
    ProgramState state;
    state.messageText = c.text;
    BuildSysexView(state);
    int sum = 0x20 + state.checksum;
    for (unsigned char ch : c.text) sum += ch;
    EXPECT_EQ(sum % 128, 0) << c.text;
    if (c.checksum >= 0) {
      EXPECT_EQ(state.checksum, c.checksum) << c.text;
    }
    if (!c.view.empty()) {
      EXPECT_EQ(state.hexView, c.view) << c.text;
    }
    // Eight head bytes take 24 characters, the checksum 3 and the closing F7 2, which makes 29;
    // each message byte adds 3.
    EXPECT_EQ(state.hexView.size(), 29 + 3 * c.text.size()) << c.text;
  }
}

TEST(SysexView, HighCharactersAppearAsTheirBytes) {
  ProgramState state;
  state.messageText = "\x80\xFE";
  BuildSysexView(state);
  // The message bytes start after the 24 characters of kHead.
  EXPECT_EQ(state.hexView.substr(24, 6), "80 FE ");
}

TEST(SysexView, ViewSplitsAfterSixteenBytes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ABCDEF", ""},
      {"ABCDEFG", "F7"},
      {"ABCDEFGHIJKLMNOPQRST", "49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 "},
  };
  // Lengths of the two lines: 47 / -, 48 / 2, 48 / 41.
  for (const auto& [text, secondStart] : cases) {
    MemoryConsole console;
    ProgramState state;
    state.messageText = text;
    console.ResetTextRegion();
    console.MoveCursor(25, 1);
    // Puts text on row 25 so that the blank row checked below shows it was cleared.
    console.WriteText("Do you want to quit? ");
    ShowSysexView(console, state);
    const std::string row16 = console.screen().RowText(16);
    const std::string row17 = console.screen().RowText(17);
    EXPECT_EQ(console.screen().RowText(14).substr(0, 27), "      The SYSX message is: ") << text;
    EXPECT_EQ(row16.substr(0, 6), std::string(6, ' '));
    const std::size_t first = std::min<std::size_t>(48, state.hexView.size());
    EXPECT_EQ(row16.substr(6, first), state.hexView.substr(0, first)) << text;
    EXPECT_EQ(row16.substr(6 + first), std::string(80 - 6 - first, ' ')) << text;
    if (secondStart.empty()) {
      EXPECT_EQ(row17, std::string(80, ' ')) << text;
    } else {
      EXPECT_EQ(row17.substr(0, 6 + state.hexView.size() - 48),
                "      " + state.hexView.substr(48))
          << text;
      // The head and eight letters fill the first 16 bytes, so the longest text continues with I,
      // 49.
      EXPECT_EQ(row17.substr(6, secondStart.size()), secondStart) << text;
    }
    EXPECT_EQ(console.screen().RowText(25), std::string(80, ' ')) << "quit prompt blanked";
    EXPECT_EQ(console.screen().RegionTop(), 14);
    EXPECT_EQ(console.screen().RegionBottom(), 24);
  }
}

}  // namespace
}  // namespace glowpad
