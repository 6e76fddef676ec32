// SPDX-License-Identifier: MIT
// The display message's checksum, padding and hex view, and where the view goes.
#include <gtest/gtest.h>

#include "memory_console.h"
#include "screen/sysex_view.h"

namespace glowpad {
using namespace screen;  // NOLINT: the module under test
namespace {

// Follows a display message from its text to the rows of the screen. The first two tests build a
// sysex::Message and check its checksum, its text and its hex form, with default settings and with
// padding or another device. The last one hands such messages to ShowSysexView on a MemoryConsole
// and reads the rows back, which shows where the hex is broken into lines. The view gets a
// finished message, so the settings act when the message is built and not when it is drawn.
struct Case {
  std::string text;
  int checksum;
  std::string view;
};

// Eight bytes for the MT-32 with device 10h. The blank at the end lets the text's bytes follow
// directly.
const std::string kHead = "F0 41 10 16 12 20 00 00 ";

TEST(SysexView, ChecksumAndHexOfTheMessageValue) {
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
    const sysex::Message message(c.text, {});
    // The last byte is F7, so the one before it is the checksum. This holds for the MT-32 rows
    // here; an XG message has none. "ABCDEF" sums to 32 + 405 = 437, remainder 53, and 128 - 53 =
    // 75 = 4Bh.
    EXPECT_EQ(message.bytes().end()[-2], c.checksum) << c.text;
    EXPECT_EQ(message.hex(), c.view) << c.text;
    EXPECT_EQ(message.text(), c.text);
  }
}

// --pad and --device-id reach the bytes through the settings alone.
TEST(SysexView, SettingsPadTheTextAndNameTheUnit) {
  // text() returns the padded text, not the typed one. The sum is 32 + 145 + 18 * 32 = 753,
  // remainder 113, checksum 15 = 0Fh; the device 11h does not enter it.
  const sysex::Message padded("HI", {.deviceId = 0x11, .pad = true});
  EXPECT_EQ(padded.text(), "HI" + std::string(18, ' '));
  EXPECT_EQ(padded.hex(), "F0 41 11 16 12 20 00 00 48 49 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 " +
                              std::string("0F F7"));
  // A full text is kept as it is.
  const std::string full = "ABCDEFGHIJKLMNOPQRST";
  // Twenty characters leave nothing to pad, so the two messages are equal although their settings
  // differ.
  EXPECT_EQ(sysex::Message(full, {.pad = true}), sysex::Message(full, {}));
}

TEST(SysexView, ViewSplitsAfterSixteenBytes) {
  struct Split {
    std::string text;
    std::string row16;  // from column 7
    std::string row17;
    std::string row18 = "";
    sysex::DisplaySettings settings = {};
  };
  const std::string blanks = "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 ";
  // Eight bytes go before the text and two after it, so six characters fill the first line exactly
  // and a seventh pushes F7 to the next. A full line keeps the blank after its sixteenth byte.
  const std::vector<Split> cases = {
      {"ABCDEF", kHead + "41 42 43 44 45 46 4B F7", ""},
      {"ABCDEFG", kHead + "41 42 43 44 45 46 47 04 ", "F7"},
      {"ABCDEFGHIJKLMNOPQRST", kHead + "41 42 43 44 45 46 47 48 ", "49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 0E F7"},
      // The longer messages of the other models: 16 bytes a line.
      {"HELLO",
       "F0 41 10 45 12 10 00 00 48 45 4C 4C 4F 20 20 20 ",
       blanks,
       "20 20 20 20 20 20 20 20 1C F7",
       {.pad = true, .model = sysex::Model::kSc55}},
      {"HELLO", "F0 41 10 45 12 10 00 00 48 45 4C 4C 4F 7C F7", "", "", {.model = sysex::Model::kSc55}},
      {"HI",
       "F0 43 10 4C 06 00 00 48 49 20 20 20 20 20 20 20 ",
       blanks,
       "20 20 20 20 20 20 20 F7",
       {.pad = true, .model = sysex::Model::kXg}},
      {"ABCDEFGHI", "F0 43 10 4C 06 00 00 41 42 43 44 45 46 47 48 49 ", "F7", "", {.model = sysex::Model::kXg}},
  };
  // Lengths of the lines: 47 / -, 48 / 2, 48 / 41, 48 / 48 / 29, 48 / 48 / 23, 48 / 2.
  for (const Split& c : cases) {
    MemoryConsole console;
    const ProgramState state;
    console.ResetTextRegion();
    console.MoveCursor(25, 1);
    // The quit prompt is put on row 25 first, so that the view has something to blank there.
    console.WriteText("Do you want to quit? ");
    ShowSysexView(console, state, sysex::Message(c.text, c.settings));
    // A row is six blanks, the text and blanks up to column 80. The text may have at most 74
    // characters, or the unsigned count would wrap; the longest here has 48.
    const auto padded = [](const std::string& text) {
      return text.empty() ? std::string(80, ' ') : "      " + text + std::string(80 - 6 - text.size(), ' ');
    };
    EXPECT_EQ(console.screen().RowText(14), padded("The SYSX message is:")) << c.text;
    EXPECT_EQ(console.screen().RowText(15), padded("")) << c.text;
    EXPECT_EQ(console.screen().RowText(16), padded(c.row16)) << c.text;
    EXPECT_EQ(console.screen().RowText(17), padded(c.row17)) << c.text;
    EXPECT_EQ(console.screen().RowText(18), padded(c.row18)) << c.text;
    EXPECT_EQ(console.screen().RowText(25), std::string(80, ' ')) << "quit prompt blanked";
    // The text region is left at rows 14 to 24, so the prompt's row 25 lies outside it.
    EXPECT_EQ(console.screen().RegionTop(), 14);
    EXPECT_EQ(console.screen().RegionBottom(), 24);
  }
}

}  // namespace
}  // namespace glowpad
