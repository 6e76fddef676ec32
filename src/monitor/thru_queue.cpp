// SPDX-License-Identifier: MIT
#include "monitor/thru_queue.h"

#include <algorithm>

namespace glowpad::monitor {

Micros CableTime(std::size_t bytes) {
  constexpr std::uint64_t kBitsPerSecond = 31250, kBitsPerByte = 10;
  return Micros((static_cast<std::uint64_t>(bytes) * kBitsPerByte * 1000000 + kBitsPerSecond - 1) / kBitsPerSecond);
}

void ThruQueue::Offer(std::span<const std::uint8_t> event, Micros arrived) {
  events_.push_back({sysex::Bytes(event.begin(), event.end()), arrived});
  held_ += event.size();
}

Micros ThruQueue::EarliestStart(const sysex::Bytes& event) const {
  Micros start{0};
  if (lastEnd_) start = *lastEnd_;
  const bool sysex = !event.empty() && event[0] == sysex::kStartOfExclusive;
  if (sysex && lastSysexEnd_) start = std::max(start, *lastSysexEnd_ + interval_);
  return start;
}

std::optional<Micros> ThruQueue::Deadline() const {
  if (events_.empty()) return std::nullopt;
  if (interval_ == Micros{0}) return Micros{0};
  return EarliestStart(events_.front().bytes);
}

void ThruQueue::TakeDue(Micros now, std::vector<sysex::Bytes>& out) {
  while (!events_.empty()) {
    sysex::Bytes& event = events_.front().bytes;
    if (interval_ != Micros{0}) {
      const Micros earliest = EarliestStart(event);
      if (earliest > now) break;
      // A SysEx's cable time starts when it goes, so the interval after it
      // holds however late it went. Another event's starts when it could
      // have gone (not before it arrived): a late wake-up is not added to
      // the time of every event behind it, so a stream that fits the cable
      // does not fall further behind with each event.
      const bool sysex = event[0] == sysex::kStartOfExclusive;
      const Micros start = sysex ? now : std::max(earliest, events_.front().arrived);
      lastEnd_ = start + CableTime(event.size());
      if (sysex) lastSysexEnd_ = lastEnd_;
    }
    held_ -= event.size();
    out.push_back(std::move(event));
    events_.pop_front();
  }
}

}  // namespace glowpad::monitor
