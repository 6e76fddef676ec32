// SPDX-License-Identifier: MIT
// The monitor's full screen on the in-memory console: a song's events at
// their times, the panels the stream spoke to, the log, the channel counts,
// the status row, and Esc then Y to quit.
#include "screen/monitor_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "memory_console.h"
#include "sysex/display_message.h"
#include "sysex/dot_picture.h"

namespace glowpad::screen {
namespace {

using monitor::EventKind;
using monitor::MidiEvent;
using monitor::Millis;
using sysex::Bytes;

// An all-blank row comes back empty: find_last_not_of gives npos, adding 1 wraps it to 0, and the
// erase then takes the whole row.
std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// One run of the screen over a list of events. Fill `events` and schedule the looks and keys
// first, because Run returns only once the screen has been left.
struct MonitorRun {
  MemoryConsole console;
  std::vector<MidiEvent> events;
  std::vector<MidiEvent> received;
  // Read from `console`, so it has to stay declared after it: members are initialised in the order
  // they are declared.
  double start = console.Clock();

  std::string Row(int row) const { return Trimmed(console.screen().RowText(row)); }
  // Runs `check` when the clock gets `seconds` past the start.
  void At(double seconds, std::function<void()> check) { console.ScheduleAt(start + seconds, std::move(check)); }
  // The two keys are 0.1 s apart, so a look at row 25 meant for the status has to come before
  // `seconds`; after it the quit question is there.
  void QuitAt(double seconds) {
    console.PressKeyAt(start + seconds, kKeyEsc);
    console.PressKeyAt(start + seconds + 0.1, 'y');
  }
  // The callback copies what the screen hands on into `received`, to be compared with `events`
  // after the run.
  int Run(unsigned speed = 1, monitor::UnitGeneration generation = monitor::UnitGeneration::kFirst) {
    SongFeed feed("song.mid", events, speed);
    return RunMonitorScreen(console, feed, generation, [this](const MidiEvent& e) { received.push_back(e); });
  }
};

// The kind follows from the first byte, so `bytes` must not be empty. Braces evaluate from left to
// right, which is why bytes[0] can be read before the move.
MidiEvent At(int ms, Bytes bytes) {
  return {Millis{ms}, bytes[0] == 0xF0 ? EventKind::kSysex : EventKind::kChannel, std::move(bytes)};
}

TEST(MonitorScreenTest, ShowsTheTitleUntilAProgramChangeCoversItAndLogsEveryMessage) {
  MonitorRun run;
  // 0xC1 is a program change on MIDI channel 2, the panel's part 1, and its data byte 4 shows as
  // program 5. LATE follows only 200 ms later, while that notice still covers the title.
  run.events = {At(0, sysex::DisplayMessage("HELLO")), At(500, {0xC1, 4}), At(700, sysex::DisplayMessage("LATE")),
                At(900, {0x91, 60, 100})};
  std::vector<std::string> seen;
  run.At(0.1, [&] { seen.push_back(run.Row(4)); });
  run.At(0.6, [&] { seen.push_back(run.Row(4)); });
  // By now the notice has given way to the part row. The log goes from 0 ms straight to 700 ms, as
  // the channel messages show up in the counts instead: two on ch2.
  run.At(2.5, [&] {
    seen.push_back(run.Row(4));
    seen.push_back(run.Row(13));
    seen.push_back(run.Row(14));
    seen.push_back(run.Row(23));
    seen.push_back(run.Row(25));
  });
  run.QuitAt(3.0);
  EXPECT_EQ(run.Run(), 0);
  const std::vector<std::string> expected = {
      "  HELLO",
      "  Part 1 Program 5",
      "  12345678R VOL:---",
      "0 ms  song.mid  MT-32 display text \"HELLO\": valid",
      // Cut at the screen's edge.
      "700 ms  song.mid  MT-32 display text \"LATE\": valid; not shown: the program-chang",
      "ch1 0     ch2 2     ch3 0     ch4 0     ch5 0     ch6 0     ch7 0     ch8 0",
      "song.mid has ended; Esc quits",
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(run.Row(3), "MT-32, first generation (1.0x)");
  // LATE counts here too: a message kept off the panel still reaches the callback.
  EXPECT_EQ(run.received.size(), run.events.size());
}

TEST(MonitorScreenTest, TheSoundingPartStandsOutOfThePartRow) {
  MonitorRun run;
  // Sets the volume to 0x50, the 80 in the part row. The checksum 0x0A brings the sum of address
  // and data to 0x80: 0x10 + 0x00 + 0x16 + 0x50 = 0x76.
  run.events = {At(0, Bytes{0xF0, 0x41, 0x10, 0x16, 0x12, 0x10, 0x00, 0x16, 0x50, 0x0A, 0xF7}),
                At(10, {0x93, 60, 100})};  // part 3
  run.QuitAt(1.0);
  std::uint8_t part2 = 0, part3 = 0;
  run.At(0.5, [&] {
    // The row starts with two blanks, so part n stands in column n + 2.
    part2 = run.console.screen().At(4, 4).attribute;
    part3 = run.console.screen().At(4, 5).attribute;
  });
  run.Run(1, monitor::UnitGeneration::kSecond);
  EXPECT_EQ(run.Row(4), "  12345678R VOL:80");
  EXPECT_NE(part2, part3);
  EXPECT_EQ(part3, 0x0F);
}

TEST(MonitorScreenTest, DrawsTheWideDisplaysAndTheirPictures) {
  MonitorRun run;
  sysex::DotPicture picture{};
  // A character cell holds two dot rows, so dot (r, c) lands on screen row 3 + r / 2, column 46 +
  // c. Dot (15, 15) is thus the lower half of row 10, column 61.
  picture[0][0] = picture[1][0] = picture[0][15] = picture[15][15] = true;
  // The first line is 13 characters and three blanks, which fills 16 columns and puts "second" on
  // the next line.
  const std::string letters = "XG FIRST LINE   second";
  Bytes xg{0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00};
  xg.insert(xg.end(), letters.begin(), letters.end());
  xg.push_back(0xF7);
  run.events = {At(0, sysex::Message("GS TEXT", {0x10, false, sysex::Model::kSc55}).bytes()),
                At(1, sysex::PictureMessage(picture)), At(2, xg)};
  run.QuitAt(1.0);
  run.Run();
  EXPECT_EQ(run.Row(3).find("No display message"), std::string::npos);
  EXPECT_EQ(run.Row(3).find("MT-32"), std::string::npos);
  EXPECT_EQ(run.Row(6), "SC-55");
  EXPECT_EQ(run.Row(7), "  GS TEXT");
  // The cut at 40 columns keeps the picture, from column 46 on, out of the comparison.
  EXPECT_EQ(Trimmed(run.Row(10).substr(0, 40)), "  XG FIRST LINE");
  EXPECT_EQ(Trimmed(run.Row(11).substr(0, 40)), "  second");
  const auto& screen = run.console.screen();
  EXPECT_EQ(screen.At(3, 46).code, 219);   // rows 0 and 1 of column 0
  EXPECT_EQ(screen.At(3, 61).code, 223);   // row 0 of column 15
  EXPECT_EQ(screen.At(10, 61).code, 220);  // row 15 of column 15
  EXPECT_EQ(screen.At(3, 47).code, ' ');
}

TEST(MonitorScreenTest, PlaysFasterWithSpeedAndKeepsRunningAfterNo) {
  MonitorRun run;
  run.events = {At(0, sysex::DisplayMessage("ONE")), At(10000, sysex::DisplayMessage("TWO"))};
  std::string atOneSecond;
  // At 10x the 10000 ms event is due at 1.0 s. The question is open from 0.2 to 0.3 s; if it held
  // the song up, TWO would come at 1.1 s, after this look.
  run.At(1.05, [&] { atOneSecond = run.Row(4); });
  run.console.PressKeyAt(run.start + 0.2, kKeyEsc);
  run.console.PressKeyAt(run.start + 0.3, 'n');
  std::string question, afterNo;
  run.At(0.25, [&] { question = run.Row(25); });
  run.At(0.4, [&] { afterNo = run.Row(25); });
  run.QuitAt(2.0);
  run.Run(10);
  EXPECT_EQ(atOneSecond, "  TWO");
  EXPECT_EQ(question, "Do you want to quit?");
  EXPECT_EQ(afterNo, "listening to song.mid at 10x; Esc quits");
}

// An input with names as long as ALSA clients give them, both ports gone.
class GoneInput : public midi::MidiInput {
 public:
  GoneInput(std::string where, std::string thru) : MidiInput(std::move(where)), thru_(std::move(thru)) {}
  void Take(std::vector<midi::InputPiece>&) override {}
  // Sleeps in real time, but 20 ms at most, so a long limit cannot slow the test down.
  bool Wait(std::chrono::milliseconds limit) override {
    std::this_thread::sleep_for(std::min(limit, std::chrono::milliseconds(20)));
    return false;
  }
  std::uint64_t Dropped() const override { return 0; }
  bool SourceGone() const override { return true; }
  // The 4096 is the count the status row has to show as held back.
  midi::ThruState Thru() const override { return {true, thru_, true, 4096, 0}; }

 private:
  std::string thru_;
};

TEST(MonitorScreenTest, TheStatusRowFitsAndKeepsItsKeyHintWhateverTheNamesAre) {
  struct Case {
    std::string where, source, thru;
  };
  const std::vector<Case> cases = {
      {"alsa:Glowpad:display", "20:0", "Munt MT-32"},
      {"alsa:Glowpad:display", "USB MIDI Interface With A Long Name:USB MIDI Interface MIDI 1",
       "Roland SC-55 Sound Canvas behind a long cable name:port 0"},
      {"alsa:Glowpad:display and jack:glowpad-monitor:display", std::string(120, 'S'), std::string(90, 'T')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    MonitorRun run;
    GoneInput input(c.where, c.thru);
    PortFeed feed(run.console, input, c.source);
    std::string status;
    // Taken during the run, since the quit question later replaces this row.
    run.At(0.2, [&] { status = run.console.screen().RowText(25); });
    run.QuitAt(0.5);
    RunMonitorScreen(run.console, feed, monitor::UnitGeneration::kFirst, nullptr);
    const std::string row = Trimmed(status);
    EXPECT_LE(row.size(), 80u);
    // The hint comes last, so a row merely cut at the edge would lose it; the names have to be
    // shortened instead.
    EXPECT_TRUE(row.ends_with("; Esc quits")) << row;
    // What is wrong stays readable: both ports still named as gone, the count whole.
    EXPECT_NE(row.find(c.source.substr(0, 3)), std::string::npos) << row;
    EXPECT_NE(row.find(" is gone; thru " + c.thru.substr(0, 3)), std::string::npos) << row;
    EXPECT_NE(row.find("4096 bytes held back"), std::string::npos) << row;
    // Names are to be shortened only when they must be. The first case has 4 + 10 = 14 characters
    // and keeps both whole; the third has 210, more than the row itself.
    const bool fitsWhole = c.source.size() + c.thru.size() < 30;
    EXPECT_EQ(row.find(c.source) != std::string::npos && row.find(c.thru) != std::string::npos, fitsWhole) << row;
  }
}

// These codes are a backslash, a tilde and a control code in ASCII, so they need mapping to the
// screen's code page, while a letter passes through.
TEST(MonitorScreenTest, Mt32SignsAreTheUnitsGlyphs) {
  EXPECT_EQ(Mt32Glyph(0x5C), 157);  // yen
  EXPECT_EQ(Mt32Glyph(0x7E), 26);   // right arrow
  EXPECT_EQ(Mt32Glyph(0x7F), 27);   // left arrow
  EXPECT_EQ(Mt32Glyph('A'), 'A');
}

}  // namespace
}  // namespace glowpad::screen
