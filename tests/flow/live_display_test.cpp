// SPDX-License-Identifier: MIT
// The live display: whole runs on the in-memory console with a recording MIDI
// output, keys typed at set times, the messages stamped with the console's
// clock, and row 24 looked at while the program waits.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "memory_console.h"
#include "screen/live_display.h"
#include "screen/program_driver.h"
#include "key_script.h"
#include "display_message_check.h"
#include "recording_output.h"
#include "scratch_directory.h"

namespace glowpad {
using namespace screen;  // NOLINT: the module under test
using namespace store;   // NOLINT: the module under test
namespace {

constexpr double kStart = 36000.0;  // the memory console's clock at start
const std::string kHelloFile("\xF0\x41\x10\x16\x12\x20\x00\x00HELLO\x6C\xF7", 15);

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// One run of the program with an output named "midi-monitor:input", or
// without one.
struct LiveRun {
  explicit LiveRun(bool withPort = true) {
    if (withPort) state.midiOutput = &output;
    output.StampWith([this] { return console.Clock(); });
  }

  // Presses `keys` `seconds` after the start.
  void PressAt(double seconds, std::initializer_list<KeyPiece> keys) {
    for (KeyCode key : Keys(keys)) console.PressKeyAt(kStart + seconds, key);
  }
  // Runs `action` `seconds` after the start, while the program waits.
  void At(double seconds, std::function<void()> action) { console.ScheduleAt(kStart + seconds, std::move(action)); }
  int Run() { return RunProgram(console, state); }

  // What was sent: when (seconds after the start) and the text shown.
  std::vector<std::pair<double, std::string>> Sent() const {
    std::vector<std::pair<double, std::string>> sent;
    for (std::size_t i = 0; i < output.Sent().size(); ++i) {
      sent.emplace_back(output.SentTimes()[i] - kStart, midi::DisplayedText(output.Sent()[i]));
    }
    return sent;
  }
  void ExpectSent(const std::vector<std::pair<double, std::string>>& expected) const {
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_NEAR(sent[i].first, expected[i].first, 1e-9) << "message " << i;
      EXPECT_EQ(sent[i].second, expected[i].second) << "message " << i;
    }
  }

  std::string Row(int row) const { return console.screen().RowText(row); }
  // Row 24 as text and whether all of it is in normal colours.
  std::pair<std::string, bool> StatusRow() const {
    bool normal = true;
    for (int column = 1; column <= 80; ++column) {
      normal = normal && console.screen().At(24, column).attribute == 0x07;
    }
    return {Row(24), normal};
  }

  ScratchDirectory scratch{"/tmp/glowpad-live-XXXXXX"};
  MemoryConsole console;
  midi::RecordingOutput output{"midi-monitor:input"};
  ProgramState state;
};

const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";

TEST(LiveDisplayFlow, BurstOfFiftyEditsSendsTheFirstStateAndTheLastFortyMsLater) {
  LiveRun run;
  // 50 edits in 10 ms: each letter typed over the one before (Left goes back).
  for (int i = 0; i < 50; ++i) {
    run.PressAt(1.0 + i * 0.0002, {std::string(1, kLetters[static_cast<std::size_t>(i)]), kKeyLeft});
  }
  run.PressAt(2.0, {kKeyEnter, kKeyEsc, "y"});
  EXPECT_EQ(run.Run(), 0);
  run.ExpectSent({{1.0, "A                   "}, {1.040, "x                   "}, {2.0, "x                   "}});
}

// Each edit is sent at once; the accepted message once more, by whichever
// way it is accepted; the file-name field sends nothing; the file is the
// message as before, unpadded.
TEST(LiveDisplayFlow, EditsApartAreSentAtOnceAndTheAcceptedMessageOnceMore) {
  const struct {
    const char* name;
    std::vector<KeyPiece> accept;
    double acceptedAt;
  } cases[] = {
      {"Enter", {kKeyEnter}, 2.0},
      {"PgDn", {kKeyPgDn}, 2.0},
      // The quit question shows once its first tone (0.2 tick) has nearly
      // ended; N is read then.
      {"Esc, then N", {kKeyEsc, "n"}, 2.008989011},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LiveRun run;
    const char* typed[] = {"H", "E", "L", "L", "O"};
    for (int i = 0; i < 5; ++i) run.PressAt(1.0 + i * 0.1, {typed[i]});
    for (const KeyPiece& key : c.accept) run.PressAt(2.0, {key});
    run.PressAt(3.0, {"song", kKeyEnter});
    run.PressAt(4.0, {" ", kKeyEsc, "y"});
    EXPECT_EQ(run.Run(), 0);
    run.ExpectSent({{1.0, "H                   "},
                    {1.1, "HE                  "},
                    {1.2, "HEL                 "},
                    {1.3, "HELL                "},
                    {1.4, "HELLO               "},
                    {c.acceptedAt, "HELLO               "}});
    EXPECT_EQ(ReadFileBytes(run.scratch.path() / "SONG.SYX"), kHelloFile);
  }

  // Esc, then Y: nothing more goes out.
  LiveRun quit;
  quit.PressAt(1.0, {"HI"});
  quit.PressAt(2.0, {kKeyEsc, "Y"});
  EXPECT_EQ(quit.Run(), 0);
  quit.ExpectSent({{1.0, "H                   "}, {1.040, "HI                  "}});
}

// The other models: the live messages are theirs, as typed (padded to 32
// characters only with --pad); row 24 names the model before the port; the
// file is the model's message.
TEST(LiveDisplayFlow, OtherModelsSendTheirOwnMessagesAndAreNamedOnRowTwentyFour) {
  const std::vector<std::uint8_t> blanks(31, 0x20);
  const auto join = [](std::vector<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> joined;
    for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
  };
  const struct {
    sysex::DisplaySettings display;
    std::vector<std::uint8_t> live;
    std::string status;
    std::string file;
  } cases[] = {
      {{.model = sysex::Model::kSc55},
       {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 'H', 0x28, 0xF7},
       Padded("Model: sc55   MIDI: midi-monitor:input"),
       std::string("\xF0\x41\x10\x45\x12\x10\x00\x00H\x28\xF7", 11)},
      {{.deviceId = 0x12, .model = sysex::Model::kXg},
       {0xF0, 0x43, 0x12, 0x4C, 0x06, 0x00, 0x00, 'H', 0xF7},
       Padded("Model: xg   MIDI: midi-monitor:input"),
       std::string("\xF0\x43\x12\x4C\x06\x00\x00H\xF7", 9)},
      {{.pad = true, .model = sysex::Model::kSc55},
       join({{0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 'H'}, blanks, {0x48, 0xF7}}),
       Padded("Model: sc55   MIDI: midi-monitor:input"),
       std::string("\xF0\x41\x10\x45\x12\x10\x00\x00H", 9) + std::string(31, ' ') + "\x48\xF7"},
      {{.pad = true, .model = sysex::Model::kXg},
       join({{0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 'H'}, blanks, {0xF7}}),
       Padded("Model: xg   MIDI: midi-monitor:input"),
       std::string("\xF0\x43\x10\x4C\x06\x00\x00H", 8) + std::string(31, ' ') + "\xF7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status + (c.display.pad ? " with --pad" : ""));
    LiveRun run;
    run.state.display = c.display;
    std::pair<std::string, bool> status;
    run.PressAt(1.0, {"H"});
    run.At(1.5, [&] { status = run.StatusRow(); });
    run.PressAt(2.0, {kKeyEnter, "song", kKeyEnter});
    run.PressAt(3.0, {" ", kKeyEsc, "y"});
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(status, std::make_pair(c.status, true));
    ASSERT_EQ(run.output.Sent().size(), 2u);  // the edit and the accepted message
    EXPECT_EQ(run.output.Sent()[0], c.live);
    EXPECT_EQ(run.output.Sent()[1], c.live);
    EXPECT_EQ(ReadFileBytes(run.scratch.path() / "SONG.SYX"), c.file);
  }
}

// Row 24 is drawn again after every clearing of the rows it is on: the top
// of each pass, the SysEx view, a declined overwrite. Without a port it stays
// blank and nothing is sent.
TEST(LiveDisplayFlow, RowTwentyFourIsDrawnAgainAfterEveryClearing) {
  for (const bool withPort : {true, false}) {
    SCOPED_TRACE(withPort ? "with a port" : "without");
    LiveRun run(withPort);
    { std::ofstream(run.scratch.path() / "SONG.SYX") << "old"; }
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> seen;
    const auto look = [&](const char* when) {
      return [&run, &seen, when] { seen.push_back({when, run.StatusRow()}); };
    };
    std::string viewRow;
    run.At(0.5, look("first pass"));
    run.PressAt(1.0, {"HELLO", kKeyEnter});
    run.At(1.5, look("SysEx view"));
    run.At(1.5, [&] { viewRow = run.Row(14).substr(6, 20); });
    run.PressAt(2.0, {"song", kKeyEnter});
    run.At(2.5, look("overwrite question"));
    run.PressAt(3.0, {"n"});
    run.At(3.5, look("declined overwrite"));
    run.PressAt(4.0, {kKeyPgUp});
    run.At(4.5, look("second pass"));
    run.PressAt(5.0, {kKeyEsc, "y"});
    EXPECT_EQ(run.Run(), 0);

    const std::string line = withPort ? Padded("MIDI: midi-monitor:input") : std::string(80, ' ');
    ASSERT_EQ(seen.size(), 5u);
    for (const auto& [when, row] : seen) {
      EXPECT_EQ(row.first, line) << when;
      EXPECT_TRUE(row.second) << when << ": not in normal colours";
    }
    EXPECT_EQ(viewRow, "The SYSX message is:");
    EXPECT_EQ(ReadFileBytes(run.scratch.path() / "SONG.SYX"), "old");
    EXPECT_EQ(run.output.Sent().size(), withPort ? 3u : 0u);
  }
}

// The port goes while the program waits for a key in the message field: row
// 24 says so at once, and the field's cursor, its colours and the next typed
// characters are as they were. The run goes on and saves as before.
TEST(LiveDisplayFlow, PortLostWhileWaitingForAKeyIsShownAndTheFieldGoesOn) {
  LiveRun run;
  run.PressAt(1.0, {"HEL"});
  run.At(1.5, [&] { run.output.Disappear(); });
  std::pair<std::string, bool> status;
  int cursorRow = 0;
  int cursorColumn = 0;
  bool cursorVisible = false;
  std::uint8_t colours = 0;
  run.At(1.5001, [&] {
    status = run.StatusRow();
    cursorRow = run.console.screen().CursorRow();
    cursorColumn = run.console.screen().CursorDisplayColumn();
    cursorVisible = run.console.screen().CursorVisible();
    colours = run.console.screen().CurrentAttribute();
  });
  run.PressAt(2.0, {"LO", kKeyEnter});
  run.PressAt(3.0, {"song", kKeyEnter});
  std::pair<std::string, bool> nextPass;
  run.At(4.5, [&] { nextPass = run.StatusRow(); });
  run.PressAt(4.0, {" "});
  run.PressAt(5.0, {kKeyEsc, "y"});
  EXPECT_EQ(run.Run(), 0);

  const std::string gone = Padded("MIDI: midi-monitor:input is gone");
  EXPECT_EQ(status, std::make_pair(gone, true));
  EXPECT_EQ(cursorRow, 12);
  EXPECT_EQ(cursorColumn, 31);
  EXPECT_TRUE(cursorVisible);
  EXPECT_EQ(colours, 0x70);
  EXPECT_EQ(run.Row(12).substr(27, 20), "HELLO               ");
  EXPECT_EQ(run.console.screen().At(12, 32).attribute, 0x70);
  EXPECT_EQ(nextPass, std::make_pair(gone, true));
  EXPECT_EQ(ReadFileBytes(run.scratch.path() / "SONG.SYX"), kHelloFile);
  run.ExpectSent({{1.0, "H                   "}, {1.040, "HEL                 "}});
}

// The port comes back while the program waits: row 24 names it again, and
// the field's text goes to it at once, without a key; a loss too short to
// be drawn is followed the same way. Nothing came back before anything was
// typed: nothing to send.
TEST(LiveDisplayFlow, PortBackIsShownAndGetsTheFieldsTextAtOnce) {
  LiveRun run;
  run.At(0.5, [&] { run.output.Disappear(); });
  run.At(0.6, [&] { run.output.Reappear(); });
  run.PressAt(1.0, {"HEL"});
  run.At(1.5, [&] { run.output.Disappear(); });
  std::pair<std::string, bool> gone;
  run.At(1.6, [&] { gone = run.StatusRow(); });
  run.PressAt(2.0, {"LO"});
  run.At(2.5, [&] { run.output.Reappear(); });
  std::pair<std::string, bool> back;
  int cursorColumn = 0;
  run.At(2.6, [&] {
    back = run.StatusRow();
    cursorColumn = run.console.screen().CursorDisplayColumn();
  });
  run.At(3.0, [&] {
    run.output.Disappear();
    run.output.Reappear();
  });
  run.PressAt(4.0, {kKeyEsc, "y"});
  EXPECT_EQ(run.Run(), 0);

  EXPECT_EQ(gone, std::make_pair(Padded("MIDI: midi-monitor:input is gone"), true));
  EXPECT_EQ(back, std::make_pair(Padded("MIDI: midi-monitor:input"), true));
  EXPECT_EQ(cursorColumn, 33);
  EXPECT_EQ(run.Row(24), "MIDI: midi-monitor:input" + std::string(56, ' '));
  run.ExpectSent({{1.0, "H                   "},
                  {1.040, "HEL                 "},
                  {2.5, "HELLO               "},
                  {3.0, "HELLO               "}});
}

TEST(LiveDisplayStatusLine, NamesThePortInTheScreensCharactersOnEightyColumns) {
  const struct {
    std::string name;
    bool lost;
    std::string line;
  } cases[] = {
      {"midi-monitor:input", false, Padded("MIDI: midi-monitor:input")},
      {"Munt MT-32", true, Padded("MIDI: Munt MT-32 is gone")},
      {"Synth\xC3\xA9 \xCE\xB1\xE2\x82\xAC", false, Padded("MIDI: Synth\x82 \xE0?")},
      {std::string(100, 'x'), false, "MIDI: " + std::string(74, 'x')},
      {std::string(70, 'y'), true, "MIDI: " + std::string(70, 'y') + " is "},
  };
  for (const auto& c : cases) {
    midi::RecordingOutput output(c.name);
    if (c.lost) output.Disappear();
    EXPECT_EQ(StatusLine(sysex::Model::kMt32, &output), c.line) << c.name;
  }
}

// A model other than the MT-32 is named first, with a port or without; the
// MT-32 without a port leaves the row blank.
TEST(LiveDisplayStatusLine, NamesTheModelWhenItIsNotTheMt32) {
  midi::RecordingOutput output("mt32-pi");
  midi::RecordingOutput longName(std::string(80, 'z'));
  const struct {
    sysex::Model model;
    const midi::MidiOutput* output;
    std::string line;
  } cases[] = {
      {sysex::Model::kMt32, nullptr, std::string(80, ' ')},
      {sysex::Model::kSc55, nullptr, Padded("Model: sc55")},
      {sysex::Model::kXg, nullptr, Padded("Model: xg")},
      {sysex::Model::kSc55, &output, Padded("Model: sc55   MIDI: mt32-pi")},
      {sysex::Model::kXg, &longName, "Model: xg   MIDI: " + std::string(62, 'z')},
  };
  for (const auto& c : cases) EXPECT_EQ(StatusLine(c.model, c.output), c.line) << c.line;
}

}  // namespace
}  // namespace glowpad
