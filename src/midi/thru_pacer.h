// SPDX-License-Identifier: MIT
// --thru inside a JACK process callback: the events received wait in a ring
// of fixed size, allocated once, and each cycle places those that are due at
// their frame offsets. A SysEx message starts no sooner than the interval
// after the end of the SysEx before it, no event starts before the one
// before it has ended on a MIDI cable, and what comes after a waiting SysEx
// waits behind it. An interval of 0 forwards each event at the offset it
// arrived at. Nothing here allocates or locks; an event that finds the ring
// full is counted, not kept.
//
// Pure: frame times in, offsets out; one thread (the process callback) uses it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "midi/frame_placer.h"

namespace glowpad::midi {

inline constexpr std::size_t kThruRingBytes = 1024 * 1024;

class ThruPacer {
 public:
  // Gives the room for an event of `size` bytes at `offset` in the cycle's
  // port buffer, or nullptr when the buffer has no room for it.
  using Reserve = std::uint8_t* (*)(void* context, std::uint32_t offset, std::size_t size);

  ThruPacer(std::chrono::microseconds interval, std::uint32_t sampleRate, std::size_t boundBytes = kThruRingBytes);

  // Queues an event that arrived at frame `at`; false (and counted) when
  // the ring has no room for it.
  bool Offer(std::span<const std::uint8_t> event, FrameTime at);
  // Places, in order, every waiting event that may start in the cycle of
  // `frames` frames from `cycleStart`; the rest wait, as does all from an
  // event the buffer has no room for.
  void Drain(FrameTime cycleStart, std::uint32_t frames, Reserve reserve, void* context);

  // Bytes of the events waiting (with their headers).
  std::size_t heldBytes() const { return used_; }
  // Bytes of the events that found the ring full.
  std::uint64_t refusedBytes() const { return refused_; }

 private:
  struct Header {
    std::uint32_t length;
    FrameTime at;
  };
  void Put(const void* data, std::size_t size);
  void Peek(std::size_t from, void* data, std::size_t size) const;
  FrameTime EarliestStart(const Header& header, bool sysex) const;

  const std::uint32_t intervalFrames_;
  const std::uint32_t sampleRate_;
  const bool paced_;
  std::vector<std::uint8_t> ring_;
  std::size_t head_ = 0;  // where the oldest event starts
  std::size_t used_ = 0;
  std::uint64_t refused_ = 0;
  std::optional<FrameTime> lastStart_;     // where the last event went
  std::optional<FrameTime> lastEnd_;       // where its cable time ends
  std::optional<FrameTime> lastSysexEnd_;  // and the last SysEx's
};

}  // namespace glowpad::midi
