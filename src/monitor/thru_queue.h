// SPDX-License-Identifier: MIT
// What --thru holds between the input and the output: every event in the
// order it came, a SysEx message no sooner than the interval after the end
// of the SysEx before it (its end: its start and its time on a MIDI cable),
// no event sooner than the end of the one before, and what comes after a
// waiting SysEx held behind it. Bounded in bytes. An interval of 0 forwards
// everything at once. Pure: the time comes from outside.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "sysex/display_message.h"

namespace glowpad::monitor {

using Micros = std::chrono::microseconds;

inline constexpr std::size_t kThruBoundBytes = 1024 * 1024;

class ThruQueue {
 public:
  explicit ThruQueue(Micros interval, std::size_t boundBytes = kThruBoundBytes)
      : interval_(interval), bound_(boundBytes) {}

  // Whether an event of `size` bytes has room now (one larger than the
  // bound has room in an empty queue, so none waits for ever).
  bool Fits(std::size_t size) const { return held_ == 0 || held_ + size <= bound_; }
  // Queues the event (F0 first for a SysEx) that arrived at `arrived`; the
  // caller has seen that it fits.
  void Offer(std::span<const std::uint8_t> event, Micros arrived = Micros{0});
  // When the first event may go; nullopt when none waits.
  std::optional<Micros> Deadline() const;
  // Moves the events that may go at `now` to `out`, in order.
  void TakeDue(Micros now, std::vector<sysex::Bytes>& out);
  std::size_t heldBytes() const { return held_; }

 private:
  Micros EarliestStart(const sysex::Bytes& event) const;

  const Micros interval_;
  const std::size_t bound_;
  struct Held {
    sysex::Bytes bytes;
    Micros arrived;
  };
  std::deque<Held> events_;
  std::size_t held_ = 0;
  std::optional<Micros> lastEnd_;       // where the last event's cable time ends
  std::optional<Micros> lastSysexEnd_;  // and the last SysEx's
};

// How long `bytes` bytes take on a MIDI cable (10 bits a byte at 31,250 baud), rounded up.
Micros CableTime(std::size_t bytes);

}  // namespace glowpad::monitor
