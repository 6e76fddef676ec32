// SPDX-License-Identifier: MIT
// The display message's checksum and hex view, and where the view goes.
#include <gtest/gtest.h>

#include "memory_console.h"
#include "screen/sysex_view.h"

namespace glowpad {
using namespace screen;  // NOLINT: the module under test
namespace {

struct Case {
  std::string text;
  int checksum;
  std::string view;
};

const std::string kHead = "F0 41 10 16 12 20 00 00 ";

TEST(SysexView, ChecksumAndHexViewForMessages) {
  const std::vector<Case> cases = {
      {"", 0x60, kHead + "60 F7"},
      {"HELLO", 0x6C, kHead + "48 45 4C 4C 4F 6C F7"},
      {"[", 0x05, kHead + "5B 05 F7"},
      {"ABCDEF", 0x4B, kHead + "41 42 43 44 45 46 4B F7"},
      // Codes 128..254 enter the sum and the view as they are.
      {"\x80\xFE", 0x62, kHead + "80 FE 62 F7"},
      {"00", 0x00, kHead + "30 30 00 F7"},
      {"a", 0x7F, kHead + "61 7F F7"},
  };
  for (const Case& c : cases) {
    ProgramState state;
    state.messageText = c.text;
    BuildSysexView(state);
    EXPECT_EQ(state.checksum, c.checksum) << c.text;
    EXPECT_EQ(state.hexView, c.view) << c.text;
  }
}

TEST(SysexView, ViewSplitsAfterSixteenBytes) {
  struct Split {
    std::string text;
    std::string row16;  // from column 7
    std::string row17;
  };
  const std::vector<Split> cases = {
      {"ABCDEF", kHead + "41 42 43 44 45 46 4B F7", ""},
      {"ABCDEFG", kHead + "41 42 43 44 45 46 47 04 ", "F7"},
      {"ABCDEFGHIJKLMNOPQRST", kHead + "41 42 43 44 45 46 47 48 ",
       "49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 0E F7"},
  };
  // Lengths of the two lines: 47 / -, 48 / 2, 48 / 41.
  for (const Split& c : cases) {
    MemoryConsole console;
    ProgramState state;
    state.messageText = c.text;
    console.ResetTextRegion();
    console.MoveCursor(25, 1);
    console.WriteText("Do you want to quit? ");
    ShowSysexView(console, state);
    const auto padded = [](const std::string& text) {
      return text.empty() ? std::string(80, ' ')
                          : "      " + text + std::string(80 - 6 - text.size(), ' ');
    };
    EXPECT_EQ(console.screen().RowText(14), padded("The SYSX message is:")) << c.text;
    EXPECT_EQ(console.screen().RowText(15), padded("")) << c.text;
    EXPECT_EQ(console.screen().RowText(16), padded(c.row16)) << c.text;
    EXPECT_EQ(console.screen().RowText(17), padded(c.row17)) << c.text;
    EXPECT_EQ(console.screen().RowText(25), std::string(80, ' ')) << "quit prompt blanked";
    EXPECT_EQ(console.screen().RegionTop(), 14);
    EXPECT_EQ(console.screen().RegionBottom(), 24);
  }
}

}  // namespace
}  // namespace glowpad
