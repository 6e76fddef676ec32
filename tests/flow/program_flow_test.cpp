// SPDX-License-Identifier: MIT
// Whole runs of the program on the in-memory console, in a scratch directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "memory_console.h"
#include "console/terminal/key_decoder.h"
#include "screen/program_driver.h"
#include "key_script.h"
#include "scratch_directory.h"

namespace glowpad {
using namespace screen;  // NOLINT: the module under test
using namespace store;   // NOLINT: the module under test
namespace {

namespace fs = std::filesystem;

class ProgramFlow : public ::testing::Test {
 protected:
  // Presses each entry: the characters of a text one by one, or one key.
  void Press(std::initializer_list<KeyPiece> keys) { PressKeys(console_, Keys(keys)); }
  int Run() { return RunProgram(console_, state_); }

  std::string Row(int row) const { return console_.screen().RowText(row); }
  // The row's text from `column` on, trailing blanks removed.
  std::string TextAt(int row, int column) const {
    std::string text = Row(row).substr(static_cast<std::size_t>(column - 1));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::uint8_t Attribute(int row, int column) const { return console_.screen().At(row, column).attribute; }
  std::string FileBytes(const std::string& name) const { return ReadFileBytes(dir_ / name); }

  ScratchDirectory scratch_{"/tmp/glowpad-flow-XXXXXX"};
  const fs::path dir_ = scratch_.path();
  MemoryConsole console_;
  ProgramState state_;
};

TEST_F(ProgramFlow, StartUpShowsBannerPromptsAndAnEmptyFieldWithTheCursorInIt) {
  Press({kKeyEsc, "y"});
  EXPECT_EQ(Run(), 0);
  const std::string rule = std::string(24, ' ') + std::string(28, '=');
  EXPECT_EQ(TextAt(1, 1), rule);
  EXPECT_EQ(TextAt(2, 1), std::string(24, ' ') + "Glowpad");
  EXPECT_EQ(TextAt(3, 1), rule);
  EXPECT_EQ(TextAt(4, 1), "");
  EXPECT_EQ(TextAt(5, 1), "      This program will create Cakewalk SYSX files that will display");
  EXPECT_EQ(TextAt(6, 1), "      messages on the display panel of the Roland MT-32 sound module.");
  EXPECT_EQ(TextAt(7, 1), "");
  EXPECT_EQ(TextAt(8, 1), "      The SYSX files will be given the file type '.SYX'.");
  EXPECT_EQ(Row(11).substr(6, 13), "Enter or edit");
  EXPECT_EQ(TextAt(11, 50), "Press ENTER or PgDn to accept");
  EXPECT_EQ(Row(12).substr(9, 17), "your message - ->");
  EXPECT_EQ(TextAt(12, 50), "Press ESC to quit");
  for (int column = 1; column <= 80; ++column) {
    const bool inField = column >= 28 && column <= 47;
    EXPECT_EQ(Attribute(12, column), inField ? 0x70 : 0x07) << column;
  }
  // The quit prompt, black on grey, with the cursor just after it.
  EXPECT_EQ(TextAt(25, 1), "Do you want to quit?");
  for (int column = 1; column <= 21; ++column) EXPECT_EQ(Attribute(25, column), 0x70) << column;
  EXPECT_EQ(Attribute(25, 22), 0x07);
  EXPECT_EQ(console_.screen().CursorRow(), 25);
  EXPECT_EQ(console_.screen().CursorDisplayColumn(), 22);
  // Entry pair, then the quit pair.
  ASSERT_EQ(console_.Tones().size(), 4u);
  EXPECT_EQ(console_.Tones()[2].frequency, 1000);
  EXPECT_EQ(console_.Tones()[3].frequency, 300);
  EXPECT_NEAR(console_.Tones()[3].seconds, 0.2 / 18.2, 1e-6);
}

TEST_F(ProgramFlow, QuitQuestionIgnoresOtherKeysUntilYOrN) {
  // Alt-y and the extended keys whose scan codes are the letters' codes are
  // no answer either.
  Press({kKeyEsc, "x", kKeyUp, AltKey('y'), AltKey('n'), ExtendedKey('Y'), ExtendedKey('N'), "\r", "Y"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(console_.PendingKeys(), 0u);
}

TEST_F(ProgramFlow, EscAnsweredNGoesOnToTheViewWithTheMessageSoFar) {
  Press({"HI", kKeyEsc, "n", kKeyEsc, "Y"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(state_.messageText, "HI");
  EXPECT_EQ(TextAt(14, 7), "The SYSX message is:");
  EXPECT_EQ(TextAt(15, 1), "");
  EXPECT_EQ(TextAt(16, 7), "F0 41 10 16 12 20 00 00 48 49 4F F7");
  EXPECT_EQ(TextAt(19, 7).substr(0, 13), "Enter or edit");
  EXPECT_EQ(TextAt(20, 10).substr(0, 17), "file name - - - >");
  EXPECT_EQ(TextAt(21, 50), "or PgUp to re-edit message");
  EXPECT_EQ(TextAt(25, 1), "Do you want to quit?");  // the second question
}

TEST_F(ProgramFlow, EmptyMessageAnsweredNStillShowsItsView) {
  Press({kKeyEsc, "N", kKeyEsc, "y"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(TextAt(16, 7), "F0 41 10 16 12 20 00 00 60 F7");
}

TEST_F(ProgramFlow, MessageIsKeptIntoTheNextPassAndTheCursorStartsInColumn28) {
  // PgDn accepts; an empty file name goes back to the message.
  Press({"HELLO", kKeyPgDn, kKeyEnter});
  Press({kKeyEnd, "!", kKeyEnter, kKeyPgUp});
  Press({kKeyEsc, "y"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(state_.messageText, "HELLO!");
  EXPECT_EQ(Row(12).substr(27, 20), "HELLO!" + std::string(14, ' '));
  // The work area was cleared for the third pass: no view on row 16.
  EXPECT_EQ(TextAt(16, 1), "");
  EXPECT_EQ(TextAt(25, 1), "Do you want to quit?");
}

TEST_F(ProgramFlow, EscInNameFieldAnsweredNReturnsToMessageEditing) {
  Press({"A", kKeyEnter, "song", kKeyEsc, "n", kKeyEsc, "y"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(state_.fileName, "song");
  EXPECT_FALSE(fs::exists(dir_ / "SONG.SYX"));
}

TEST_F(ProgramFlow, SavingHelloAsSongWritesFifteenBytesAndConfirms) {
  Press({"HELLO", kKeyEnter, "song", kKeyEnter});
  Press({"x"});  // "Press a key to continue...."
  Press({kKeyEsc, "y"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(FileBytes("SONG.SYX"), std::string("\xF0\x41\x10\x16\x12\x20\x00\x00HELLO\x6C\xF7", 15));
  EXPECT_EQ(state_.fileName, "song.SYX");
}

// --pad and --device-id: the view and the saved file hold the same bytes,
// padded to 20 characters and for the unit asked for.
struct PaddedCase {
  const char* name;
  bool pad;
  std::uint8_t deviceId;
  std::string typed;
  std::string firstViewRow;
  std::string secondViewRow;
  std::string file;
};

void PrintTo(const PaddedCase& c, std::ostream* out) { *out << c.name; }

class PaddedOrOtherDevice : public ProgramFlow, public ::testing::WithParamInterface<PaddedCase> {};

TEST_P(PaddedOrOtherDevice, ViewAndFileHoldTheMessage) {
  const PaddedCase& c = GetParam();
  state_.display = {.deviceId = c.deviceId, .pad = c.pad};
  Press({c.typed, kKeyEnter, "out", kKeyEnter});
  EXPECT_THROW(Run(), ScriptExhausted);  // at "Press a key to continue...."
  EXPECT_EQ(TextAt(16, 7), c.firstViewRow);
  EXPECT_EQ(TextAt(17, 7), c.secondViewRow);
  EXPECT_EQ(FileBytes("OUT.SYX"), c.file);
  EXPECT_EQ(TextAt(23, 1), "Your message is saved in the file OUT.SYX");
  // The field keeps the text as typed; only the message is padded.
  EXPECT_EQ(Row(12).substr(27, 20), (c.typed + std::string(20, ' ')).substr(0, 20));
}

const std::string kSpaces15(15, ' ');
INSTANTIATE_TEST_SUITE_P(
    Cases, PaddedOrOtherDevice,
    ::testing::Values(
        PaddedCase{"PaddedHello", true, 0x10, "HELLO", "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 20 20 20",
                   "20 20 20 20 20 20 20 20 20 20 20 20 0C F7",
                   std::string("\xF0\x41\x10\x16\x12\x20\x00\x00HELLO", 13) + kSpaces15 + "\x0C\xF7"},
        PaddedCase{"PaddedEmptyMessage", true, 0x10, "", "F0 41 10 16 12 20 00 00 20 20 20 20 20 20 20 20",
                   "20 20 20 20 20 20 20 20 20 20 20 20 60 F7",
                   std::string("\xF0\x41\x10\x16\x12\x20\x00\x00", 8) + std::string(20, ' ') + "\x60\xF7"},
        PaddedCase{"PaddedTrailingBlanks", true, 0x10, "HI   ", "F0 41 10 16 12 20 00 00 48 49 20 20 20 20 20 20",
                   "20 20 20 20 20 20 20 20 20 20 20 20 0F F7",
                   std::string("\xF0\x41\x10\x16\x12\x20\x00\x00HI", 10) + kSpaces15 + "   \x0F\xF7"},
        PaddedCase{"PaddedTwentyCharacters", true, 0x10, "ABCDEFGHIJKLMNOPQRST",
                   "F0 41 10 16 12 20 00 00 41 42 43 44 45 46 47 48", "49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 0E F7",
                   std::string("\xF0\x41\x10\x16\x12\x20\x00\x00"
                               "ABCDEFGHIJKLMNOPQRST\x0E\xF7",
                               30)},
        PaddedCase{"DeviceSeventeen", false, 0x11, "HELLO", "F0 41 11 16 12 20 00 00 48 45 4C 4C 4F 6C F7", "",
                   std::string("\xF0\x41\x11\x16\x12\x20\x00\x00HELLO\x6C\xF7", 15)},
        PaddedCase{"DeviceZeroPadded", true, 0x00, "HI", "F0 41 00 16 12 20 00 00 48 49 20 20 20 20 20 20",
                   "20 20 20 20 20 20 20 20 20 20 20 20 0F F7",
                   std::string("\xF0\x41\x00\x16\x12\x20\x00\x00HI", 10) + kSpaces15 + "   \x0F\xF7"}),
    [](const ::testing::TestParamInfo<PaddedCase>& info) { return std::string(info.param.name); });

// --model sc55: the field stays 20 wide; the view, the file and row 24 are
// the GS display text's, the text as typed.
TEST_F(ProgramFlow, Sc55ModelSavesTheGsMessageOfTheTextAsTyped) {
  state_.display = {.model = sysex::Model::kSc55};
  Press({"HELLO", kKeyEnter, "gs", kKeyEnter});
  EXPECT_THROW(Run(), ScriptExhausted);  // at "Press a key to continue...."
  EXPECT_EQ(FileBytes("GS.SYX"), std::string("\xF0\x41\x10\x45\x12\x10\x00\x00HELLO\x7C\xF7", 15));
  EXPECT_EQ(TextAt(14, 7), "The SYSX message is:");
  EXPECT_EQ(TextAt(16, 7), "F0 41 10 45 12 10 00 00 48 45 4C 4C 4F 7C F7");
  EXPECT_EQ(TextAt(17, 7), "");
  EXPECT_EQ(TextAt(19, 7).substr(0, 13), "Enter or edit");
  EXPECT_EQ(TextAt(20, 10).substr(0, 17), "file name - - - >");
  EXPECT_EQ(TextAt(23, 1), "Your message is saved in the file GS.SYX");
  EXPECT_EQ(Row(24), "Model: sc55" + std::string(69, ' '));
  for (int column = 1; column <= 80; ++column) {
    const bool inField = column >= 28 && column <= 47;
    EXPECT_EQ(Attribute(12, column), inField ? 0x70 : 0x07) << column;
    EXPECT_EQ(Attribute(24, column), 0x07) << column;
  }
  EXPECT_EQ(Row(12).substr(27, 20), "HELLO" + std::string(15, ' '));
}

// The MT-32 leaves row 24 blank without a port.
TEST_F(ProgramFlow, Mt32ModelLeavesRowTwentyFourBlank) {
  Press({"HELLO", kKeyEnter, "song", kKeyEnter});
  EXPECT_THROW(Run(), ScriptExhausted);
  EXPECT_EQ(Row(24), std::string(80, ' '));
}

TEST_F(ProgramFlow, ConfirmationRowsAfterASave) {
  Press({"HELLO", kKeyEnter, "song.mid", kKeyEnter});
  // Stop the run at the continue prompt to look at the screen.
  EXPECT_THROW(Run(), ScriptExhausted);
  EXPECT_EQ(TextAt(23, 1), "Your message is saved in the file SONG.SYX");
  EXPECT_EQ(TextAt(25, 1), "Press a key to continue....");
  EXPECT_EQ(Attribute(25, 1), 0x07);
  EXPECT_TRUE(fs::exists(dir_ / "SONG.SYX"));
}

TEST_F(ProgramFlow, OverwriteDeclinedClearsNameRowsPausesAndAsksAgain) {
  { std::ofstream(dir_ / "SONG.SYX") << "old"; }
  Press({"HELLO", kKeyEnter, "song", kKeyEnter, "n"});
  // Typed during the pause: not lost, the name field sees it first.
  Press({kKeyEnd});
  EXPECT_THROW(Run(), ScriptExhausted);
  EXPECT_EQ(FileBytes("SONG.SYX"), "old");
  EXPECT_EQ(TextAt(16, 7), "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7");
  EXPECT_EQ(TextAt(25, 1), "");  // the question was blanked
  EXPECT_EQ(Row(20).substr(27, 20), "song.SYX" + std::string(12, ' '));
  EXPECT_EQ(console_.screen().CursorDisplayColumn(), 28 + 8);  // End went past "song.SYX"
  // The overwrite pair sounded: 1000 Hz 0.5 tick, then 800 Hz 0.1 tick.
  // Then the 0.2 s pause before the field's entry pair.
  const auto& tones = console_.Tones();
  std::size_t pair = 0;
  for (std::size_t i = 0; i + 2 < tones.size(); ++i) {
    if (tones[i].frequency == 1000 && std::abs(tones[i].seconds - 0.5 / 18.2) < 1e-6 && tones[i + 1].frequency == 800 &&
        std::abs(tones[i + 1].seconds - 0.1 / 18.2) < 1e-6)
      pair = i;
  }
  ASSERT_GT(pair, 0u);
  const double paused = tones[pair + 2].queuedAt - tones[pair + 1].queuedAt;
  EXPECT_GE(paused, 0.2 - 1e-6);
  EXPECT_LT(paused, 0.25);
}

TEST_F(ProgramFlow, OverwriteAcceptedReplacesTheFile) {
  { std::ofstream(dir_ / "SONG.SYX") << "a much longer old content than ten bytes"; }
  Press({kKeyEnter, "SONG", kKeyEnter, AltKey('n'), ExtendedKey('N'), "Y", " ", kKeyEsc, "y"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(FileBytes("SONG.SYX"), std::string("\xF0\x41\x10\x16\x12\x20\x00\x00\x60\xF7", 10));
}

// The code page's letters change case like a..z: café creates CAFÉ.SYX, and
// a later CAFÉ is that file, so it asks before overwriting.
TEST_F(ProgramFlow, CodePageLettersNameTheSameFileInEitherCase) {
  Press({"HI", kKeyEnter, "caf\x82", kKeyEnter});
  EXPECT_THROW(Run(), ScriptExhausted);  // at "Press a key to continue...."
  EXPECT_EQ(TextAt(23, 1), "Your message is saved in the file CAF\x90.SYX");
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"CAF\xC3\x89.SYX"});
  EXPECT_EQ(FileBytes("CAF\xC3\x89.SYX"), std::string("\xF0\x41\x10\x16\x12\x20\x00\x00HI\x4F\xF7", 12));

  MemoryConsole later;
  ProgramState state;
  later.PressText("HO\rCAF\x90\r");
  EXPECT_THROW(RunProgram(later, state), ScriptExhausted);
  EXPECT_EQ(later.screen().RowText(25).substr(0, 25), "Overwrite existing file? ");
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"CAF\xC3\x89.SYX"});
}

TEST_F(ProgramFlow, TwoSavesInOneRunWriteTheSameFrame) {
  Press({"AB", kKeyEnter, "one", kKeyEnter, " "});
  Press({kKeyEnter, kKeyEnd, kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft});
  Press({"two", kKeyEnter, " ", kKeyEsc, "y"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(FileBytes("ONE.SYX"), FileBytes("TWO.SYX"));
  EXPECT_EQ(FileBytes("ONE.SYX").size(), 12u);
}

TEST_F(ProgramFlow, BadNameEndsTheRunWithTheReportBelowTheField) {
  Press({"HELLO", kKeyEnter, "ninechars", kKeyEnter, "typed ahead"});
  const double later = console_.Clock() + 60;
  console_.PressKeyAt(later, 'k');
  EXPECT_EQ(Run(), 1);
  // The keys typed ahead were dropped; the run ended on the later key.
  EXPECT_GE(console_.Clock(), later);
  EXPECT_EQ(TextAt(21, 1).substr(0, 49), "Bad file name in line 0 of module GLOWPAD  at add");
  EXPECT_EQ(TextAt(22, 1), "");
  EXPECT_EQ(TextAt(23, 1), "Hit any key to return to system");
  EXPECT_EQ(console_.PendingKeys(), 0u);
}

TEST_F(ProgramFlow, ReportGoesToRedirectedOutputAndTheScreenKeepsItsRows) {
  console_.SetStandardOutputIsConsole(false);
  Press({"HELLO", kKeyEnter, "nosuchdir/x", kKeyEnter});
  EXPECT_EQ(Run(), 1);
  const std::string& out = console_.RedirectedOutput();
  const std::string head = "\nPath not found in line 0 of module GLOWPAD  at address ";
  EXPECT_EQ(out.rfind(head, 0), 0u) << out;
  EXPECT_EQ(out.size(), head.size() + 9 + 1);  // "SSSS:OOOO" and the line end
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find('\r'), std::string::npos);
  EXPECT_EQ(out.find("Hit any key"), std::string::npos);
  EXPECT_EQ(TextAt(21, 50), "or PgUp to re-edit message");
  EXPECT_EQ(TextAt(22, 1), "");
}

TEST_F(ProgramFlow, NoKeyWaitWhenStandardInputIsRedirected) {
  console_.SetStandardInputIsConsole(false);
  Press({"HELLO", kKeyEnter, "ninechars", kKeyEnter});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(TextAt(23, 1), "");
}

TEST_F(ProgramFlow, DotHandlingSendsBackToTheMessageOrCuts) {
  struct Case {
    const char* typed;
    const char* kept;
    const char* file;  // nullptr: back to the message, nothing saved
  };
  for (const Case& c : {Case{".x", "", nullptr}, Case{"..\\song", "", nullptr}, Case{"a.b.c", "a.SYX", "A.SYX"},
                        Case{"song.mid", "song.SYX", "SONG.SYX"}}) {
    MemoryConsole console;
    ProgramState state;
    console.PressText(std::string("M\r") + c.typed + "\r");
    if (c.file) console.PressText(" ");
    console.PressText("\x1by");
    EXPECT_EQ(RunProgram(console, state), 0) << c.typed;
    EXPECT_EQ(state.fileName, c.kept) << c.typed;
    if (c.file) {
      EXPECT_TRUE(fs::exists(dir_ / c.file)) << c.typed;
      fs::remove(dir_ / c.file);
    }
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(ProgramFlow, PgUpWithAValidNameCutsItAndReturnsWithoutSaving) {
  Press({"M", kKeyEnter, "song.mid", kKeyPgUp, kKeyEsc, "y"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(state_.fileName, "song");
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Keys as the terminal sends them, decoded as the terminal backend does: the
// bytes of one burst, then nothing more until every deadline has passed.
KeyScript DecodeTerminalBytes(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes, 1.0);
  if (std::optional<double> deadline = decoder.Deadline()) decoder.Advance(*deadline);
  KeyScript keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

// ESC y in one burst is what a terminal sends for Alt-y: no question is asked
// and nothing answers one; Enter then accepts the message.
TEST_F(ProgramFlow, AltYInTheMessageFieldDoesNotQuit) {
  PressKeys(console_, DecodeTerminalBytes("HI\x1bY\x1by\x1bn\x1b[1;5D"));
  Press({kKeyEnter});
  PressKeys(console_, DecodeTerminalBytes("\x1b"));
  Press({"y"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(state_.messageText, "HI");
  EXPECT_EQ(TextAt(16, 7), "F0 41 10 16 12 20 00 00 48 49 4F F7");
  EXPECT_EQ(TextAt(25, 1), "Do you want to quit?");  // asked once, in the name field
  EXPECT_EQ(console_.PendingKeys(), 0u);
}

}  // namespace
}  // namespace glowpad
