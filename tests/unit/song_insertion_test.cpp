// SPDX-License-Identifier: MIT
#include "sysex/song_insertion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mido_dump.h"
#include "song_bytes.h"
#include "sysex/midi_file_reader.h"

namespace glowpad::sysex {
namespace {

// The events of the display messages as they go into a track, after their delta time.
const Bytes kHelloEvent = Join({{0xF0, 0x0E}, Bytes(kHello.begin() + 1, kHello.end())});
// The first F0 is the status byte and 0B the length of what follows it. HI is 12 bytes long with
// its own F0, so 11 remain; that F0 is skipped in the copy because it is already written.
const Bytes kHiEvent = Join({{0xF0, 0x0B}, Bytes(kHi.begin() + 1, kHi.end())});
// HELLO padded to 20 characters: checksum 0Ch.
const Bytes kPaddedHello = Join(
    {{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F}, Bytes(15, 0x20), {0x0C, 0xF7}});
// The whole message has 13 + 15 + 2 = 30 bytes, so 29 (1Dh) follow F0. It is built from the
// constant above it, which has to stay defined first because these are initialized in order.
const Bytes kPaddedHelloEvent = Join({{0xF0, 0x1D}, Bytes(kPaddedHello.begin() + 1, kPaddedHello.end())});

// At 96 ticks a quarter and 120 quarters a minute, 40 ms are 7.68 ticks.
struct InsertionCase {
  const char* name;
  // The complete file before the insertion, header chunk included.
  Bytes song;
  // Whole messages from F0 to F7, without the length byte that a track event needs. Their order
  // here is their order in the track.
  std::vector<Bytes> messages;
  // Message n belongs at n times this interval, counted from tick 0 and rounded to a whole tick
  // once. With 40 ms the second lands on 8 (7.68) and the third on 15 (15.36), so the deltas are 8
  // and 7; adding up rounded steps would give 16.
  unsigned intervalMs;
  // The complete file afterwards, so a wrong track length or a changed byte anywhere in it fails
  // the case.
  Bytes expected;
};

// A message that falls inside a delta time splits it: in the first case an event 10 ticks on
// becomes 8 ticks to the message and 2 from there to the event. SysEx cancels running status, so
// the next channel event must carry its status byte again, even when a meta event stands between
// them.
TEST(SongInsertion, MessagesGoToTheStartOfTheFirstTrack) {
  // Two cases fix less obvious results. An end of track at tick 5 moves to the last message at
  // tick 15, with a delta of 0. In the tempo case a quarter lasts 1,000,000 microseconds, so 500
  // ms are 48 ticks (30h) and the delta of 96 splits into two halves; the tempo event counts
  // although the first message is written ahead of it.
  const InsertionCase cases[] = {
      {"a channel event that relied on running status gets its status byte",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g'},
                                           {0x00, 0xC0, 0x05},
                                           {0x00, 0x90, 0x3C, 0x40},
                                           {0x0A, 0x3E, 0x40},
                                           {0x50, 0x80, 0x3C, 0x00},
                                           kEndOfTrack}))}),
       {kHello, kHi},
       40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           kHelloEvent,
                                           {0x00, 0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g'},
                                           {0x00, 0xC0, 0x05},
                                           {0x00, 0x90, 0x3C, 0x40},
                                           {0x08},
                                           kHiEvent,
                                           {0x02, 0x90, 0x3E, 0x40},
                                           {0x50, 0x80, 0x3C, 0x00},
                                           kEndOfTrack}))})},
      {"messages after the last event come before the end of the track",
       Join({Header(0, 1, 96), Track({0x05, 0xFF, 0x2F, 0x00})}),
       {kHello, kHi, kHello},
       40,
       Join(
           {Header(0, 1, 96), Track(Join({{0x00}, kHelloEvent, {0x08}, kHiEvent, {0x07}, kHelloEvent, kEndOfTrack}))})},
      {"the tempo set at tick 0 converts the interval",
       Join({Header(0, 1, 96),
             Track(Join({{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, {0x60, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       {kHello, kHi},
       500,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           kHelloEvent,
                                           {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},
                                           {0x30},
                                           kHiEvent,
                                           {0x30, 0x90, 0x3C, 0x40},
                                           kEndOfTrack}))})},
      {"running status across a meta event after a new message",
       Join({Header(0, 1, 96),
             Track(Join({{0x00, 0x90, 0x3C, 0x40}, {0x0A, 0xFF, 0x01, 0x01, 'A'}, {0x00, 0x3E, 0x40}, kEndOfTrack}))}),
       {kHello, kHi},
       40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           kHelloEvent,
                                           {0x00, 0x90, 0x3C, 0x40},
                                           {0x08},
                                           kHiEvent,
                                           {0x02, 0xFF, 0x01, 0x01, 'A'},
                                           {0x00, 0x90, 0x3E, 0x40},
                                           kEndOfTrack}))})},
      {"a delta time the insertion does not split keeps its bytes",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0x90, 0x3C, 0x40}, {0x80, 0x64, 0x80, 0x3C, 0x00}, kEndOfTrack}))}),
       {kHello},
       40,
       Join({Header(0, 1, 96),
             Track(
                 Join({{0x00}, kHelloEvent, {0x00, 0x90, 0x3C, 0x40}, {0x80, 0x64, 0x80, 0x3C, 0x00}, kEndOfTrack}))})},
      {"an interval of 0 puts them all at tick 0, in order",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       {kHello, kHi},
       0,
       Join({Header(0, 1, 96),
             Track(Join({{0x00}, kHelloEvent, {0x00}, kHiEvent, {0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))})},
      {"a first track without its end takes the rest at its end",
       Join({Header(1, 2, 96), Track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}),
             Track(Join({{0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       {kHello, kHi},
       40,
       Join({Header(1, 2, 96),
             Track(Join({{0x00}, kHelloEvent, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, {0x08}, kHiEvent})),
             Track(Join({{0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))})},
  };
  for (const InsertionCase& c : cases) {
    // Adds the case name to a failure below, since the checks are the same lines for each case.
    SCOPED_TRACE(c.name);
    const SongInsertion result = AddMessagesToSong(c.song, c.messages, c.intervalMs);
    EXPECT_EQ(result.error, "");
    // Compared as hex text, so that a mismatch prints as readable bytes.
    EXPECT_EQ(HexBytes(result.song), HexBytes(c.expected));
  }
}

// A song is refused as a whole, with a reason and no output. The fault in the second track shows
// that the tracks after the first are checked too, though messages go only into the first.
TEST(SongInsertion, SongsThatCannotTakeMessages) {
  const struct {
    const char* name;
    Bytes song;
    // The exact text. The offset in it counts from 0: 14 header bytes, 12 for the first track and
    // 8 for the second track's chunk header put the delta time at 34 and the stray data byte at
    // 35.
    std::string error;
  } cases[] = {
      {"zero-length file", {}, "it cannot be read: the file is empty"},
      {"a raw SysEx file", kHello, "it cannot be read: not a Standard MIDI File: it does not start with \"MThd\""},
      {"format 2", Join({Header(2, 1, 96), Track(kEndOfTrack)}),
       "it cannot be read: it is a format 2 file; only formats 0 and 1 are read"},
      {"truncated track", Join({Header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x00, 0x90}}),
       "it cannot be read: the file ends inside track 1"},
      {"a fault after the first track", Join({Header(1, 2, 96), Track(kEndOfTrack), Track({0x00, 0x3C})}),
       "it cannot be read: a data byte has no status byte before it at byte 35"},
      {"no track", Header(1, 0, 96), "it has no track"},
  };
  // The struct has no name, so the element type has to be deduced.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SongInsertion result = AddMessagesToSong(c.song, {kHello}, 40);
    EXPECT_EQ(result.error, c.error);
    // No partly changed song may come back with an error.
    EXPECT_TRUE(result.song.empty());
  }
}

// A format 1 song of three tracks, as a sequencer writes it: a conductor
// track with the title, metre and tempo map, and two instrument tracks.
const Bytes kConductor = Join({{0x00, 0xFF, 0x03, 0x05, 'T', 'i', 't', 'l', 'e'},
                               {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08},
                               {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                               {0x83, 0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},
                               kEndOfTrack});
// The notes after the first rely on running status 91h, and a velocity of 0 ends a note. Nothing
// is inserted into this track, so those omitted status bytes must stay omitted. Its last event is
// at 96 + 384 = 480 ticks.
const Bytes kBass = Join({{0x00, 0xFF, 0x03, 0x04, 'B', 'a', 's', 's'},
                          {0x00, 0xC1, 0x21},
                          {0x00, 0x91, 0x28, 0x64},
                          {0x60, 0x28, 0x00},
                          {0x00, 0x2B, 0x64},
                          {0x83, 0x00, 0x2B, 0x00},
                          kEndOfTrack});
// The delta 81 40 is 128 + 64 = 192 ticks, and the event after it uses running status 92h.
const Bytes kPiano = Join({{0x00, 0xB2, 0x07, 0x64}, {0x00, 0x92, 0x3C, 0x50}, {0x81, 0x40, 0x3C, 0x00}, kEndOfTrack});
const Bytes kSong = Join({Header(1, 3, 96), Track(kConductor), Track(kBass), Track(kPiano)});

// Only the first track may change, by the three events and the one delta time that they split.
TEST(SongInsertion, FormatOneSongKeepsEveryOtherByte) {
  const SongInsertion result = AddMessagesToSong(kSong, {kHello, kHi, kPaddedHello}, 40);
  // Stops here on an error, because the checks below need the song.
  ASSERT_EQ(result.error, "");
  // Ticks 0, 8 and 15: before the tempo change at 384, whose delta shrinks.
  const Bytes conductor = Join({{0x00},
                                kHelloEvent,
                                {0x00, 0xFF, 0x03, 0x05, 'T', 'i', 't', 'l', 'e'},
                                {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08},
                                {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                                {0x08},
                                kHiEvent,
                                {0x07},
                                kPaddedHelloEvent,
                                {0x82, 0x71, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},
                                kEndOfTrack});
  // In the expected track the tempo change keeps its tick: 384 - 15 = 369, written 82 71 (2 x 128
  // + 113). The other two tracks are the input constants themselves.
  EXPECT_EQ(HexBytes(result.song), HexBytes(Join({Header(1, 3, 96), Track(conductor), Track(kBass), Track(kPiano)})));

  // The result reads back whole with the same events at the same ticks.
  const MidiReading reading = ReadMidiFile({std::span(result.song)});
  EXPECT_EQ(reading.error, "");
  std::vector<std::string> sysex;
  for (const MidiItem& item : reading.items) {
    // Items of other kinds give a null pointer here and are skipped.
    if (const auto* message = std::get_if<MidiSysex>(&item)) {
      // The tick is counted from the start of the track, not from the event before, so it shows
      // the rounded positions directly.
      sysex.push_back(std::to_string(message->at.tick) + (message->message.Valid() ? " valid" : " not valid"));
    }
  }
  // Comparing the whole list also catches a lost, doubled or reordered message.
  EXPECT_EQ(sysex, (std::vector<std::string>{"0 valid", "8 valid", "15 valid"}));
}

// mido reads the song with the messages in it and plays them at the times
// the ticks stand for (8 ticks: 41.7 ms; 15 ticks: 78.1 ms).
TEST(SongInsertion, MidoPlaysTheResult) {
  // The same call as in the test above, here judged by a reader that shares no code with the
  // insertion.
  const SongInsertion result = AddMessagesToSong(kSong, {kHello, kHi, kPaddedHello}, 40);
  ASSERT_EQ(result.error, "");
  // The dump lists each track by absolute tick and writes out status bytes that the file omits,
  // such as 91 in track 1. The play lines come from the ticks and the tempo: 8 / 96 x 0.5 s =
  // 0.0417 s. The tempo change still has to appear at tick 384.
  EXPECT_EQ(
      DumpWithMido(result.song),
      "type 1 tracks 3 ticks_per_beat 96\n"
      "track 0 tick 0 F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7\n"
      "track 0 tick 0 meta track_name\n"
      "track 0 tick 0 meta time_signature\n"
      "track 0 tick 0 meta set_tempo 500000\n"
      "track 0 tick 8 F0 41 10 16 12 20 00 00 48 49 4F F7\n"
      "track 0 tick 15 F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 0C F7\n"
      "track 0 tick 384 meta set_tempo 1000000\n"
      "track 0 tick 384 meta end_of_track\n"
      "track 1 tick 0 meta track_name\n"
      "track 1 tick 0 C1 21\n"
      "track 1 tick 0 91 28 64\n"
      "track 1 tick 96 91 28 00\n"
      "track 1 tick 96 91 2B 64\n"
      "track 1 tick 480 91 2B 00\n"
      "track 1 tick 480 meta end_of_track\n"
      "track 2 tick 0 B2 07 64\n"
      "track 2 tick 0 92 3C 50\n"
      "track 2 tick 192 92 3C 00\n"
      "track 2 tick 192 meta end_of_track\n"
      "play 0.0000 s F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7\n"
      "play 0.0417 s F0 41 10 16 12 20 00 00 48 49 4F F7\n"
      "play 0.0781 s F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 0C F7\n");
}

}  // namespace
}  // namespace glowpad::sysex
