// SPDX-License-Identifier: MIT
#include "midi/frame_placer.h"

#include <algorithm>

#include "midi/midi_output.h"

namespace glowpad::midi {

namespace {

// How far `a` lies after `b` (negative: before), on the wrapping counter.
std::int64_t Distance(FrameTime a, FrameTime b) { return static_cast<std::int32_t>(a - b); }

}  // namespace

std::uint32_t FramesFor(std::chrono::microseconds time, std::uint32_t sampleRate) {
  const auto micros = static_cast<std::uint64_t>(std::max<std::int64_t>(0, time.count()));
  return static_cast<std::uint32_t>((micros * sampleRate + 999999) / 1000000);
}

FramePlacer::FramePlacer(std::chrono::microseconds spacing, std::uint32_t sampleRate)
    : spacingFrames_(FramesFor(spacing, sampleRate)), sampleRate_(sampleRate) {}

void FramePlacer::NewCycle(FrameTime cycleStart) {
  if (last_ && Distance(cycleStart, *last_) >= static_cast<std::int64_t>(lastGap_)) last_.reset();
}

std::optional<std::uint32_t> FramePlacer::OffsetFor(FrameTime stampedAt, FrameTime cycleStart,
                                                    std::uint32_t frames) const {
  // Stamped during the cycle before this one, it goes one period later: at
  // the same place in this cycle. One stamped before that is late: at once.
  std::int64_t at = std::max<std::int64_t>(0, Distance(stampedAt + frames, cycleStart));
  if (last_) at = std::max<std::int64_t>(at, Distance(*last_, cycleStart) + lastGap_);
  if (at >= frames) return std::nullopt;
  return static_cast<std::uint32_t>(at);
}

void FramePlacer::Placed(FrameTime at, std::size_t size) {
  last_ = at;
  lastGap_ = std::max(spacingFrames_, FramesFor(WireTime(size), sampleRate_));
}

}  // namespace glowpad::midi
