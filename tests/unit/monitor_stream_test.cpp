// SPDX-License-Identifier: MIT
#include "monitor/monitor_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sysex/display_message.h"

namespace glowpad::monitor {
namespace {

using std::chrono::milliseconds;
using sysex::Bytes;

// Checks the path from raw MIDI bytes to log lines. EventJoiner is fed a stream in pieces and must
// give the same whole events however it is split, with partial messages and running status kept
// between calls. MonitorStream then takes such events in order and returns a log entry for each
// SysEx, while channel messages are counted. Describe turns events into one line of text, so that
// kinds, bytes and order are compared together.
std::string Describe(const std::vector<MidiEvent>& events) {
  // Indexed by the value of EventKind, so the names must stay in the order of that enum.
  static const char* const kKinds[] = {"sysex", "channel", "system"};
  std::string text;
  for (const MidiEvent& e : events) {
    if (!text.empty()) text += " | ";
    text += std::string(kKinds[static_cast<int>(e.kind)]) + " " + sysex::HexBytes(e.bytes);
  }
  return text;
}

std::string Joined(const Bytes& stream) {
  EventJoiner joiner;
  std::vector<MidiEvent> events;
  joiner.Feed(stream, milliseconds{0}, events);
  return Describe(events);
}

struct JoinCase {
  const char* name;
  Bytes stream;
  std::string expected;
};

// Expected bytes are in hex: 60 is 3C and 100 is 64. C1 takes one data byte, so 5 and 6 after it
// make two events. Once F3 has taken its 4, the 5 and 6 have no status to run on and are dropped.
// Realtime bytes come out before the message they interrupt, because that one is not complete yet.
const std::vector<JoinCase> kJoinCases = {
    {"a whole SysEx", {0xF0, 0x41, 0x10, 0xF7}, "sysex F0 41 10 F7"},
    {"realtime inside a SysEx goes first, in its place",
     {0xF0, 0x41, 0xF8, 0x10, 0xFE, 0xF7},
     "system F8 | system FE | sysex F0 41 10 F7"},
    {"running status",
     {0x90, 60, 100, 62, 100, 0xC1, 5, 6},
     "channel 90 3C 64 | channel 90 3E 64 | channel C1 05 | channel C1 06"},
    {"realtime between a status byte and its data", {0x90, 0xF8, 60, 100}, "system F8 | channel 90 3C 64"},
    {"a status byte cuts a SysEx", {0xF0, 0x41, 0x90, 60, 1}, "sysex F0 41 | channel 90 3C 01"},
    {"an F0 cuts a SysEx", {0xF0, 0x41, 0xF0, 0x43, 0xF7}, "sysex F0 41 | sysex F0 43 F7"},
    {"a stray F7 and stray data are dropped", {0xF7, 0x01, 0x02, 0x80, 1, 2}, "channel 80 01 02"},
    {"system common: song position, tune request", {0xF2, 1, 2, 0xF6}, "system F2 01 02 | system F6"},
    {"system common ends running status", {0x90, 1, 2, 0xF3, 4, 5, 6}, "channel 90 01 02 | system F3 04"},
    {"a SysEx ends running status", {0x90, 1, 2, 0xF0, 0xF7, 3, 4}, "channel 90 01 02 | sysex F0 F7"},
};

TEST(EventJoinerTest, SplitsAByteStreamIntoEvents) {
  for (const JoinCase& c : kJoinCases) EXPECT_EQ(Joined(c.stream), c.expected) << c.name;
}

TEST(EventJoinerTest, PiecesOfAnySizeGiveTheSameEvents) {
  for (const JoinCase& c : kJoinCases) {
    for (std::size_t cut = 1; cut < c.stream.size(); ++cut) {
      // Step is the size of a piece: single bytes, or cut bytes with a shorter last piece. Since
      // cut grows to one less than the stream, every size that splits it is tried.
      for (std::size_t step : {std::size_t{1}, cut}) {
        // A new joiner for each run, because it carries unfinished messages and running status
        // from one Feed to the next.
        EventJoiner joiner;
        std::vector<MidiEvent> events;
        for (std::size_t at = 0; at < c.stream.size(); at += step) {
          const std::size_t size = std::min(step, c.stream.size() - at);
          joiner.Feed(std::span(c.stream).subspan(at, size), milliseconds{0}, events);
        }
        EXPECT_EQ(Describe(events), c.expected) << c.name << ", pieces of " << step;
      }
    }
  }
}

TEST(EventJoinerTest, AJoinedSysexHasTheTimeOfItsLastPiece) {
  EventJoiner joiner;
  std::vector<MidiEvent> events;
  joiner.Feed(Bytes{0xF0, 0x41}, milliseconds{10}, events);
  joiner.Feed(Bytes{0x10, 0x16}, milliseconds{12}, events);
  // Nothing may come out before the F7, and the event then takes the time of that last piece, 15
  // ms, not of the first.
  EXPECT_TRUE(events.empty());
  joiner.Feed(Bytes{0xF7}, milliseconds{15}, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].at, milliseconds{15});
}

TEST(EventJoinerTest, AnOverlongSysexIsCutAtTheBound) {
  EventJoiner joiner;
  std::vector<MidiEvent> events;
  Bytes start{0xF0, 0x41};
  joiner.Feed(start, milliseconds{0}, events);
  const Bytes filler(4096, 0x11);
  // Sends at least 10000 bytes more than the bound, so the cut falls inside the filler and a good
  // deal of excess follows it.
  for (std::size_t sent = 0; sent < kLongestSysex + 10000; sent += filler.size()) {
    joiner.Feed(filler, milliseconds{1}, events);
  }
  joiner.Feed(Bytes{0xF7, 0x90, 1, 2}, milliseconds{2}, events);
  // One event for the cut SysEx and one for the note: neither the excess filler nor the late F7
  // may give an event of its own.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, EventKind::kSysex);
  // The bound counts the F0 too. No F7 is added to make the cut message look complete.
  EXPECT_EQ(events[0].bytes.size(), kLongestSysex);
  EXPECT_NE(events[0].bytes.back(), 0xF7);
  EXPECT_EQ(Describe({events[1]}), "channel 90 01 02");
}

MidiEvent Sysex(int atMs, const Bytes& bytes) { return {milliseconds{atMs}, EventKind::kSysex, bytes}; }

TEST(MonitorStreamTest, LogsEverySysexWithItsKindVerdictAndText) {
  MonitorStream stream(UnitGeneration::kFirst);
  const Bytes programChange{0xC1, 3};
  const Bytes hello = sysex::DisplayMessage("HELLO");
  Bytes bad = hello;
  // Flips the lowest bit of the checksum, 6Ch to 6Dh, which is why the log line below expects 6Ch.
  bad[bad.size() - 2] ^= 1;
  struct Expected {
    MidiEvent event;
    std::string line;  // empty: no entry
  };
  // All steps share one stream, so their order and times matter. The program change at 7 ms puts
  // up the screen that hides the text at 9 ms; by 3000 ms it has gone, and the bad message raises
  // an error that hides the text at 3001. In the text column a backslash is written as \x5C, so it
  // cannot be confused with the escape for 01h.
  const std::vector<Expected> script = {
      {Sysex(5, hello), "5\tin\tMT-32 display text\tvalid\tHELLO"},
      {{milliseconds{7}, EventKind::kChannel, programChange}, ""},
      {Sysex(9, hello), "9\tin\tMT-32 display text\tvalid; not shown: the program-change screen is up\tHELLO"},
      {Sysex(3000, bad),
       "3000\tin\tMT-32 display text\tbad checksum (expected 6Ch); the unit reports a checksum "
       "error\tHELLO"},
      {Sysex(3001, sysex::DisplayMessage("a\\b\x01")),
       "3001\tin\tMT-32 display text\tvalid; not shown: an error "
       "message is up\ta\\x5Cb\\x01"},
      {Sysex(3002, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}), "3002\tin\tGS reset\tvalid\t"},
      {Sysex(3003, {0xF0, 0x41, 0x10, 0x16, 0x12, 0x10, 0x00, 0x16, 0x50, 0x0A, 0xF7}),
       "3003\tin\tRoland DT1 to 10 00 16, 1 byte\tvalid\t"},
      {Sysex(3004, {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48}),
       "3004\tin\tMT-32 display text\tcut short\t"},
      {{milliseconds{3005}, EventKind::kSystem, {0xF8}}, ""},
  };
  for (const Expected& step : script) {
    const auto entry = stream.OnEvent(step.event, "in");
    // Channel and system events change the stream's state or counts but must return no log entry.
    if (step.line.empty()) {
      EXPECT_FALSE(entry.has_value()) << sysex::HexBytes(step.event.bytes);
    } else {
      ASSERT_TRUE(entry.has_value()) << step.line;
      EXPECT_EQ(LogLine(*entry), step.line);
    }
  }
}

TEST(MonitorStreamTest, CountsChannelMessagesPerChannel) {
  MonitorStream stream(UnitGeneration::kSecond);
  for (const Bytes& bytes : {Bytes{0x90, 1, 2}, Bytes{0x80, 1, 2}, Bytes{0xCF, 3}, Bytes{0xB9, 7, 100}}) {
    stream.OnEvent({milliseconds{0}, EventKind::kChannel, bytes}, "in");
  }
  // The low four bits of F8 are 8, so counting it as a channel message would show up at index 8.
  stream.OnEvent({milliseconds{0}, EventKind::kSystem, {0xF8}}, "in");
  // Starts at zero everywhere, so the comparison also checks that no other channel was counted.
  // The low four bits of the status byte are the index: 90 and 80 both go to 0, CF to 15, B9 to 9.
  std::array<std::uint64_t, kChannels> expected{};
  expected[0] = 2;
  expected[15] = 1;
  expected[9] = 1;
  EXPECT_EQ(stream.channelCounts(), expected);
}

}  // namespace
}  // namespace glowpad::monitor
