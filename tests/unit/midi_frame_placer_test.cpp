// SPDX-License-Identifier: MIT
// Where the JACK process callback puts each message, over simulated cycles:
// one period after it was sent, at its own frame, never closer to the one
// before than the spacing or that one's time on a MIDI cable, and the frame
// counter wrapping around.
#include "midi/frame_placer.h"

#include "midi/midi_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace glowpad::midi {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRate = 48000;

struct Sent {
  FrameTime at;  // the frame time when it was handed over
  std::size_t size;
};

// Runs cycles of `frames` frames from `first` on, as the callback does,
// until every message has gone; the frames they went at. A message sent
// during a cycle is in the ring for the next one.
std::vector<FrameTime> Placements(FramePlacer& placer, const std::vector<Sent>& messages, FrameTime first,
                                  std::uint32_t frames) {
  std::vector<FrameTime> placed;
  std::size_t next = 0;
  FrameTime cycle = first;
  for (int cycles = 0; next < messages.size() && cycles < 10000; ++cycles, cycle += frames) {
    placer.NewCycle(cycle);
    while (next < messages.size() && static_cast<std::int32_t>(messages[next].at - cycle) < 0) {
      const std::optional<std::uint32_t> offset = placer.OffsetFor(messages[next].at, cycle, frames);
      if (!offset) break;
      EXPECT_LT(*offset, frames);
      placer.Placed(cycle + *offset, messages[next].size);
      placed.push_back(cycle + *offset);
      ++next;
    }
  }
  return placed;
}

TEST(FramePlacerTest, MessagesKeepTheirDistanceAndNeverComeCloserThanAllowed) {
  const struct {
    const char* what;
    std::chrono::microseconds spacing;
    std::uint32_t frames;
    std::vector<Sent> sent;
    FrameTime first;
    std::vector<FrameTime> placed;
  } cases[] = {
      {"sent 2000 frames apart: one period later, as far apart", 40ms, 256, {{100, 30}, {2100, 30}}, 0, {356, 2356}},
      {"sent 1400 frames apart: the second waits for the spacing", 40ms, 256, {{100, 30}, {1500, 30}}, 0, {356, 2276}},
      {"four in one 4096-frame cycle: 1920 frames apart over the next ones",
       40ms,
       4096,
       {{0, 11}, {10, 11}, {20, 11}, {30, 11}},
       0,
       {4096, 6016, 7936, 9856}},
      {"no spacing: each the wire time of the one before (30 bytes, 9.6 ms)",
       0ms,
       1024,
       {{0, 30}, {1, 30}, {2, 30}, {3, 10}, {4, 30}},
       0,
       {1024, 1485, 1946, 2407, 2561}},
      {"sent long before the cycle it is seen in: at its start", 40ms, 256, {{100, 30}}, 5000, {5000}},
      {"across the counter's wrap", 40ms, 256, {{0xFFFFFF00u, 30}, {0xFFFFFF10u, 30}}, 0xFFFFFE00u, {0x0u, 0x780u}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FramePlacer placer(c.spacing, kRate);
    EXPECT_EQ(Placements(placer, c.sent, c.first, c.frames), c.placed);
  }
}

// A placement is forgotten once it no longer limits the next, so that after
// a quiet spell of more than half the counter's range (12 hours at 48 kHz)
// the next message is not held back by a distance that has wrapped.
TEST(FramePlacerTest, AnOldPlacementIsForgotten) {
  FramePlacer placer(40ms, kRate);
  placer.NewCycle(0);
  placer.Placed(0, 30);
  placer.NewCycle(1792);
  EXPECT_EQ(placer.OffsetFor(1540, 1792, 256), 128u);  // still held back to frame 1920
  placer.NewCycle(2048);
  const FrameTime later = 3000000000u;
  placer.NewCycle(later);
  EXPECT_EQ(placer.OffsetFor(later - 256 + 10, later, 256), 10u);
}

TEST(FramePlacerTest, TimesInFramesAreRoundedUp) {
  EXPECT_EQ(FramesFor(40ms, 48000), 1920u);
  EXPECT_EQ(FramesFor(9600us, 48000), 461u);  // 460.8
  EXPECT_EQ(FramesFor(0us, 48000), 0u);
  EXPECT_EQ(FramesFor(1us, 44100), 1u);
  EXPECT_EQ(FramesFor(60s, 192000), 11520000u);
  EXPECT_EQ(WireTime(30), 9600us);
  EXPECT_EQ(WireTime(1), 320us);
  EXPECT_EQ(WireTime(0), 0us);
}

}  // namespace
}  // namespace glowpad::midi
