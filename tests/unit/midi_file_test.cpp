// SPDX-License-Identifier: MIT
#include "sysex/midi_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "mido_dump.h"
#include "song_bytes.h"
#include "sysex/midi_file_reader.h"
#include "sysex/midi_file_writer.h"
#include "sysex/song_clock.h"
#include "sysex/song_reader.h"

namespace glowpad::sysex {
namespace {

std::string Hex(std::uint8_t byte) { return HexBytes(std::span(&byte, 1)); }

// Starts a line with the track counted from 1 and ends in a space for the caller to go on: track 0
// at tick 40 and 0.04 s gives "1: tick 40 0.040000 s ". Six decimals make the tables compare times
// to the microsecond, not bit by bit.
std::string When(std::size_t track, const SongTime& at) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.6f", at.seconds);
  return std::to_string(track + 1) + ": tick " + std::to_string(at.tick) + " " + seconds + " s ";
}

// One line per item with the fields a reader of the file relies on.
std::string Describe(const MidiItem& item) {
  // The alternatives are tried in turn and MidiSysex is what remains; the std::get below throws if
  // MidiItem gains another alternative that is not handled before it.
  if (const auto* track = std::get_if<TrackStart>(&item)) {
    return "track " + std::to_string(track->track + 1) + " at " + std::to_string(track->offset) + ", " +
           std::to_string(track->length) + " bytes";
  }
  if (const auto* event = std::get_if<MidiEvent>(&item)) {
    std::string text = When(event->track, event->at) + Hex(event->status);
    if (event->status == kMetaEvent) text += " " + Hex(event->metaType);
    if (event->runningStatus) text += " running";
    // The range runs from the first byte of the delta time to one past the last data byte. A tempo
    // event after a 14-byte file header and an 8-byte track header covers 22..29: delta, FF, 51,
    // length and three data bytes.
    text +=
        " at " + std::to_string(event->offset) + ".." + std::to_string(event->end) + " [" + HexBytes(event->data) + "]";
    // Long data is kept only as a head, while dataSize still tells the full count, so 20 bytes
    // kept as 16 end in "of 20".
    if (event->dataSize > event->data.size()) text += " of " + std::to_string(event->dataSize);
    return text;
  }
  if (const auto* junk = std::get_if<MidiJunk>(&item)) {
    return When(junk->track, junk->at) + "junk " + std::to_string(junk->junk.start) + ".." +
           std::to_string(junk->junk.end) + " " + HexBytes(junk->junk.head);
  }
  const auto& sysex = std::get<MidiSysex>(item);
  // The enumerators' values index these two arrays, so both must keep the order of their enums. A
  // new enumerator without a name here would shift the words or read past the end.
  static const char* const kEndings[] = {"F7", "end of input", "next F0", "status byte"};
  static const char* const kVerdicts[] = {"not checked", "ok", "bad", "missing"};
  const ParsedMessage& m = sysex.message;
  return When(sysex.track, sysex.at) + "sysex " + std::to_string(m.start) + ".." + std::to_string(m.end) + " " +
         kEndings[static_cast<int>(m.ending)] + " " + kVerdicts[static_cast<int>(m.checksum)] +
         (m.Valid() ? " valid" : " not valid");
}

// The reading as text, so a failed comparison prints readable lines. Lines found before a fault
// stay beside its error.
struct Reading {
  std::vector<std::string> lines;
  std::string error;
};

Reading Read(const std::vector<std::span<const std::uint8_t>>& pieces) {
  const MidiReading reading = ReadMidiFile(pieces);
  Reading described{{}, reading.error};
  for (const MidiItem& item : reading.items) described.lines.push_back(Describe(item));
  return described;
}

Reading Read(const Bytes& file) { return Read({std::span(file)}); }

// Seven bits go into each byte, highest group first, and all bytes but the last have the top bit
// set: 0x80 is 1 * 128 + 0, hence 81 00. The values include both sides of each change in length,
// up to the largest of 28 bits.
TEST(MidiFile, VariableLengthQuantities) {
  const struct {
    std::uint32_t value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {0x40, {0x40}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {0x2000, {0xC0, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& c : cases) {
    Bytes out;
    AppendVariableLength(out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
  }
}

// 0x10000000 is the first value that needs a 29th bit. In a build with NDEBUG the macro runs the
// call without expecting death, so there the test checks no outcome.
TEST(MidiFileDeathTest, VariableLengthQuantityPastFourBytesIsACallersError) {
  Bytes out;
  EXPECT_DEBUG_DEATH(AppendVariableLength(out, 0x10000000), "28 bits");
}

TEST(MidiFile, SequenceFileHoldsATempoTheMessagesAndTheEnd) {
  // 500 ticks a quarter note (01 F4) at 500000 microseconds a quarter note (07 A1 20) make one
  // tick a millisecond, so the gap of 40 ms is the delta 28h. The track length 2Ah is 7 + 17 + 14
  // + 4 = 42 bytes, and each SysEx length leaves out F0 but counts F7: 0E for the 15 bytes of
  // kHello.
  const Bytes expected = Join({
      {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xF4},
      {'M', 'T', 'r', 'k', 0, 0, 0, 0x2A},
      {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
      {0x00, 0xF0, 0x0E, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7},
      {0x28, 0xF0, 0x0B, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7},
      {0x00, 0xFF, 0x2F, 0x00},
  });
  EXPECT_EQ(SysexSequenceFile({kHello, kHi}, 40), expected);
}

// A gap of 200 takes a two-byte delta time (81 48), which the gap of 40 in the test above does not
// reach.
TEST(MidiFile, WrittenFileReadsBackWithItsMessagesAndTimes) {
  const Bytes padded = DisplayMessage(PaddedToDisplay("HELLO"));
  const Bytes file = SysexSequenceFile({kHello, kHi, padded}, 200);
  MidiReading reading = ReadMidiFile({std::span(file)});
  EXPECT_EQ(reading.error, "");
  std::vector<MidiSysex> messages;
  for (MidiItem& item : reading.items) {
    if (auto* sysex = std::get_if<MidiSysex>(&item)) messages.push_back(std::move(*sysex));
  }
  // Stops the test on a wrong count, since the loop below indexes three messages.
  ASSERT_EQ(messages.size(), 3u);
  const double seconds[] = {0.0, 0.2, 0.4};
  const Bytes* sent[] = {&kHello, &kHi, &padded};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(messages[i].at.seconds, seconds[i]);
    EXPECT_EQ(messages[i].at.tick, 200 * i);
    EXPECT_EQ(messages[i].message.head, *sent[i]);
    EXPECT_TRUE(messages[i].message.Valid());
  }
}

// Another reader, mido, finds the same events and plays them at the same times.
TEST(MidiFile, MidoReadsTheWrittenFile) {
  // At 500 ticks and 500000 microseconds a beat, tick 40 must play at 0.04 s. The dump's play
  // lines hold the SysEx messages without the meta events.
  EXPECT_EQ(DumpWithMido(SysexSequenceFile({kHello, kHi}, 40)),
            "type 0 tracks 1 ticks_per_beat 500\n"
            "track 0 tick 0 meta set_tempo 500000\n"
            "track 0 tick 0 F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7\n"
            "track 0 tick 40 F0 41 10 16 12 20 00 00 48 49 4F F7\n"
            "track 0 tick 40 meta end_of_track\n"
            "play 0.0000 s F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7\n"
            "play 0.0400 s F0 41 10 16 12 20 00 00 48 49 4F F7\n");
}

// What a reader must find in one file: lines in Describe's wording, and the fault that ends the
// reading. An empty error means the file is read to its end; with a fault, the lines are those
// found before it.
struct FileCase {
  const char* name;
  Bytes file;
  std::vector<std::string> lines;
  std::string error;
};

// Four tests share this table, so a new case is at once checked in one piece, at each split, with
// events left out and through SongReader. Line order matters: a completed SysEx stands before the
// line of the event that brought its F7, and bears the time of its start. In the case of packets,
// the message 46..65 begins at tick 96 and ends in an F7 event at tick 192. Junk follows the event
// that held it, if need be after the end of track.
const std::vector<FileCase>& FileCases() {
  // Until a tempo event a beat lasts 0.5 s, so at 96 ticks a beat tick 96 falls at 0.5 s; 0F 42 40
  // is 1000000 microseconds, so 96 ticks more reach 1.5 s. In a time code division the high byte
  // is the negative frame rate and the low byte the ticks a frame: E7 28 is 25 * 40 = 1000 ticks a
  // second, and the delta 83 74 is 3 * 128 + 116 = 500 ticks. Faults name positions in the file:
  // the fifth byte of a delta begun at 22 is byte 26.
  static const std::vector<FileCase> cases = {
      {"the sequence file",
       SysexSequenceFile({kHello, kHi}, 40),
       {"track 1 at 14, 42 bytes", "1: tick 0 0.000000 s FF 51 at 22..29 [07 A1 20]",
        "1: tick 0 0.000000 s sysex 30..46 F7 ok valid",
        "1: tick 0 0.000000 s F0 at 29..46 [41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7]",
        "1: tick 40 0.040000 s sysex 47..60 F7 ok valid",
        "1: tick 40 0.040000 s F0 at 46..60 [41 10 16 12 20 00 00 48 49 4F F7]",
        "1: tick 40 0.040000 s FF 2F at 60..64 []"},
       ""},
      {"running status, meta events and a tempo change",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g'},
                                           {0x00, 0x90, 0x3C, 0x40},
                                           {0x60, 0x3C, 0x00},
                                           {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},
                                           {0x60, 0x3E, 0x40},
                                           kEndOfTrack}))}),
       {"track 1 at 14, 29 bytes", "1: tick 0 0.000000 s FF 03 at 22..30 [53 6F 6E 67]",
        "1: tick 0 0.000000 s 90 at 30..34 [3C 40]", "1: tick 96 0.500000 s 90 running at 34..37 [3C 00]",
        "1: tick 96 0.500000 s FF 51 at 37..44 [0F 42 40]", "1: tick 192 1.500000 s 90 running at 44..47 [3E 40]",
        "1: tick 192 1.500000 s FF 2F at 47..51 []"},
       ""},
      {"F7 escapes, a message in packets, a message cut by a channel event",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0xF7, 0x0F},
                                           kHello,
                                           {0x60, 0xF7, 0x02, 0xF3, 0x01},
                                           {0x00, 0xF0, 0x05, 0x41, 0x10, 0x16, 0x12, 0x20},
                                           {0x60, 0xF7, 0x09, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7},
                                           {0x00, 0xF0, 0x03, 0x41, 0x10, 0x16},
                                           {0x00, 0x90, 0x3C, 0x40},
                                           kEndOfTrack}))}),
       {"track 1 at 14, 57 bytes", "1: tick 0 0.000000 s sysex 25..40 F7 ok valid",
        "1: tick 0 0.000000 s F7 at 22..40 [F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7]",
        "1: tick 96 0.500000 s F7 at 40..45 [F3 01]", "1: tick 96 0.500000 s junk 43..45 F3 01",
        "1: tick 96 0.500000 s F0 at 45..53 [41 10 16 12 20]", "1: tick 96 0.500000 s sysex 46..65 F7 ok valid",
        "1: tick 192 1.000000 s F7 at 53..65 [00 00 48 45 4C 4C 4F 6C F7]",
        "1: tick 192 1.000000 s F0 at 65..71 [41 10 16]",
        "1: tick 192 1.000000 s sysex 66..72 status byte not checked not valid",
        "1: tick 192 1.000000 s 90 at 71..75 [3C 40]", "1: tick 192 1.000000 s FF 2F at 75..79 []"},
       ""},
      {"format 1: the first track's tempo map times the others",
       Join(
           {Header(1, 2, 96),
            Track(Join(
                {{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, {0x60, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, kEndOfTrack})),
            Track(Join({{0x81, 0x40, 0xF0, 0x0E}, Bytes(kHello.begin() + 1, kHello.end()), kEndOfTrack}))}),
       {"track 1 at 14, 18 bytes", "1: tick 0 0.000000 s FF 51 at 22..29 [0F 42 40]",
        "1: tick 96 1.000000 s FF 51 at 29..36 [07 A1 20]", "1: tick 96 1.000000 s FF 2F at 36..40 []",
        "track 2 at 40, 22 bytes", "2: tick 192 1.500000 s sysex 50..66 F7 ok valid",
        "2: tick 192 1.500000 s F0 at 48..66 [41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7]",
        "2: tick 192 1.500000 s FF 2F at 66..70 []"},
       ""},
      {"channel and meta events of every length between SysEx, in two tracks",
       Join({Header(1, 2, 96),
             Track(Join({{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},
                         {0x00, 0xC0, 0x05},
                         {0x81, 0x00, 0x90, 0x3C, 0x40},
                         {0x10, 0x3C, 0x00},
                         {0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c'},
                         {0x20, 0x3E, 0x40},
                         {0x00, 0xD0, 0x10},
                         {0x83, 0x80, 0x00, 0xE0, 0x00, 0x40},
                         {0x00, 0xF0, 0x0B},
                         Bytes(kHi.begin() + 1, kHi.end()),
                         kEndOfTrack})),
             Track(Join({{0x00, 0xB1, 0x07, 0x64},
                         {0x60, 0x91, 0x30, 0x40},
                         {0x60, 0x30, 0x00},
                         {0x00, 0xFF, 0x7F, 0x02, 0x00, 0x41},
                         {0x00, 0xF7, 0x02, 0xF3, 0x01},
                         kEndOfTrack}))}),
       {"track 1 at 14, 55 bytes",
        "1: tick 0 0.000000 s FF 51 at 22..29 [0F 42 40]",
        "1: tick 0 0.000000 s C0 at 29..32 [05]",
        "1: tick 128 1.333333 s 90 at 32..37 [3C 40]",
        "1: tick 144 1.500000 s 90 running at 37..40 [3C 00]",
        "1: tick 144 1.500000 s FF 01 at 40..47 [61 62 63]",
        "1: tick 176 1.833333 s 90 running at 47..50 [3E 40]",
        "1: tick 176 1.833333 s D0 at 50..53 [10]",
        "1: tick 49328 513.833333 s E0 at 53..59 [00 40]",
        "1: tick 49328 513.833333 s sysex 60..73 F7 ok valid",
        "1: tick 49328 513.833333 s F0 at 59..73 [41 10 16 12 20 00 00 48 49 4F F7]",
        "1: tick 49328 513.833333 s FF 2F at 73..77 []",
        "track 2 at 77, 26 bytes",
        "2: tick 0 0.000000 s B1 at 85..89 [07 64]",
        "2: tick 96 1.000000 s 91 at 89..93 [30 40]",
        "2: tick 192 2.000000 s 91 running at 93..96 [30 00]",
        "2: tick 192 2.000000 s FF 7F at 96..102 [00 41]",
        "2: tick 192 2.000000 s F7 at 102..107 [F3 01]",
        "2: tick 192 2.000000 s FF 2F at 107..111 []",
        "2: tick 192 2.000000 s junk 105..107 F3 01"},
       ""},
      {"time code division: 25 frames of 40 ticks a second",
       Join({Header(0, 1, 0xE728),
             Track(Join({{0x83, 0x74, 0xF0, 0x0B}, Bytes(kHi.begin() + 1, kHi.end()), kEndOfTrack}))}),
       {"track 1 at 14, 19 bytes", "1: tick 500 0.500000 s sysex 24..37 F7 ok valid",
        "1: tick 500 0.500000 s F0 at 22..37 [41 10 16 12 20 00 00 48 49 4F F7]",
        "1: tick 500 0.500000 s FF 2F at 37..41 []"},
       ""},
      // -29 in the header is 29.97 frames a second (NTSC drop frame): 2997
      // ticks of 100 a frame are one second, where 30 frames make 0.999 s.
      {"time code division: 29.97 frames of 100 ticks a second",
       Join({Header(0, 1, 0xE364),
             Track(Join({{0x97, 0x35, 0xF0, 0x0B}, Bytes(kHi.begin() + 1, kHi.end()), kEndOfTrack}))}),
       {"track 1 at 14, 19 bytes", "1: tick 2997 1.000000 s sysex 24..37 F7 ok valid",
        "1: tick 2997 1.000000 s F0 at 22..37 [41 10 16 12 20 00 00 48 49 4F F7]",
        "1: tick 2997 1.000000 s FF 2F at 37..41 []"},
       ""},
      {"time code division: 30 frames of 100 ticks a second",
       Join({Header(0, 1, 0xE264),
             Track(Join({{0x97, 0x38, 0xF0, 0x0B}, Bytes(kHi.begin() + 1, kHi.end()), kEndOfTrack}))}),
       {"track 1 at 14, 19 bytes", "1: tick 3000 1.000000 s sysex 24..37 F7 ok valid",
        "1: tick 3000 1.000000 s F0 at 22..37 [41 10 16 12 20 00 00 48 49 4F F7]",
        "1: tick 3000 1.000000 s FF 2F at 37..41 []"},
       ""},
      {"a foreign chunk, bytes after the end of track and after the last track",
       Join({Header(0, 1, 96), Chunk("XFIH", {1, 2, 3}), Track(Join({kEndOfTrack, {0x55, 0x55}})), {0xDE, 0xAD}}),
       {"track 1 at 25, 6 bytes", "1: tick 0 0.000000 s FF 2F at 33..37 []"},
       ""},
      {"a long meta event keeps only its head",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0xFF, 0x01, 0x14}, Bytes(20, 'a'), kEndOfTrack}))}),
       {"track 1 at 14, 28 bytes",
        "1: tick 0 0.000000 s FF 01 at 22..46 [61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61] of 20",
        "1: tick 0 0.000000 s FF 2F at 46..50 []"},
       ""},
      {"zero-length file", {}, {}, "the file is empty"},
      {"wrong header", Track(kEndOfTrack), {}, "not a Standard MIDI File: it does not start with \"MThd\""},
      {"too short for a header", {'M', 'T', 'h'}, {}, "not a Standard MIDI File: it is too short"},
      {"header length 5", Chunk("MThd", {0, 0, 0, 1, 0}), {}, "its header is 5 bytes long, not 6"},
      {"header cut", Join({{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}}), {}, "the file ends inside its header"},
      {"format 2",
       Join({Header(2, 1, 96), Track(kEndOfTrack)}),
       {},
       "it is a format 2 file; only formats 0 and 1 are read"},
      {"division 0", Join({Header(0, 1, 0), Track(kEndOfTrack)}), {}, "its header gives no time division"},
      {"truncated track chunk",
       Join({Header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 0, 12, 0x00, 0x90, 0x3C, 0x40, 0x00, 0x80}}),
       {"track 1 at 14, 12 bytes", "1: tick 0 0.000000 s 90 at 22..26 [3C 40]"},
       "the file ends inside track 1"},
      {"a missing second track",
       Join({Header(1, 2, 96), Track(kEndOfTrack)}),
       {"track 1 at 14, 4 bytes", "1: tick 0 0.000000 s FF 2F at 22..26 []"},
       "the file ends after 1 of its 2 tracks"},
      {"a data byte without status",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0x3C, 0x40}, kEndOfTrack}))}),
       {"track 1 at 14, 7 bytes"},
       "a data byte has no status byte before it at byte 23"},
      {"running status holds across a SysEx event",
       Join({Header(0, 1, 96),
             Track(Join({{0x00, 0x90, 0x3C, 0x40, 0x00, 0xF0, 0x01, 0xF7, 0x00, 0x3C, 0x00}, kEndOfTrack}))}),
       {"track 1 at 14, 15 bytes", "1: tick 0 0.000000 s 90 at 22..26 [3C 40]",
        "1: tick 0 0.000000 s sysex 27..30 F7 not checked valid", "1: tick 0 0.000000 s F0 at 26..30 [F7]",
        "1: tick 0 0.000000 s 90 running at 30..33 [3C 00]", "1: tick 0 0.000000 s FF 2F at 33..37 []"},
       ""},
      {"a meta event longer than its track",
       Join({Header(0, 1, 96), Track({0x00, 0xFF, 0x01, 0x05, 'a', 'b'}), {'c', 'd', 'e'}, kEndOfTrack}),
       {"track 1 at 14, 6 bytes"},
       "an event runs past the end of track 1"},
      {"the file ends inside a SysEx event",
       Join({Header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 0, 20, 0x00, 0xF0, 0x0E, 0x41, 0x10}}),
       {"track 1 at 14, 20 bytes", "1: tick 0 0.000000 s sysex 23..27 end of input not checked not valid"},
       "the file ends inside track 1"},
      {"the end of a track whose chunk runs past the file",
       Join({Header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 0, 10}, kEndOfTrack}),
       {"track 1 at 14, 10 bytes", "1: tick 0 0.000000 s FF 2F at 22..26 []"},
       "the file ends inside track 1"},
      {"an event past the end of its chunk",
       Join({Header(0, 1, 96), Track({0x00, 0x90, 0x3C})}),
       {"track 1 at 14, 3 bytes"},
       "an event runs past the end of track 1"},
      {"a delta time of 5 bytes",
       Join({Header(0, 1, 96), Track(Join({{0x80, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x2F, 0x00}}))}),
       {"track 1 at 14, 8 bytes"},
       "a variable-length number is longer than 4 bytes at byte 26"},
      {"a channel data byte above 7Fh",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0x90, 0x3C, 0x80}, kEndOfTrack}))}),
       {"track 1 at 14, 8 bytes"},
       "a channel event has a data byte above 7Fh at byte 25"},
      {"a status byte that is no event",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0xF1}, kEndOfTrack}))}),
       {"track 1 at 14, 6 bytes"},
       "byte F1h at byte 23 is not an event"},
  };
  // The static table is built on the first call and returned by reference, so spans into its file
  // bytes stay valid. Two tests read each file at every split, so the longest, 111 bytes, costs
  // 112 readings in each.
  return cases;
}

TEST(MidiFile, ReaderFindsTheseEventsAndFaults) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.name);
    const Reading reading = Read(c.file);
    EXPECT_EQ(reading.lines, c.lines);
    EXPECT_EQ(reading.error, c.error);
  }
}

// The reader of --show passes over the events it does not show in place;
// it finds the same track starts, SysEx, junk and faults, pieces or not.
TEST(MidiFile, LeavingEventsOutReadsTheSameRest) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rest;
    // The expected rest is filtered from the full lines, so it needs no table of its own. An event
    // line has neither of the two words, as its data is printed in hex.
    for (const std::string& line : c.lines) {
      if (line.find(" sysex ") != std::string::npos || line.find(" junk ") != std::string::npos ||
          line.starts_with("track ")) {
        rest.push_back(line);
      }
    }
    // From 0 to size() inclusive, so an empty first and an empty last piece are covered too; for
    // the zero-length file both pieces are empty and the error must still come.
    for (std::size_t split = 0; split <= c.file.size(); ++split) {
      // With false the event lines go, but the events must still be parsed: their delta times set
      // the ticks of later SysEx, and a bad one must give the same fault.
      const MidiReading reading =
          ReadMidiFile({std::span(c.file).first(split), std::span(c.file).subspan(split)}, false);
      std::vector<std::string> lines;
      for (const MidiItem& item : reading.items) lines.push_back(Describe(item));
      EXPECT_EQ(lines, rest) << "split at " << split;
      EXPECT_EQ(reading.error, c.error) << "split at " << split;
    }
  }
}

// Each split cuts the file somewhere else: inside a chunk header, a delta time, a SysEx message. A
// reader that lost state between pieces would differ from the reading of the whole at that offset,
// which the failure message names.
TEST(MidiFile, ChunkingDoesNotChangeTheReading) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.name);
    const Reading whole = Read(c.file);
    for (std::size_t split = 0; split <= c.file.size(); ++split) {
      const Reading pieces = Read({std::span(c.file).first(split), std::span(c.file).subspan(split)});
      EXPECT_EQ(pieces.lines, whole.lines) << "split at " << split;
      EXPECT_EQ(pieces.error, whole.error) << "split at " << split;
    }
  }
}

// The track starts and events of the streaming reader, song time in seconds
// left out (the pull reader keeps only ticks).
std::vector<MidiItem> StreamedEvents(const Bytes& file) {
  std::vector<MidiItem> items;
  // Binding the range to a member of the returned reading keeps the whole temporary alive for the
  // loop. The items are taken by non-const reference so that the next line can alter them.
  for (MidiItem& item : ReadMidiFile({std::span(file)}).items) {
    // Zeroed before the copy below, since AsStreamed leaves the seconds at their default and the
    // two lists would otherwise differ.
    if (auto* event = std::get_if<MidiEvent>(&item)) event->at.seconds = 0;
    if (std::holds_alternative<TrackStart>(item) || std::holds_alternative<MidiEvent>(item)) items.push_back(item);
  }
  return items;
}

MidiItem AsStreamed(const SongEvent& event) {
  MidiEvent streamed;
  // The cast limits the assignment to the EventPlace part that both event types have in common;
  // tick, size and data are held differently and follow one by one.
  static_cast<EventPlace&>(streamed) = event;
  streamed.at.tick = event.tick;
  streamed.dataSize = event.data.size();
  // SongEvent holds the data whole while the streaming reader keeps a head of kEventHeadBytes. The
  // min keeps the end iterator inside shorter data; the table's 20 bytes become 16 here, with
  // dataSize still 20.
  streamed.data.assign(event.data.begin(), event.data.begin() + std::min(event.data.size(), kEventHeadBytes));
  return streamed;
}

// The pull reader of --into finds the events and faults of the streaming
// reader of --show, at the same offsets and ticks, in the same words.
TEST(SongReader, ReadsWhatTheStreamingReaderReads) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.name);
    SongReader reader(c.file);
    std::vector<MidiItem> pulled;
    // Next() gives nothing both at the end and at a fault; error() after the loop tells them
    // apart.
    while (const std::optional<SongItem> item = reader.Next()) {
      if (const auto* start = std::get_if<TrackStart>(&*item)) pulled.push_back(*start);
      if (const auto* event = std::get_if<SongEvent>(&*item)) pulled.push_back(AsStreamed(*event));
    }
    EXPECT_EQ(pulled, StreamedEvents(c.file));
    EXPECT_EQ(reader.error(), c.error);
    EXPECT_FALSE(reader.Next()) << "nothing after the end or a fault";
  }
}

TEST(MidiFile, MidiFilesAreKnownByTheirName) {
  // The letter case of the ending is ignored and only the last ending of the last path part
  // counts: "a.mid.syx" is no MIDI file, "dir.syx/song.mid" is one. A dot is required, yet nothing
  // need stand before it.
  for (const char* name : {"a.mid", "A.MID", "b.Midi", "dir.syx/song.mid", ".mid"})
    EXPECT_TRUE(IsMidiFileName(name)) << name;
  for (const char* name : {"a.syx", "mid", "a.mid.syx", "a.mi", "a.midx", ""})
    EXPECT_FALSE(IsMidiFileName(name)) << name;
}

// A time far past any song (a tick count beyond 64 bits) gives the last
// tick there is, not a conversion out of range.
TEST(SongClock, TimesPastTheLastTickGiveTheLastTick) {
  SongClock clock(0x7FFF);
  clock.SetTempo(0, 1);  // a tick every 30 ns
  constexpr std::uint64_t kLastTick = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(clock.TickAtOrAfter(1e300), kLastTick);
  // 1e12 s times 32767 is 3.2767e16, well under the 1.8e19 of kLastTick, so this result must be
  // computed, not capped.
  EXPECT_EQ(clock.TickAtOrAfter(1e12), 32767000000000000u);
  // Only ten ticks remain after this tempo change. Adding the ticks of 1e30 s to its start would
  // wrap past 64 bits, so the sum needs the cap as well.
  clock.SetTempo(kLastTick - 10, 1);
  EXPECT_EQ(clock.TickAtOrAfter(1e30), kLastTick);
  // Time zero lies before the late tempo change and must still resolve through the start of the
  // tempo map.
  EXPECT_EQ(clock.TickAtOrAfter(0.0), 0u);
}

}  // namespace
}  // namespace glowpad::sysex
