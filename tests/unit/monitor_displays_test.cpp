// SPDX-License-Identifier: MIT
#include "monitor/unit_displays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sysex/display_message.h"
#include "sysex/dot_picture.h"
#include "sysex/sysex_stream.h"

namespace glowpad::monitor {
namespace {

using sysex::Address;
using sysex::Bytes;

// Plays timed MIDI messages into the display models and compares what their screens show with
// literal text or dots. Small builders make the SysEx messages, Parsed turns them into what
// OnSysex takes, and Play feeds a script to one UnitDisplays in order. The MT-32 cases run as
// tables, once for each unit generation, because the two treat text, notes and resets differently.
// Later tests check the reasons given for refusals, which units count as addressed, and the text
// and pictures of the SC-55 and XG displays.
Bytes Mt32Set(const Address& address, const std::string& data) {
  return sysex::RolandDataSet(0x10, sysex::kMt32, address, Bytes(data.begin(), data.end()));
}
Bytes Mt32Text(const std::string& text, std::uint8_t offset = 0) { return Mt32Set({0x20, 0x00, offset}, text); }
// The checksum is the last byte before F7. Flipping its lowest bit makes it wrong but keeps it
// below 80h, so it is still read as data and not as a status byte.
Bytes WithBadChecksum(Bytes message) {
  message[message.size() - 2] ^= 0x01;
  return message;
}
// The data is one zero byte. It needs the count-and-character constructor, since a plain "\0"
// literal would convert to an empty string.
const Bytes kDisplayReset = Mt32Set({0x20, 0x01, 0x00}, std::string(1, '\0'));
const Bytes kNoteOnPart2{0x91, 60, 100};     // channel 2: part 1
const Bytes kRhythmNote{0x99, 36, 100};      // channel 10: the rhythm part
const Bytes kNoteOnChannel1{0x90, 60, 100};  // no part listens on channel 1
const Bytes kNoteOnVelocity0{0x91, 60, 0};
const Bytes kProgramChange{0xC2, 4};  // channel 3: part 2, program 5

// One event of a script: a message and when it arrives.
struct Step {
  int atMs;
  Bytes bytes;
};

// Takes only the first item of the stream. It throws if there is none or if that item is not a
// SysEx message, so a badly built test message fails here.
sysex::ParsedMessage Parsed(const Bytes& bytes) {
  auto items = sysex::ParseSysexStream(bytes);
  return std::get<sysex::ParsedMessage>(items.at(0));
}

// Steps go in as listed, without sorting, so a script must give its times in rising order. Each
// step needs at least one byte, because the first byte picks the call.
void Play(UnitDisplays& displays, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.bytes[0] == sysex::kStartOfExclusive) {
      displays.OnSysex(Parsed(step.bytes), Millis{step.atMs});
    } else {
      displays.OnChannelMessage(step.bytes, Millis{step.atMs});
    }
  }
}

std::string Shown(const LcdCells& cells) { return std::string(cells.begin(), cells.end()); }
// Fills with blanks up to the width, and cuts text that is longer. A width of 19 leaves exactly
// the last of the 20 LCD cells free for the "A" in one case below.
std::string Padded(std::string text, std::size_t width = kLcdCells) {
  text.resize(width, ' ');
  return text;
}
// The main screen before any master volume has arrived: dashes stand in place of the number.
const std::string kMain = Padded("12345678R VOL:---");

// lookAtMs is the time at which the cells are read. It must not lie before the last step, and it
// decides whether a timed screen is still up.
struct LcdCase {
  const char* name;
  std::vector<Step> steps;
  int lookAtMs;
  std::string expected;
};

// Each case gets its own UnitDisplays, so no text or running screen carries over from the case
// before.
void ExpectCases(UnitGeneration generation, const std::vector<LcdCase>& cases) {
  for (const LcdCase& c : cases) {
    UnitDisplays displays(generation);
    Play(displays, c.steps);
    // Moves the clock past the last step, so that a program-change or error screen whose time is
    // over gives way before the cells are read.
    displays.AdvanceTo(Millis{c.lookAtMs});
    EXPECT_EQ(Shown(displays.mt32().Cells()), c.expected) << c.name;
  }
}

// Here a text owns all 20 cells: "HI" at offset 5 blanks cells 0 to 4 and everything after it.
// Text that arrives under a timed screen is dropped, not kept for later, which is why NEW never
// appears and OLD returns after the error. C2 04 shows as "Part 2 Program 5" because channel 3 is
// part 2 and programs are shown counting from 1.
TEST(Mt32DisplayTest, FirstGenerationWritesEveryCellAndIsCoveredByNotesAndProgramChanges) {
  // The literal "A\x01" "B" is split because a hex escape takes every hex digit that follows, so
  // the B would become part of it. Text with a 00h inside is given an explicit length, since the
  // string would otherwise end there.
  ExpectCases(
      UnitGeneration::kFirst,
      {
          {"nothing yet: the main screen", {}, 0, kMain},
          {"short text padded", {{0, Mt32Text("HELLO")}}, 10, Padded("HELLO")},
          {"20 characters", {{0, Mt32Text("ABCDEFGHIJKLMNOPQRST")}}, 10, "ABCDEFGHIJKLMNOPQRST"},
          {"longer than 20: cut", {{0, Mt32Text("ABCDEFGHIJKLMNOPQRSTUV")}}, 10, "ABCDEFGHIJKLMNOPQRST"},
          {"a shorter text blanks the rest", {{0, Mt32Text("LONGER TEXT")}, {50, Mt32Text("HI")}}, 60, Padded("HI")},
          {"00h in the middle is a blank", {{0, Mt32Text(std::string("AB\0CD", 5))}}, 10, Padded("AB CD")},
          {"offset address: the cells before it blank",
           {{0, Mt32Text("ABCDEFG")}, {50, Mt32Text("HI", 5)}},
           60,
           Padded("     HI")},
          {"code 01h is a blank",
           {{0, Mt32Text("A\x01"
                         "B")}},
           10,
           Padded("A B")},
          {"7Fh and 5Ch are drawn", {{0, Mt32Text("\x5C\x7E\x7F")}}, 10, Padded("\x5C\x7E\x7F")},
          {"display reset is not known", {{0, Mt32Text("HELLO")}, {50, kDisplayReset}}, 60, Padded("HELLO")},
          {"a note on a part returns to the main screen", {{0, Mt32Text("HELLO")}, {50, kNoteOnPart2}}, 60, kMain},
          {"a rhythm note too", {{0, Mt32Text("HELLO")}, {50, kRhythmNote}}, 60, kMain},
          {"a note on channel 1 starts no voice", {{0, Mt32Text("HELLO")}, {50, kNoteOnChannel1}}, 60, Padded("HELLO")},
          {"velocity 0 is a note off", {{0, Mt32Text("HELLO")}, {50, kNoteOnVelocity0}}, 60, Padded("HELLO")},
          {"program change after the text covers it",
           {{0, Mt32Text("HELLO")}, {50, kProgramChange}},
           60,
           Padded("Part 2 Program 5")},
          {"... and the main screen follows it",
           {{0, Mt32Text("HELLO")}, {50, kProgramChange}},
           50 + static_cast<int>(kProgramScreenTime.count()),
           kMain},
          {"text while the program-change screen is up is not shown",
           {{0, kProgramChange}, {100, Mt32Text("HELLO")}},
           100 + static_cast<int>(kProgramScreenTime.count()),
           kMain},
          {"text after the program-change screen ended is shown",
           {{0, kProgramChange}, {static_cast<int>(kProgramScreenTime.count()), Mt32Text("HELLO")}},
           static_cast<int>(kProgramScreenTime.count()) + 10,
           Padded("HELLO")},
          {"bad checksum: the unit's error",
           {{0, WithBadChecksum(Mt32Text("HELLO"))}},
           10,
           Padded("Exc. Checksum Error")},
          {"text while the error is up is not shown",
           {{0, Mt32Text("OLD")}, {10, WithBadChecksum(Mt32Text("BAD"))}, {20, Mt32Text("NEW")}},
           20 + static_cast<int>(kErrorScreenTime.count()),
           Padded("OLD")},
      });
}

// Here a text changes only the cells it is sent to: "HI" over "LONGER TEXT" gives "HINGER TEXT",
// and "XY", 00h, "Z" over "ABCDE" gives "XYCDE" because the Z after 00h is not written. A display
// reset brings back the main screen but leaves the cells as they were, so a later "J" shows
// "JELLO".
TEST(Mt32DisplayTest, SecondGenerationWritesOnlyTheCellsSentAndKeepsItsText) {
  // The error case is looked at twice: 10 ms after the bad message, with the error up, and exactly
  // kErrorScreenTime after it, when the screen has ended and HELLO is back.
  ExpectCases(
      UnitGeneration::kSecond,
      {
          {"short text on a blank display", {{0, Mt32Text("HELLO")}}, 10, Padded("HELLO")},
          {"20 characters", {{0, Mt32Text("ABCDEFGHIJKLMNOPQRST")}}, 10, "ABCDEFGHIJKLMNOPQRST"},
          {"a shorter text leaves the rest",
           {{0, Mt32Text("LONGER TEXT")}, {50, Mt32Text("HI")}},
           60,
           Padded("HINGER TEXT")},
          {"00h ends the text", {{0, Mt32Text("ABCDE")}, {50, Mt32Text(std::string("XY\0Z", 4))}}, 60, Padded("XYCDE")},
          {"offset address writes from there",
           {{0, Mt32Text("ABCDEFG")}, {50, Mt32Text("xy", 3)}},
           60,
           Padded("ABCxyFG")},
          {"past the last cell nothing is written", {{0, Mt32Text("ABC", 19)}}, 10, Padded("", 19) + "A"},
          {"code 01h is a blank",
           {{0, Mt32Text("A\x01"
                         "B")}},
           10,
           Padded("A B")},
          {"display reset returns to the main screen", {{0, Mt32Text("HELLO")}, {50, kDisplayReset}}, 60, kMain},
          {"after a display reset the old text is still beneath",
           {{0, Mt32Text("HELLO")}, {50, kDisplayReset}, {60, Mt32Text("J")}},
           70,
           Padded("JELLO")},
          {"a note does not cover it",
           {{0, Mt32Text("HELLO")}, {50, kNoteOnPart2}, {51, kRhythmNote}},
           60,
           Padded("HELLO")},
          {"nor a program change", {{0, Mt32Text("HELLO")}, {50, kProgramChange}}, 60, Padded("HELLO")},
          {"program change on the main screen shows its screen", {{0, kProgramChange}}, 10, Padded("Part 2 Program 5")},
          {"text while the program-change screen is up is shown",
           {{0, kProgramChange}, {100, Mt32Text("HELLO")}},
           110,
           Padded("HELLO")},
          {"bad checksum: the unit's error over the text",
           {{0, Mt32Text("HELLO")}, {50, WithBadChecksum(Mt32Text("BAD"))}},
           60,
           Padded("Exc. Checksum Error")},
          {"... and the text again after it",
           {{0, Mt32Text("HELLO")}, {50, WithBadChecksum(Mt32Text("BAD"))}},
           50 + static_cast<int>(kErrorScreenTime.count()),
           Padded("HELLO")},
      });
}

TEST(Mt32DisplayTest, CodesAbove7FhAreBlanksInBothGenerations) {
  // Only a song file's event can carry such a byte; the model draws it blank.
  const Bytes data{0x41, 0x80, 0xFF, 0x42};
  // Calls Mt32Display directly, because in a byte stream 80h and FFh would be taken as status
  // bytes and never reach the text. Each becomes one blank, so "A" and "B" end up two cells apart.
  for (UnitGeneration generation : {UnitGeneration::kFirst, UnitGeneration::kSecond}) {
    Mt32Display display(generation);
    ASSERT_TRUE(display.OnText(data, 0, Millis{0}));
    EXPECT_EQ(Shown(display.Cells()), Padded("A  B")) << GenerationName(generation);
  }
}

TEST(Mt32DisplayTest, MainScreenShowsMasterVolumeAndSoundingParts) {
  UnitDisplays displays(UnitGeneration::kSecond);
  // 50h is 80 in decimal, the number the main screen then shows in place of the dashes.
  Play(displays, {{0, Mt32Set({0x10, 0x00, 0x16}, "\x50")}});
  EXPECT_EQ(Shown(displays.mt32().Cells()), Padded("12345678R VOL:80"));
  // A data set from 10 00 10 on that reaches 16h: its seventh byte.
  Play(displays, {{1, Mt32Set({0x10, 0x00, 0x10}, std::string("\x01\x02\x03\x04\x05\x06\x2A\x07", 8))}});
  // The data starts at 10h, so its byte at index 6 belongs to 16h: 2Ah, which is 42. The 07h after
  // it belongs to 17h and must not replace the volume.
  EXPECT_EQ(displays.mt32().masterVolume(), 42);
  // One that ends before 16h says nothing of it.
  Play(displays, {{2, Mt32Set({0x10, 0x00, 0x10}, "\x01\x02")}});
  // Two bytes from 10h reach only 11h, so the volume stays at 42.
  EXPECT_EQ(displays.mt32().masterVolume(), 42);

  Play(displays, {{3, kNoteOnPart2}, {3, kRhythmNote}, {3, kNoteOnChannel1}});
  EXPECT_TRUE(displays.mt32().PartSounding(0));
  EXPECT_TRUE(displays.mt32().PartSounding(kRhythmPart));
  // No other part may sound. This also shows that the note on channel 1 was not given to a part.
  for (std::size_t part = 1; part < kRhythmPart; ++part) EXPECT_FALSE(displays.mt32().PartSounding(part)) << part;
  // Ends the same key twice, once with a real note off and once with a note on of velocity 0. The
  // second finds nothing left to end, and the part must still read as silent.
  Play(displays, {{4, Bytes{0x81, 60, 0}}, {4, kNoteOnVelocity0}});
  EXPECT_FALSE(displays.mt32().PartSounding(0));
}

// OnSysex reports what it recognised apart from whether it was shown, so a refused message still
// has a kind and, for some, a reason.
TEST(UnitDisplaysTest, SaysWhyAMessageIsNotShown) {
  UnitDisplays displays(UnitGeneration::kFirst);
  displays.OnChannelMessage(kProgramChange, Millis{0});
  const Outcome covered = displays.OnSysex(Parsed(Mt32Text("HELLO")), Millis{10});
  EXPECT_FALSE(covered.shown);
  EXPECT_EQ(covered.why, "the program-change screen is up");
  // The program change came at 0 ms, so the deadline equals the screen time itself. The refused
  // text must not have moved it.
  EXPECT_EQ(displays.Deadline(), Millis{kProgramScreenTime});

  // The reset is recognised by kind but not shown, since the first generation does not act on it.
  const Outcome reset = displays.OnSysex(Parsed(kDisplayReset), Millis{5000});
  EXPECT_FALSE(reset.shown);
  EXPECT_EQ(reset.recognised.kind, Kind::kMt32DisplayReset);

  Bytes cut = Mt32Text("HELLO");
  // Without its F7 the message has no end, although its text and checksum are all there.
  cut.pop_back();
  const Outcome cutShort = displays.OnSysex(Parsed(cut), Millis{5001});
  EXPECT_FALSE(cutShort.shown);
  EXPECT_EQ(cutShort.why, "the message is cut short");
  // No deadline means no timed screen is up: a message cut short does not raise the checksum error
  // screen.
  EXPECT_EQ(displays.Deadline(), std::nullopt);
}

// A unit counts as spoken to only once a SysEx of its own arrives. GM System On and channel
// messages name no particular unit, so none of the three flags may be set by them.
TEST(UnitDisplaysTest, PanelsAreThoseTheStreamSpokeTo) {
  UnitDisplays displays(UnitGeneration::kSecond);
  EXPECT_FALSE(displays.Spoken(Unit::kMt32) || displays.Spoken(Unit::kSc55) || displays.Spoken(Unit::kXg));
  displays.OnSysex(Parsed(Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}), Millis{0});  // GM System On
  displays.OnChannelMessage(kNoteOnPart2, Millis{0});
  EXPECT_FALSE(displays.Spoken(Unit::kMt32) || displays.Spoken(Unit::kSc55) || displays.Spoken(Unit::kXg));
  displays.OnSysex(Parsed(sysex::Message("HI", {0x10, false, sysex::Model::kSc55}).bytes()), Millis{1});
  EXPECT_TRUE(displays.Spoken(Unit::kSc55));
  EXPECT_FALSE(displays.Spoken(Unit::kMt32));
  EXPECT_FALSE(displays.Spoken(Unit::kXg));
}

// The cells come as one run with no break between lines, so an XG second line starts at index
// kXgColumns.
std::string Text(const WideCells& cells) { return std::string(cells.begin(), cells.end()); }

// A new SC-55 text replaces the whole display, as on the first-generation MT-32, but a bad
// checksum only drops the message and raises no error.
TEST(WideDisplaysTest, Sc55TextReplacesTheLastAndIgnoresABadChecksum) {
  UnitDisplays displays(UnitGeneration::kSecond);
  auto sc55 = [](const std::string& text, std::uint8_t offset = 0) {
    return sysex::RolandDataSet(0x10, sysex::kSc55Display, {0x10, 0x00, offset}, Bytes(text.begin(), text.end()));
  };
  EXPECT_TRUE(displays.OnSysex(Parsed(sc55("LONG GS TEXT")), Millis{0}).shown);
  EXPECT_TRUE(displays.OnSysex(Parsed(sc55("HI\x01!", 4)), Millis{1}).shown);
  // Offset 4 blanks the first four cells, so nothing of "LONG" remains, and the 01h between HI and
  // the exclamation mark is drawn as a blank.
  EXPECT_EQ(Text(displays.sc55().text()), Padded("    HI !", kWideCells));
  const Outcome bad = displays.OnSysex(Parsed(WithBadChecksum(sc55("BAD"))), Millis{2});
  EXPECT_FALSE(bad.shown);
  EXPECT_EQ(Text(displays.sc55().text()), Padded("    HI !", kWideCells));
  // A bad checksum for the SC-55 is no error on the MT-32.
  EXPECT_EQ(Shown(displays.mt32().Cells()), kMain);
}

// The four corners look the same when the picture is mirrored or its axes are swapped. The dot at
// row 7, column 9 does not, so it is the one that shows such a mistake.
TEST(WideDisplaysTest, Sc55PictureReadsBackWhatTheWriterLaidOut) {
  sysex::DotPicture picture{};
  picture[0][0] = picture[0][15] = picture[15][0] = picture[15][15] = picture[7][9] = true;
  UnitDisplays displays(UnitGeneration::kSecond);
  EXPECT_TRUE(displays.OnSysex(Parsed(sysex::PictureMessage(picture)), Millis{0}).shown);
  ASSERT_TRUE(displays.sc55().picture().has_value());
  EXPECT_EQ(*displays.sc55().picture(), picture);
}

// The buffer is filled with F7 first. Seven head bytes and the data then cover all but the last
// byte, which stays as the end of the message. This form carries no checksum.
Bytes XgMessage(std::uint8_t high, std::uint8_t mid, std::uint8_t low, const Bytes& data) {
  Bytes message(data.size() + 8, 0xF7);
  const std::uint8_t head[] = {0xF0, 0x43, 0x10, 0x4C, high, mid, low};
  std::copy(std::begin(head), std::end(head), message.begin());
  std::copy(data.begin(), data.end(), message.begin() + 7);
  return message;
}

// The 48 bytes are three groups of 16, one byte a row, for columns 0 to 6, 7 to 13, and 14 and 15.
// Bit 6 is the leftmost dot of a group: column 6 is bit 0 of the first group, column 7 is bit 6 of
// the second, and column 15 is bit 5 of the third.
TEST(WideDisplaysTest, XgPictureDotsInEveryCornerAndAtTheByteBorders) {
  Bytes data(sysex::kXgPictureBytes, 0x00);
  data[0] = 0x40;        // row 0, column 0: bit 6 of the first group
  data[15] = 0x40;       // row 15, column 0
  data[32 + 0] = 0x20;   // row 0, column 15: bit 5 of the third group
  data[32 + 15] = 0x20;  // row 15, column 15
  data[3] |= 0x01;       // row 3, column 6: bit 0 of the first group
  data[16 + 4] = 0x40;   // row 4, column 7: bit 6 of the second group
  data[32 + 5] = 0x40;   // row 5, column 14
  data[32 + 6] = 0x1F;   // bits below 5 of the third group show nothing
  UnitDisplays displays(UnitGeneration::kSecond);
  EXPECT_TRUE(displays.OnSysex(Parsed(XgMessage(0x07, 0x00, 0x00, data)), Millis{0}).shown);
  ASSERT_TRUE(displays.xg().picture().has_value());
  const sysex::DotPicture& dots = *displays.xg().picture();
  // Dots are gathered row by row, so the expected list must be sorted by row and then column. A
  // failure then prints positions instead of a grid.
  std::vector<std::pair<int, int>> on;
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      if (dots[row][column]) on.emplace_back(row, column);
    }
  }
  const std::vector<std::pair<int, int>> expected{{0, 0}, {0, 15}, {3, 6}, {4, 7}, {5, 14}, {15, 0}, {15, 15}};
  EXPECT_EQ(on, expected);

  // A picture short of its 48 bytes changes nothing.
  const Outcome shortOne = displays.OnSysex(Parsed(XgMessage(0x07, 0x00, 0x00, Bytes(47, 0x7F))), Millis{1});
  EXPECT_FALSE(shortOne.shown);
  EXPECT_EQ(*displays.xg().picture(), dots);
}

TEST(WideDisplaysTest, XgLettersFillTwoLinesOfSixteen) {
  UnitDisplays displays(UnitGeneration::kFirst);
  // The first sixteen characters end exactly at the exclamation mark, so the second line begins by
  // position alone, with no line-break code. The rest is 11 characters and is padded with blanks.
  const std::string text = "FIRST LINE here!second line";
  EXPECT_TRUE(displays.OnSysex(Parsed(XgMessage(0x06, 0x00, 0x00, Bytes(text.begin(), text.end()))), Millis{0}).shown);
  const std::string shown = Text(displays.xg().text());
  EXPECT_EQ(shown.substr(0, kXgColumns), "FIRST LINE here!");
  EXPECT_EQ(shown.substr(kXgColumns), Padded("second line", kXgColumns));
  EXPECT_TRUE(displays.Spoken(Unit::kXg));
}

}  // namespace
}  // namespace glowpad::monitor
