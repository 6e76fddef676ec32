// SPDX-License-Identifier: MIT
// --thru's pacing in the JACK process callback, over simulated cycles: each
// event offered in the cycle it arrives in, then the cycle drained into a
// stand-in port buffer. Covered: no added period without a SysEx waiting,
// the interval and the cable time between SysEx messages, events held
// behind a waiting SysEx, a long stream at periods of 256, 1024 and 4096
// frames, the bound in bytes, a port buffer without room, and the frame
// counter wrapping around.
#include "midi/thru_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "midi/midi_output.h"

namespace glowpad::midi {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRate = 48000;

struct Arrival {
  FrameTime at;
  Bytes bytes;
};

struct Placed {
  FrameTime at;
  Bytes bytes;
};

// The stand-in port buffer of one cycle: offsets must not go back, and
// `room` events fit.
struct PortBuffer {
  PortBuffer(FrameTime start, int events, std::vector<Placed>* out) : cycleStart(start), room(events), placed(out) {}
  FrameTime cycleStart = 0;
  int room = 1 << 30;
  std::optional<std::uint32_t> lastOffset;
  std::vector<Placed>* placed = nullptr;
  bool backwards = false;

  static std::uint8_t* Reserve(void* context, std::uint32_t offset, std::size_t size) {
    auto& self = *static_cast<PortBuffer*>(context);
    if (self.room == 0) return nullptr;
    --self.room;
    if (self.lastOffset && offset < *self.lastOffset) self.backwards = true;
    self.lastOffset = offset;
    self.placed->push_back({self.cycleStart + offset, Bytes(size, 0)});
    return self.placed->back().bytes.data();
  }
};

// Runs cycles of `frames` frames from `first` until every arrival has gone
// (or `cycles` have run); what went out, where.
std::vector<Placed> RunCycles(ThruPacer& pacer, const std::vector<Arrival>& arrivals, FrameTime first,
                              std::uint32_t frames, int roomPerCycle = 1 << 30, int cycles = 1000000) {
  std::vector<Placed> placed;
  std::size_t next = 0;
  FrameTime cycle = first;
  for (int n = 0; n < cycles && (next < arrivals.size() || pacer.heldBytes() > 0); ++n, cycle += frames) {
    while (next < arrivals.size() &&
           static_cast<std::int32_t>(arrivals[next].at - cycle) < static_cast<std::int32_t>(frames)) {
      EXPECT_TRUE(pacer.Offer(arrivals[next].bytes, arrivals[next].at));
      ++next;
    }
    PortBuffer buffer(cycle, roomPerCycle, &placed);
    pacer.Drain(cycle, frames, &PortBuffer::Reserve, &buffer);
    EXPECT_FALSE(buffer.backwards) << "offsets went back in the cycle at " << cycle;
  }
  return placed;
}

Bytes Sysex(std::size_t size, std::uint8_t tag) {
  Bytes bytes(size, tag & 0x7F);
  bytes.front() = 0xF0;
  bytes.back() = 0xF7;
  return bytes;
}

Bytes Note(std::uint8_t key) { return {0x90, key, 0x40}; }

std::int64_t Frames(std::chrono::microseconds time) { return FramesFor(time, kRate); }

std::int64_t Distance(FrameTime a, FrameTime b) { return static_cast<std::int32_t>(a - b); }

TEST(ThruPacer, WithoutSysexWaitingEventsGoAtTheFrameTheyArrived) {
  for (const auto interval : {0us, 40000us}) {
    ThruPacer pacer(interval, kRate);
    const std::vector<Arrival> arrivals = {
        {1000, Note(60)}, {1300, Note(62)}, {2000, Sysex(12, 1)}, {200000, Note(64)}, {200100, {0xB0, 7, 100}}};
    const std::vector<Placed> placed = RunCycles(pacer, arrivals, 0, 256);
    ASSERT_EQ(placed.size(), arrivals.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(placed[i].at, arrivals[i].at) << "event " << i << ", interval " << interval.count();
      EXPECT_EQ(placed[i].bytes, arrivals[i].bytes);
    }
  }
}

TEST(ThruPacer, SysexWaitsTheIntervalAfterTheEndOfTheOneBeforeAndHoldsWhatFollows) {
  ThruPacer pacer(40ms, kRate);
  const Bytes first = Sysex(200, 1), second = Sysex(15, 2);
  const std::vector<Arrival> arrivals = {{1000, first}, {1010, second}, {1020, Note(60)}, {1030, Sysex(15, 3)}};
  const std::vector<Placed> placed = RunCycles(pacer, arrivals, 0, 1024);
  ASSERT_EQ(placed.size(), 4u);
  EXPECT_EQ(placed[0].at, 1000u);
  const FrameTime firstEnd = 1000 + Frames(WireTime(first.size()));
  EXPECT_EQ(placed[1].at, firstEnd + Frames(40ms));
  // The note waits behind the SysEx before it, then for that one's cable time.
  EXPECT_EQ(placed[2].bytes, Note(60));
  EXPECT_EQ(placed[2].at, placed[1].at + Frames(WireTime(second.size())));
  EXPECT_EQ(placed[3].at, placed[1].at + Frames(WireTime(second.size())) + Frames(40ms));
}

TEST(ThruPacer, IntervalZeroForwardsBackToBackSysexUnpaced) {
  ThruPacer pacer(0us, kRate);
  const std::vector<Arrival> arrivals = {{500, Sysex(300, 1)}, {500, Sysex(300, 2)}, {501, Sysex(300, 3)}};
  const std::vector<Placed> placed = RunCycles(pacer, arrivals, 0, 256);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].at, 500u);
  EXPECT_EQ(placed[1].at, 500u);
  EXPECT_EQ(placed[2].at, 501u);
}

// A long mixed stream: every event once, in order, SysEx starts at least
// the interval after the end of the SysEx before, no event before the end
// of the one before on the cable, whatever the period.
TEST(ThruPacer, LongStreamKeepsOrderAndGapsAtEveryPeriod) {
  for (const std::uint32_t frames : {256u, 1024u, 4096u}) {
    SCOPED_TRACE(frames);
    std::mt19937 random(frames);
    std::vector<Arrival> arrivals;
    FrameTime at = 0xFFFF0000u;  // wraps during the run
    for (int i = 0; i < 20000; ++i) {
      at += random() % 200;
      Bytes bytes = random() % 20 == 0 ? Sysex(8 + random() % 300, static_cast<std::uint8_t>(i)) : Note(i % 128);
      bytes[1] = static_cast<std::uint8_t>(i % 128);
      bytes.push_back(0);  // room for the index
      bytes[bytes.size() - 2] = static_cast<std::uint8_t>((i >> 7) & 0x7F);
      arrivals.push_back({at, std::move(bytes)});
    }
    ThruPacer pacer(40ms, kRate);
    const std::vector<Placed> placed = RunCycles(pacer, arrivals, 0xFFFF0000u, frames);
    ASSERT_EQ(placed.size(), arrivals.size());
    std::optional<FrameTime> lastSysexEnd;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      ASSERT_EQ(placed[i].bytes, arrivals[i].bytes) << "event " << i;
      EXPECT_GE(Distance(placed[i].at, arrivals[i].at), 0) << "event " << i << " went before it arrived";
      if (i > 0) {
        EXPECT_GE(Distance(placed[i].at, placed[i - 1].at), Frames(WireTime(placed[i - 1].bytes.size())))
            << "event " << i << " faster than the cable";
      }
      if (placed[i].bytes[0] == 0xF0) {
        if (lastSysexEnd) {
          EXPECT_GE(Distance(placed[i].at, *lastSysexEnd), Frames(40ms)) << "SysEx " << i;
        }
        lastSysexEnd = placed[i].at + Frames(WireTime(placed[i].bytes.size()));
      }
    }
    EXPECT_EQ(pacer.refusedBytes(), 0u);
  }
}

TEST(ThruPacer, FullRingRefusesAndCountsAndTakesAgainOnceDrained) {
  const std::size_t header = 8;
  ThruPacer pacer(40ms, kRate, 2 * (header + 100));
  const Bytes a = Sysex(100, 1), b = Sysex(100, 2), c = Sysex(100, 3);
  EXPECT_TRUE(pacer.Offer(a, 0));
  EXPECT_TRUE(pacer.Offer(b, 0));
  EXPECT_EQ(pacer.heldBytes(), 2 * (header + 100));
  EXPECT_FALSE(pacer.Offer(c, 0));
  EXPECT_FALSE(pacer.Offer(Note(1), 0));
  EXPECT_EQ(pacer.refusedBytes(), 103u);
  std::vector<Placed> placed;
  PortBuffer buffer(0, 1 << 30, &placed);
  pacer.Drain(0, 256, &PortBuffer::Reserve, &buffer);
  ASSERT_EQ(placed.size(), 1u);  // the second waits its interval
  EXPECT_EQ(pacer.heldBytes(), header + 100);
  // The freed room is at the ring's start: the event is stored across its end.
  EXPECT_TRUE(pacer.Offer(c, 10));
  const std::vector<Placed> rest = RunCycles(pacer, {}, 256, 256);
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].bytes, b);
  EXPECT_EQ(rest[1].bytes, c);
  EXPECT_EQ(pacer.heldBytes(), 0u);
}

TEST(ThruPacer, PortBufferWithoutRoomKeepsTheEventForTheNextCycle) {
  ThruPacer pacer(0us, kRate);
  std::vector<Arrival> arrivals;
  for (std::uint8_t key = 0; key < 10; ++key) arrivals.push_back({static_cast<FrameTime>(10 + key), Note(key)});
  const std::vector<Placed> placed = RunCycles(pacer, arrivals, 0, 256, 3);
  ASSERT_EQ(placed.size(), arrivals.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(placed[i].bytes, arrivals[i].bytes);
    EXPECT_EQ(placed[i].at, i < 3 ? arrivals[i].at : FrameTime(256 * (i / 3)));
  }
}

}  // namespace
}  // namespace glowpad::midi
