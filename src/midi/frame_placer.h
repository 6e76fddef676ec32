// SPDX-License-Identifier: MIT
// Where in a JACK process cycle each message goes. A message is stamped with
// the server's frame time when it is handed over; it goes out one period
// later, at the offset that keeps its distance to the messages before it as
// it was when they were sent, and never closer to the one before than the
// spacing asked for or than that one's time on a MIDI cable. Whatever the
// period, the port sees the program's pacing, not the cycles'.
//
// Pure: frame times in, offsets out. Frame times are the server's 32-bit
// counters and wrap around; differences are taken modulo 2^32.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace glowpad::midi {

using FrameTime = std::uint32_t;

// Frames that `time` lasts at `sampleRate`, rounded up.
std::uint32_t FramesFor(std::chrono::microseconds time, std::uint32_t sampleRate);

class FramePlacer {
 public:
  FramePlacer(std::chrono::microseconds spacing, std::uint32_t sampleRate);

  // A cycle starts at `cycleStart`: a placement that no longer limits what
  // comes next is forgotten, so that no distance outgrows the counter.
  void NewCycle(FrameTime cycleStart);
  // The offset in the cycle of `frames` frames starting at `cycleStart` at
  // which the message stamped `stampedAt` goes; nullopt when it goes in a
  // later cycle.
  std::optional<std::uint32_t> OffsetFor(FrameTime stampedAt, FrameTime cycleStart, std::uint32_t frames) const;
  // The message of `size` bytes went out at frame `at`.
  void Placed(FrameTime at, std::size_t size);

 private:
  const std::uint32_t spacingFrames_;
  const std::uint32_t sampleRate_;
  std::optional<FrameTime> last_;  // where the last message went
  std::uint32_t lastGap_ = 0;      // the least distance after it
};

}  // namespace glowpad::midi
