// SPDX-License-Identifier: MIT
#include "sysex/song_insertion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mido_dump.h"
#include "song_bytes.h"
#include "sysex/control_messages.h"
#include "sysex/midi_file_reader.h"

namespace glowpad::sysex {
namespace {

// The events of the display messages as they go into a track, after their delta time.
const Bytes kHelloEvent = Join({{0xF0, 0x0E}, Bytes(kHello.begin() + 1, kHello.end())});
// The F0 of the message becomes the event's type byte, and the count after it covers the bytes
// that follow, F7 included. HI is 12 bytes long, so 11 follow the F0 and the count is 0Bh.
const Bytes kHiEvent = Join({{0xF0, 0x0B}, Bytes(kHi.begin() + 1, kHi.end())});
// HELLO padded to 20 characters: checksum 0Ch.
const Bytes kPaddedHello = Join(
    {{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F}, Bytes(15, 0x20), {0x0C, 0xF7}});
// The padded message has 8 bytes up to the address, 20 characters, a checksum and F7, 30 in all;
// less the F0 that makes a count of 29, or 1Dh. The checksum brings the sum of address and text up
// to a multiple of 128: 20h and HELLO add up to 404, the 15 spaces add 480, 884 leaves 116 over
// 768, and 128 - 116 is 0Ch.
const Bytes kPaddedHelloEvent = Join({{0xF0, 0x1D}, Bytes(kPaddedHello.begin() + 1, kPaddedHello.end())});

// A message (shorter than 128 bytes) as the body of an F0 event.
Bytes EventOf(const Bytes& message) {
  // The count is a variable-length number in the file, and a single byte holds it only up to 127,
  // hence the limit on the message's size. The message must hold at least its F0, because that
  // byte is dropped here and written again before the count. For HELLO, 15 bytes long, this gives
  // F0 0E and the remaining 14 bytes, the same as kHelloEvent.
  return Join({{0xF0, static_cast<std::uint8_t>(message.size() - 1)}, Bytes(message.begin() + 1, message.end())});
}

// Titles from an earlier run: OLD for device 10h, OLD padded for device 11h.
const Bytes kOldEvent = EventOf(DisplayMessage("OLD"));
// This title differs from kOldEvent in both device ID and text length, so a case that has both
// shows that neither decides whether a title is replaced.
const Bytes kOldPaddedEvent = EventOf(DisplayMessage(PaddedToDisplay("OLD"), 0x11));
// The GS reset, which a song sends before its first note.
const Bytes kGsResetEvent{0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

// At 96 ticks a quarter and 120 quarters a minute, 40 ms are 7.68 ticks: a
// message goes 8 ticks after the one before.
struct InsertionCase {
  // Shown by SCOPED_TRACE when a check of this case fails, so it should tell what the case is
  // about.
  const char* name;
  // The whole input file: header chunk and track chunks.
  Bytes song;
  // Whole messages from F0 to F7, without the count that an event in a track has, in the order the
  // caller gives them. A reset among them may still be moved ahead of the others.
  std::vector<Bytes> messages;
  // The least time from one inserted message to the next. It is turned into ticks by the song's
  // division and tempo, so the same 40 gives different delta times in different songs.
  unsigned intervalMs;
  // The whole output file. Since it is compared byte for byte, it also pins down delta times,
  // running status and the tracks that must stay as they were.
  Bytes expected;
  // How many old messages are taken out of the song, whatever number goes in. The default lets the
  // cases that replace nothing leave it out, and those cases still check for 0.
  std::size_t replaced = 0;
};

// Runs a table of cases through AddMessagesToSong. The checks are EXPECT and not ASSERT, so a case
// that fails does not keep the later ones from running.
void ExpectInsertions(const std::vector<InsertionCase>& cases) {
  for (const InsertionCase& c : cases) {
    // The trace lasts for one pass of the loop, so a failure below names the case it belongs to;
    // without it every failure would point at the same few lines.
    SCOPED_TRACE(c.name);
    const SongInsertion result = AddMessagesToSong(c.song, c.messages, c.intervalMs);
    EXPECT_EQ(result.error, "");
    // Both sides are compared as hex text, so that a failure prints bytes that can be read against
    // the tables.
    EXPECT_EQ(HexBytes(result.song), HexBytes(c.expected));
    // The count is checked apart from the bytes because it follows neither the number of messages
    // given nor the number written: one case takes out two old titles and puts in one new one.
    EXPECT_EQ(result.replaced, c.replaced);
  }
}

// The first message goes before the song's own events at tick 0. A later one splits the delta time
// it falls into: with HI at tick 8, a delta of 0Ah becomes 08h before HI and 02h after it. A SysEx
// event ends running status, so the next channel event must get its status byte back, even when a
// meta or SysEx event stands between. An end of track that comes too early moves back: from tick 5
// to tick 16 for three messages. In the tempo case a quarter lasts a second, so 500 ms are 48
// ticks, 30h.
TEST(SongInsertion, MessagesGoToTheStartOfTheFirstTrack) {
  // clang-format off
  ExpectInsertions({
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
           {Header(0, 1, 96), Track(Join({{0x00}, kHelloEvent, {0x08}, kHiEvent, {0x08}, kHelloEvent, kEndOfTrack}))})},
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
      {"running status across a SysEx event after a new message",
       Join({Header(0, 1, 96),
             Track(Join({{0x00, 0x90, 0x3C, 0x40}, {0x0A, 0xF0, 0x01, 0xF7}, {0x00, 0x3E, 0x40}, kEndOfTrack}))}),
       {kHello, kHi},
       40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           kHelloEvent,
                                           {0x00, 0x90, 0x3C, 0x40},
                                           {0x08},
                                           kHiEvent,
                                           {0x02, 0xF0, 0x01, 0xF7},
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
  });
  // clang-format on
}

// A song titled before gets the new title in place of the old one; what else
// it sends before its first note plays before the new title.
TEST(SongInsertion, DisplayMessagesAtTheStartAreReplaced) {
  // clang-format off
  ExpectInsertions({
      {"a title from an earlier run",
       Join({Header(0, 1, 96),
             Track(Join({{0x00}, kOldEvent, {0x00, 0x90, 0x3C, 0x40}, {0x60, 0x80, 0x3C, 0x00}, kEndOfTrack}))}),
       {kHello},
       40,
       Join({Header(0, 1, 96),
             Track(Join({{0x00}, kHelloEvent, {0x00, 0x90, 0x3C, 0x40}, {0x60, 0x80, 0x3C, 0x00}, kEndOfTrack}))}),
       1},
      {"any device ID before the first note; one after it stays",
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           kOldEvent,
                                           {0x08},
                                           kOldPaddedEvent,
                                           {0x10, 0x90, 0x3C, 0x40},
                                           {0x00},
                                           kOldEvent,
                                           {0x60, 0x80, 0x3C, 0x00},
                                           kEndOfTrack}))}),
       {kHello, kHi},
       40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           kHelloEvent,
                                           {0x08},
                                           kHiEvent,
                                           {0x10, 0x90, 0x3C, 0x40},
                                           {0x00},
                                           kOldEvent,
                                           {0x60, 0x80, 0x3C, 0x00},
                                           kEndOfTrack}))}),
       2},
      {"a note of another track at tick 0 comes after the first track's tick 0",
       Join({Header(1, 2, 96), Track(Join({{0x00}, kOldEvent, {0x60}, kOldEvent, kEndOfTrack})),
             Track(Join({{0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       {kHello},
       40,
       Join({Header(1, 2, 96), Track(Join({{0x00}, kHelloEvent, {0x60}, kOldEvent, kEndOfTrack})),
             Track(Join({{0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       1},
      // 8 ticks at 96 a quarter and 500000 us a quarter: the 40 ms an
      // earlier run put between its titles; 96 ticks later is the song's.
      {"an earlier run's titles just after a note at tick 0; a later one stays",
       Join({Header(1, 2, 96), Track(Join({{0x00}, kOldEvent, {0x08}, kOldPaddedEvent, {0x60}, kOldEvent, kEndOfTrack})),
             Track(Join({{0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       {kHello},
       40,
       Join({Header(1, 2, 96), Track(Join({{0x00}, kHelloEvent, {0x68}, kOldEvent, kEndOfTrack})),
             Track(Join({{0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       2},
      {"a display message in an F7 escape",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0xF7, 0x0F}, kHello, {0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       {kHi},
       40,
       Join({Header(0, 1, 96), Track(Join({{0x00}, kHiEvent, {0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       1},
      {"a GS reset at tick 0 stays before the new title",
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           kGsResetEvent,
                                           {0x00},
                                           kOldEvent,
                                           {0x00, 0xC0, 0x05},
                                           {0x00, 0x90, 0x3C, 0x40},
                                           kEndOfTrack}))}),
       {kHello},
       40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           kGsResetEvent,
                                           {0x00},
                                           kHelloEvent,
                                           {0x00, 0xC0, 0x05},
                                           {0x00, 0x90, 0x3C, 0x40},
                                           kEndOfTrack}))}),
       1},
      {"settings of another track: the title a tick after the last of them",
       Join({Header(1, 2, 96), Track(Join({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, kEndOfTrack})),
             Track(Join({{0x00}, kGsResetEvent, {0x05}, kGsResetEvent, {0x10, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       {kHello, kHi},
       40,
       Join({Header(1, 2, 96),
             Track(Join({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, {0x06}, kHelloEvent, {0x08}, kHiEvent,
                         kEndOfTrack})),
             Track(Join({{0x00}, kGsResetEvent, {0x05}, kGsResetEvent, {0x10, 0x90, 0x3C, 0x40}, kEndOfTrack}))})},
  });
  // clang-format on
}

// Titles of the other models, as earlier runs left them.
const Bytes kOldSc55 = Message("OLD", {.model = Model::kSc55}).bytes();
// Its device number is not the one kNewXg has, so the XG case replaces a title by its model and
// not by comparing whole headers.
const Bytes kOldXg = Message("OLD", {.deviceId = 0x12, .model = Model::kXg}).bytes();
// The text differs from OLD, so the expected bytes tell a title that was replaced from one that
// was left in place.
const Bytes kNewSc55 = Message("NEW", {.model = Model::kSc55}).bytes();
// Built with the default device ID, unlike kOldXg. In the case with three models it is given first
// and comes out first, which shows that the order of the arguments counts and not that of the old
// titles.
const Bytes kNewXg = Message("NEW", {.model = Model::kXg}).bytes();
// A message with 64 data bytes and no text, for another address than a title, yet it counts as a
// display message of the SC-55 and is replaced by a new SC-55 title. The data are zero, so only
// the address enters the checksum: 10h + 01h + 00h is 17, and 128 - 17 is 111, or 6Fh.
const Bytes kOldSc55Picture = Join({{0xF0, 0x41, 0x11, 0x45, 0x12, 0x10, 0x01, 0x00}, Bytes(64, 0x00), {0x6F, 0xF7}});
// A song whose start has an MT-32, an SC-55 and an XG title, then a note.
const Bytes kTitledSong = Join({Header(0, 1, 96), Track(Join({{0x00},
                                                              kOldEvent,
                                                              {0x00},
                                                              EventOf(kOldSc55),
                                                              {0x00},
                                                              EventOf(kOldXg),
                                                              {0x20, 0x90, 0x3C, 0x40},
                                                              kEndOfTrack}))});

// A run replaces the display messages of the models it writes, any device
// ID, and keeps every other model's.
TEST(SongInsertion, EachModelKeepsItsOwnTitle) {
  // clang-format off
  ExpectInsertions({
      {"an SC-55 run keeps the MT-32 and XG titles", kTitledSong, {kNewSc55}, 40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           kOldEvent,
                                           {0x00},
                                           EventOf(kOldXg),
                                           {0x00},
                                           EventOf(kNewSc55),
                                           {0x20, 0x90, 0x3C, 0x40},
                                           kEndOfTrack}))}),
       1},
      {"an MT-32 run keeps the SC-55 and XG titles", kTitledSong, {kHello}, 40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           EventOf(kOldSc55),
                                           {0x00},
                                           EventOf(kOldXg),
                                           {0x00},
                                           kHelloEvent,
                                           {0x20, 0x90, 0x3C, 0x40},
                                           kEndOfTrack}))}),
       1},
      {"an XG run replaces the XG title of another device number", kTitledSong, {kNewXg}, 40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           kOldEvent,
                                           {0x00},
                                           EventOf(kOldSc55),
                                           {0x00},
                                           EventOf(kNewXg),
                                           {0x20, 0x90, 0x3C, 0x40},
                                           kEndOfTrack}))}),
       1},
      {"three models in one run, in their order", kTitledSong, {kNewXg, kHello, kNewSc55}, 40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           EventOf(kNewXg),
                                           {0x08},
                                           kHelloEvent,
                                           {0x08},
                                           EventOf(kNewSc55),
                                           {0x10, 0x90, 0x3C, 0x40},
                                           kEndOfTrack}))}),
       3},
      {"the SC-55's picture is of its model too",
       Join({Header(0, 1, 96),
             Track(Join({{0x00}, EventOf(kOldSc55Picture), {0x00}, kOldEvent, {0x20, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       {kNewSc55}, 40,
       Join({Header(0, 1, 96),
             Track(Join({{0x00}, kOldEvent, {0x00}, EventOf(kNewSc55), {0x20, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       1},
      {"a title after the first note stays",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0x90, 0x3C, 0x40}, {0x00}, EventOf(kOldSc55), kEndOfTrack}))}),
       {kNewSc55}, 40,
       Join({Header(0, 1, 96),
             Track(Join({{0x00}, EventOf(kNewSc55), {0x00, 0x90, 0x3C, 0x40}, {0x00}, EventOf(kOldSc55), kEndOfTrack}))})},
  });
  // clang-format on
}

// Resets go first at tick 0, before the song's own events; one the song's
// start has already (any device ID) is not sent twice.
TEST(SongInsertion, ResetsGoFirstAndAreNotDoubled) {
  // Given ahead of a text to a song with a GS reset of its own. A reset of another kind does not
  // stand in for this one, so both are sent, this one first. The text then waits the interval and
  // lands on tick 8; the note stays at tick 32, since the old title's 10h and 10h become 08h and
  // 18h.
  const Bytes xgReset = ResetMessage(ResetKind::kXg);
  // For the default device this is the same message as in kGsResetEvent, which is why that
  // constant can stand for the inserted reset in the case where the song's own one comes after the
  // first note.
  const Bytes gsReset = ResetMessage(ResetKind::kGs);
  // The song's reset is for device 10h and this one for 11h; they count as the same reset, so this
  // one is left out. The title then goes right after the song's reset at tick 0 with no interval,
  // since nothing was inserted before it.
  const Bytes gsResetOf11 = ResetMessage(ResetKind::kGs, 0x11);
  // Given after the text in its case, it still goes out first, at tick 0, and the text follows at
  // tick 8. The order of the arguments holds among the resets and among the texts, not between the
  // two groups.
  const Bytes gm = ResetMessage(ResetKind::kGm);
  // clang-format off
  ExpectInsertions({
      {"a reset given after the text goes before it",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0xC0, 0x05}, {0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       {kHello, gm}, 40,
       Join({Header(0, 1, 96),
             Track(Join({{0x00}, EventOf(gm), {0x00, 0xC0, 0x05}, {0x00, 0x90, 0x3C, 0x40}, {0x08}, kHelloEvent,
                         kEndOfTrack}))})},
      {"before the song's own reset and settings; the text after them and the interval",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0xFF, 0x03, 0x01, 'S'},
                                           {0x00},
                                           kGsResetEvent,
                                           {0x10},
                                           kOldEvent,
                                           {0x10, 0x90, 0x3C, 0x40},
                                           kEndOfTrack}))}),
       {xgReset, kHello}, 40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           EventOf(xgReset),
                                           {0x00, 0xFF, 0x03, 0x01, 'S'},
                                           {0x00},
                                           kGsResetEvent,
                                           {0x08},
                                           kHelloEvent,
                                           {0x18, 0x90, 0x3C, 0x40},
                                           kEndOfTrack}))}),
       1},
      {"the song's GS reset, of another device, is kept and not doubled",
       Join({Header(0, 1, 96), Track(Join({{0x00}, kGsResetEvent, {0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       {gsResetOf11, kHello}, 40,
       Join({Header(0, 1, 96),
             Track(Join({{0x00}, kGsResetEvent, {0x00}, kHelloEvent, {0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))})},
      {"a reset after the first note is no reset of the song's start",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0x90, 0x3C, 0x40}, {0x10}, kGsResetEvent, kEndOfTrack}))}),
       {gsReset}, 40,
       Join({Header(0, 1, 96),
             Track(Join({{0x00}, kGsResetEvent, {0x00, 0x90, 0x3C, 0x40}, {0x10}, kGsResetEvent, kEndOfTrack}))})},
      {"the text waits the interval after the resets; the note keeps its tick",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))}),
       {gsReset, xgReset, kHi}, 40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           EventOf(gsReset),
                                           {0x00, 0x90, 0x3C, 0x40},
                                           {0x08},
                                           EventOf(xgReset),
                                           {0x08},
                                           kHiEvent,
                                           kEndOfTrack}))})},
  });
  // clang-format on
}

// A SysEx that the song sends in packets (an F0 event without its F7, then
// F7 events) or spreads over F7 escapes stays whole: a message that falls
// between its pieces goes after the last one.
TEST(SongInsertion, NoMessageGoesIntoASysexSentInPieces) {
  // clang-format off
  ExpectInsertions({
      {"packets: HI falls at tick 8, between the F0 packet at 2 and its end at 12",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0x90, 0x3C, 0x40},
                                           {0x02, 0xF0, 0x04, 0x41, 0x10, 0x16, 0x12},
                                           {0x0A, 0xF7, 0x07, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7},
                                           {0x60, 0x80, 0x3C, 0x00},
                                           kEndOfTrack}))}),
       {kHello, kHi},
       40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           kHelloEvent,
                                           {0x00, 0x90, 0x3C, 0x40},
                                           {0x02, 0xF0, 0x04, 0x41, 0x10, 0x16, 0x12},
                                           {0x0A, 0xF7, 0x07, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7},
                                           {0x00},
                                           kHiEvent,
                                           {0x60, 0x80, 0x3C, 0x00},
                                           kEndOfTrack}))})},
      {"escapes: a message opened in one F7 event and ended in the next",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0x90, 0x3C, 0x40},
                                           {0x04, 0xF7, 0x05, 0xF0, 0x41, 0x10, 0x16, 0x12},
                                           {0x0A, 0xF7, 0x07, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7},
                                           {0x60, 0x80, 0x3C, 0x00},
                                           kEndOfTrack}))}),
       {kHello, kHi},
       40,
       Join({Header(0, 1, 96), Track(Join({{0x00},
                                           kHelloEvent,
                                           {0x00, 0x90, 0x3C, 0x40},
                                           {0x04, 0xF7, 0x05, 0xF0, 0x41, 0x10, 0x16, 0x12},
                                           {0x0A, 0xF7, 0x07, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7},
                                           {0x00},
                                           kHiEvent,
                                           {0x60, 0x80, 0x3C, 0x00},
                                           kEndOfTrack}))})},
      {"a song that starts with packets: the first message after the last one",
       Join({Header(0, 1, 96), Track(Join({{0x00, 0xF0, 0x04, 0x41, 0x10, 0x16, 0x12},
                                           {0x05, 0xF7, 0x07, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7},
                                           {0x00, 0x90, 0x3C, 0x40},
                                           kEndOfTrack}))}),
       {kHello},
       40,
       Join({Header(0, 1, 96), Track(Join({{0x00, 0xF0, 0x04, 0x41, 0x10, 0x16, 0x12},
                                           {0x05, 0xF7, 0x07, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7},
                                           {0x00},
                                           kHelloEvent,
                                           {0x00, 0x90, 0x3C, 0x40},
                                           kEndOfTrack}))})},
  });
  // clang-format on
}

// The ticks of the messages of a song with a note at tick 0 and another at 4000.
std::vector<std::uint64_t> MessageTicks(std::uint16_t division, const Bytes& tempoMap, std::size_t count,
                                        unsigned intervalMs, std::vector<double>* seconds) {
  // The delta 9F 20 is 31 * 128 + 32 = 4000 ticks, far enough away for the messages to fall
  // between the two notes. The tempo map comes first with its own delta times, so a map that takes
  // 8 ticks also moves both notes 8 ticks later.
  const Bytes song =
      Join({Header(0, 1, division),
            Track(Join({tempoMap, {0x00, 0x90, 0x3C, 0x40}, {0x9F, 0x20, 0x80, 0x3C, 0x00}, kEndOfTrack}))});
  // The same short message each time: only the places of the messages matter here, and the song
  // has no SysEx of its own that could be taken for one of them.
  const SongInsertion result = AddMessagesToSong(song, std::vector<Bytes>(count, kHi), intervalMs);
  // An ASSERT leaves its function with a plain return, so it cannot be used in one that returns a
  // value. After a failure here the function goes on, and the caller's comparison of ticks reports
  // the case as well.
  EXPECT_EQ(result.error, "");
  std::vector<std::uint64_t> ticks;
  // The loop binds to the items member of a temporary reading, which keeps the whole reading alive
  // until the loop ends. The span refers to the bytes of result, which outlives the loop too. A
  // call that returned a reference to the items would not extend the reading's life in this way.
  for (const MidiItem& item : ReadMidiFile({std::span(result.song)}).items) {
    // Notes, tempo changes and other items give a null pointer here and are passed over.
    if (const auto* sysex = std::get_if<MidiSysex>(&item)) {
      ticks.push_back(sysex->at.tick);
      // Pushed together with the tick, so the two lists have the same order. The caller must pass
      // a vector, and an empty one, because nothing here clears it.
      seconds->push_back(sysex->at.seconds);
    }
  }
  return ticks;
}

// The gap in song time is never less than the interval: it is rounded up to
// whole ticks, by the tempo where the gap is.
TEST(SongInsertion, IntervalsRoundUpToWholeTicks) {
  // The expected ticks come from rounding each gap up by itself, not the time since the first
  // message. At 480 ticks a quarter a gap of 38.4 ticks becomes 39, so the fourth message is at
  // 117; rounding the whole 115.2 would give 116.
  const struct {
    const char* name;
    // The division word of the header. With its top bit clear it is ticks a quarter, and the tempo
    // sets how long a tick lasts. With the bit set the high byte is a negative frame rate: E7h is
    // -25 and 28h is 40 ticks a frame, so a tick is a millisecond and 40 ms are 40 ticks at any
    // tempo.
    std::uint16_t division;
    // Events with their delta times, put before the first note. An empty map leaves the standard
    // tempo of 500000 us a quarter. The one map used here sets 1000000 us from tick 8, so the
    // first gap is 7.68 ticks, rounded to 8, and the later ones are 3.84 ticks, rounded to 4.
    Bytes tempoMap;
    unsigned intervalMs;
    // One tick for each of the four messages the loop below asks for, the first one at 0.
    std::vector<std::uint64_t> ticks;
  } cases[] = {
      {"96 a quarter: 40 ms are 7.68 ticks", 96, {}, 40, {0, 8, 16, 24}},
      {"480 a quarter: 40 ms are 38.4 ticks", 480, {}, 40, {0, 39, 78, 117}},
      {"500 a quarter: a tick a millisecond, no tick more", 500, {}, 40, {0, 40, 80, 120}},
      {"a slower tempo from tick 8 on", 96, {0x08, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, 40, {0, 8, 12, 16}},
      {"25 frames of 40 ticks a second", 0xE728, {}, 40, {0, 40, 80, 120}},
      {"an interval of 0", 96, {}, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, because MessageTicks appends; one vector for the whole loop would compare
    // times across two songs.
    std::vector<double> seconds;
    EXPECT_EQ(MessageTicks(c.division, c.tempoMap, 4, c.intervalMs, &seconds), c.ticks);
    // Starts at 1 so that each time has one before it. With no times at all the loop does nothing,
    // and it is the comparison of ticks above that fails.
    for (std::size_t i = 1; i < seconds.size(); ++i) {
      // The division is by 1000.0, since in whole numbers 40 / 1000 would be 0 and the check would
      // always pass. The small allowance is for rounding in the doubles: at 500 ticks a quarter a
      // gap is exactly 40 ms, and the difference of two times may come out a trace below it.
      EXPECT_GE(seconds[i] - seconds[i - 1], c.intervalMs / 1000.0 - 1e-9) << "gap " << i;
    }
  }
}

// A song that cannot be parsed gets the reader's own message after "it cannot be read: ", while
// one that parses but has no track to write into gets a message of its own. The fault in a second
// track counts although messages go only into the first: the whole file is read before anything is
// written.
TEST(SongInsertion, SongsThatCannotTakeMessages) {
  const struct {
    const char* name;
    Bytes song;
    // The texts are compared whole, so a change of the reader's wording shows up here. Byte 35
    // counts from 0: the header chunk takes 14 bytes, the first track 8 + 4, and the head of the
    // second track 8 more, which makes 34; there stands the delta time, and the data byte 3Ch
    // comes after it.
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SongInsertion result = AddMessagesToSong(c.song, {kHello}, 40);
    EXPECT_EQ(result.error, c.error);
    // On an error the song is left empty, so a caller cannot mistake part of a file for a result.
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
// Uses running status for three of its note events and a velocity of 0 as note off, so any
// rewriting of this track would change its bytes. Its last delta, 83 00, is 3 * 128 = 384 ticks,
// which puts the end at 96 + 384 = 480.
const Bytes kBass = Join({{0x00, 0xFF, 0x03, 0x04, 'B', 'a', 's', 's'},
                          {0x00, 0xC1, 0x21},
                          {0x00, 0x91, 0x28, 0x64},
                          {0x60, 0x28, 0x00},
                          {0x00, 0x2B, 0x64},
                          {0x83, 0x00, 0x2B, 0x00},
                          kEndOfTrack});
// Has running status too: the last note event has no status byte of its own. Its delta 81 40 is
// 128 + 64 = 192 ticks.
const Bytes kPiano = Join({{0x00, 0xB2, 0x07, 0x64}, {0x00, 0x92, 0x3C, 0x50}, {0x81, 0x40, 0x3C, 0x00}, kEndOfTrack});
// Used both by the test that compares bytes and by the one that asks mido, so the two check the
// same song in two independent ways.
const Bytes kSong = Join({Header(1, 3, 96), Track(kConductor), Track(kBass), Track(kPiano)});

// Only the first track may change. Its tempo change stays at tick 384: the last message is at 16,
// so the delta 83 00 becomes 368 ticks, which is 2 * 128 + 112, or 82 70. One byte more or less in
// a delta time also changes the length in the track's chunk head, which the comparison covers.
TEST(SongInsertion, FormatOneSongKeepsEveryOtherByte) {
  const SongInsertion result = AddMessagesToSong(kSong, {kHello, kHi, kPaddedHello}, 40);
  // The checks below need a song to read, so the test stops here on an error.
  ASSERT_EQ(result.error, "");
  // Ticks 0, 8 and 16: before the tempo change at 384, whose delta shrinks.
  const Bytes conductor = Join({{0x00},
                                kHelloEvent,
                                {0x00, 0xFF, 0x03, 0x05, 'T', 'i', 't', 'l', 'e'},
                                {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08},
                                {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                                {0x08},
                                kHiEvent,
                                {0x08},
                                kPaddedHelloEvent,
                                {0x82, 0x70, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},
                                kEndOfTrack});
  // The bass and piano tracks are the input's own constants, so this fails if their running status
  // is written out, even though such a song would sound the same.
  EXPECT_EQ(HexBytes(result.song), HexBytes(Join({Header(1, 3, 96), Track(conductor), Track(kBass), Track(kPiano)})));

  // The result reads back whole with the same events at the same ticks.
  const MidiReading reading = ReadMidiFile({std::span(result.song)});
  EXPECT_EQ(reading.error, "");
  std::vector<std::string> sysex;
  for (const MidiItem& item : reading.items) {
    if (const auto* message = std::get_if<MidiSysex>(&item)) {
      // Tick and validity go into one string, so a single comparison covers the number of
      // messages, their order, their places and whether each came through whole.
      sysex.push_back(std::to_string(message->at.tick) + (message->message.Valid() ? " valid" : " not valid"));
    }
  }
  // The song had no SysEx before, so these three are the inserted ones. They stand 8 ticks apart
  // because 40 ms are 7.68 ticks at the tempo in force up to tick 384.
  EXPECT_EQ(sysex, (std::vector<std::string>{"0 valid", "8 valid", "16 valid"}));
}

// mido reads the song with the messages in it and plays them at the times
// the ticks stand for (8 ticks: 41.7 ms; 16 ticks: 83.3 ms).
TEST(SongInsertion, MidoPlaysTheResult) {
  // The song and messages of the test above, read by a library that shares no code with the
  // writer, so a mistake made alike in our writer and our reader would show here.
  const SongInsertion result = AddMessagesToSong(kSong, {kHello, kHi, kPaddedHello}, 40);
  ASSERT_EQ(result.error, "");
  // mido prints the status byte of each channel event, so the note at tick 96 reads 91 28 00
  // though the file leaves the 91 out. The conductor track still ends at tick 384, as the messages
  // were fitted in before its last event. The "play" lines give seconds: 8 ticks of 500000 / 96 us
  // are 0.0417 s.
  EXPECT_EQ(
      DumpWithMido(result.song),
      "type 1 tracks 3 ticks_per_beat 96\n"
      "track 0 tick 0 F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7\n"
      "track 0 tick 0 meta track_name\n"
      "track 0 tick 0 meta time_signature\n"
      "track 0 tick 0 meta set_tempo 500000\n"
      "track 0 tick 8 F0 41 10 16 12 20 00 00 48 49 4F F7\n"
      "track 0 tick 16 F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 0C F7\n"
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
      "play 0.0833 s F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 0C F7\n");
}

// The four cases of --into read back by mido, a reader that is not ours.
std::string MidoAfterInsertion(const Bytes& song, const std::vector<Bytes>& messages) {
  // The interval is fixed at 40 ms, so the times a test expects depend only on its song's division
  // and tempo.
  const SongInsertion result = AddMessagesToSong(song, messages, 40);
  // An EXPECT, since ASSERT does not work in a function that returns a value. After a failure the
  // dump is still made, and the caller's comparison fails as well.
  EXPECT_EQ(result.error, "");
  return DumpWithMido(result.song);
}

// A std::string and not a plain literal, so that the expected dumps below can be joined with +.
// The sixth character group on is address, text and checksum: 20h and the five letters add up to
// 404, which is 20 over 384, and 128 - 20 is 108, or 6Ch.
const std::string kHelloHex = "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7";
// The checksum again completes a multiple of 128: 20h + 48h + 49h is 177, which is 49 over 128,
// and 128 - 49 is 79, or 4Fh.
const std::string kHiHex = "F0 41 10 16 12 20 00 00 48 49 4F F7";

// Feeds the output of one run into the next, so a run must recognise the titles it wrote itself,
// not only titles built by hand.
TEST(SongInsertionWithMido, ASongTitledTwiceKeepsOneTitle) {
  // The first track ends at tick 0 and the first note is at tick 96 in the second track, so the
  // messages at ticks 0 and 8 both lie before the first note and can be replaced.
  const Bytes song =
      Join({Header(1, 2, 96), Track(Join({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, kEndOfTrack})),
            Track(Join({{0x00, 0xC0, 0x05}, {0x60, 0x90, 0x3C, 0x40}, {0x60, 0x3C, 0x00}, kEndOfTrack}))});
  // The first title ends the first track at tick 8, where the second message went.
  const SongInsertion once = AddMessagesToSong(song, {kHello, kHi}, 40);
  ASSERT_EQ(once.error, "");
  // One message now takes the place of two, so the old second title must go without a new one in
  // its place.
  const SongInsertion twice = AddMessagesToSong(once.song, {kPaddedHello}, 40);
  // Both titles of the first run are counted, the one at tick 8 too.
  EXPECT_EQ(twice.replaced, 2u);
  // The end of the first track stays at tick 8, where the first run had moved it: the delta time
  // of a message taken out passes to the event after it and is not lost.
  EXPECT_EQ(
      DumpWithMido(twice.song),
      "type 1 tracks 2 ticks_per_beat 96\n"
      "track 0 tick 0 F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 0C F7\n"
      "track 0 tick 0 meta set_tempo 500000\n"
      "track 0 tick 8 meta end_of_track\n"
      "track 1 tick 0 C0 05\n"
      "track 1 tick 96 90 3C 40\n"
      "track 1 tick 192 90 3C 00\n"
      "track 1 tick 192 meta end_of_track\n"
      "play 0.0000 s F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 0C F7\n");
}

// The end of the track moves along with the messages, from tick 0 to 14, since nothing may follow
// it in a track. The second track keeps its ticks, and its note at tick 0 does not hold the
// messages back.
TEST(SongInsertionWithMido, AFirstTrackOfTempoEndingAtTickZeroTakesTheMessagesBeforeItsEnd) {
  // 100 quarters a minute: 40 ms are 6.4 ticks, so 7.
  const Bytes song = Join({Header(1, 2, 96), Track(Join({{0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}, kEndOfTrack})),
                           Track(Join({{0x00, 0x90, 0x3C, 0x40}, {0x60, 0x3C, 0x00}, kEndOfTrack}))});
  // A quarter of 600000 us has 96 ticks, so a tick is 6.25 ms. The 7 ticks of a gap are 43.75 ms,
  // printed as 0.0437, and 14 ticks are 87.5 ms.
  EXPECT_EQ(MidoAfterInsertion(song, {kHello, kHi, kHello}),
            "type 1 tracks 2 ticks_per_beat 96\n"
            "track 0 tick 0 " +
                kHelloHex +
                "\n"
                "track 0 tick 0 meta set_tempo 600000\n"
                "track 0 tick 7 " +
                kHiHex +
                "\n"
                "track 0 tick 14 " +
                kHelloHex +
                "\n"
                "track 0 tick 14 meta end_of_track\n"
                "track 1 tick 0 90 3C 40\n"
                "track 1 tick 96 90 3C 00\n"
                "track 1 tick 96 meta end_of_track\n"
                "play 0.0000 s " +
                kHelloHex +
                "\n"
                "play 0.0437 s " +
                kHiHex +
                "\n"
                "play 0.0875 s " +
                kHelloHex + "\n");
}

// Checks the rounding up by the times mido works out, not by our own reader's seconds. At 480
// ticks a quarter a gap is 39 ticks of 1.0417 ms, or 40.6 ms; 38 ticks would be 39.6 ms, too
// short.
TEST(SongInsertionWithMido, GapsAreNeverShorterThanTheInterval) {
  const struct {
    std::uint16_t division;
    // The start of each "play" line in turn, each followed by a bar, so that one string holds the
    // times and their number.
    std::string plays;
  } cases[] = {
      {96, "play 0.0000 s|play 0.0417 s|play 0.0833 s|play 0.1250 s|"},
      {480, "play 0.0000 s|play 0.0406 s|play 0.0813 s|play 0.1219 s|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.division);
    // The track ends at tick 0, so the later messages all go past its old end and the track grows
    // to hold them.
    const Bytes song = Join({Header(0, 1, c.division), Track(Join({{0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}))});
    std::string plays;
    const std::string dump = MidoAfterInsertion(song, {kHi, kHi, kHi, kHi});
    // The search goes on one character after the last match, or it would find the same line for
    // ever. It ends when find returns npos.
    for (std::size_t at = dump.find("play "); at != std::string::npos; at = dump.find("play ", at + 1)) {
      // "play 0.0000 s" is 13 characters long, which cuts off the bytes of the message. That width
      // holds for times below 10 seconds; these end at 0.1250.
      plays += dump.substr(at, 13) + "|";
    }
    // The whole dump is added to a failure, since the joined times alone do not show which events
    // stood around the messages.
    EXPECT_EQ(plays, c.plays) << dump;
  }
}

// Events at the same tick play in the order they have in the file, so equal ticks are not enough:
// the title must stand after the reset and still before the program change and the note.
TEST(SongInsertionWithMido, AGsResetAtTickZeroPlaysBeforeTheTitle) {
  const Bytes song = Join({Header(0, 1, 96), Track(Join({{0x00},
                                                         kGsResetEvent,
                                                         {0x00, 0xC0, 0x05},
                                                         {0x00, 0x90, 0x3C, 0x40},
                                                         {0x60, 0x80, 0x3C, 0x00},
                                                         kEndOfTrack}))});
  // The bytes of kGsResetEvent without the count 0Ah, which belongs to the file and not to the
  // message.
  const std::string reset = "F0 41 10 42 12 40 00 7F 00 41 F7";
  EXPECT_EQ(MidoAfterInsertion(song, {kHello}),
            "type 0 tracks 1 ticks_per_beat 96\n"
            "track 0 tick 0 " +
                reset +
                "\n"
                "track 0 tick 0 " +
                kHelloHex +
                "\n"
                "track 0 tick 0 C0 05\n"
                "track 0 tick 0 90 3C 40\n"
                "track 0 tick 96 80 3C 00\n"
                "track 0 tick 96 meta end_of_track\n"
                "play 0.0000 s " +
                reset +
                "\n"
                "play 0.0000 s " +
                kHelloHex + "\n");
}

// Titles for two and three models in one song, one run after another, read
// back by mido: each run keeps the other models' titles, and its first
// message follows the last title that stays.
TEST(SongInsertionWithMido, TwoAndThreeModelsInOneSong) {
  // Starts with a note at tick 0, so each title has to fit in before that note without moving it.
  const Bytes song =
      Join({Header(0, 1, 96), Track(Join({{0x00, 0x90, 0x3C, 0x40}, {0x60, 0x80, 0x3C, 0x00}, kEndOfTrack}))});
  // mido's dump writes bytes in the same form as HexBytes, so the text can go straight into the
  // expected lines.
  const std::string sc55 = HexBytes(kNewSc55);
  const std::string xg = HexBytes(kNewXg);
  const SongInsertion mt32Run = AddMessagesToSong(song, {kHello}, 40);
  ASSERT_EQ(mt32Run.error, "");
  // Works on the result of the MT-32 run, not on the plain song.
  const SongInsertion sc55Run = AddMessagesToSong(mt32Run.song, {kNewSc55}, 40);
  ASSERT_EQ(sc55Run.error, "");
  // The MT-32 title is there but of another model, so nothing is replaced although the song has a
  // title already.
  EXPECT_EQ(sc55Run.replaced, 0u);
  // The SC-55 title goes right behind the MT-32 one at the same tick. The 40 ms apply between
  // messages of one run, so both play at 0.0000 s.
  EXPECT_EQ(DumpWithMido(sc55Run.song),
            "type 0 tracks 1 ticks_per_beat 96\n"
            "track 0 tick 0 " +
                kHelloHex +
                "\n"
                "track 0 tick 0 " +
                sc55 +
                "\n"
                "track 0 tick 0 90 3C 40\n"
                "track 0 tick 96 80 3C 00\n"
                "track 0 tick 96 meta end_of_track\n"
                "play 0.0000 s " +
                kHelloHex +
                "\n"
                "play 0.0000 s " +
                sc55 + "\n");
  // The SC-55's title again, and the XG's: the MT-32's stays.
  const SongInsertion again = AddMessagesToSong(sc55Run.song, {kNewSc55, kNewXg}, 40);
  ASSERT_EQ(again.error, "");
  // Two messages go in and one comes out: the SC-55 title had an old one to replace, the XG title
  // had none.
  EXPECT_EQ(again.replaced, 1u);
  // The new SC-55 title again follows the MT-32 title that stayed, at tick 0, and the XG title
  // comes the interval later, at tick 8, after the note. The note's end stays at tick 96, its
  // delta of 60h split into 8 and 88 ticks.
  EXPECT_EQ(DumpWithMido(again.song),
            "type 0 tracks 1 ticks_per_beat 96\n"
            "track 0 tick 0 " +
                kHelloHex +
                "\n"
                "track 0 tick 0 " +
                sc55 +
                "\n"
                "track 0 tick 0 90 3C 40\n"
                "track 0 tick 8 " +
                xg +
                "\n"
                "track 0 tick 96 80 3C 00\n"
                "track 0 tick 96 meta end_of_track\n"
                "play 0.0000 s " +
                kHelloHex +
                "\n"
                "play 0.0000 s " +
                sc55 +
                "\n"
                "play 0.0417 s " +
                xg + "\n");
}

}  // namespace
}  // namespace glowpad::sysex
