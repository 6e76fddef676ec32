// SPDX-License-Identifier: MIT
#include "monitor/thru_queue.h"

#include <algorithm>

namespace glowpad::monitor {

Micros CableTime(std::size_t bytes) {
  constexpr std::uint64_t kBitsPerSecond = 31250, kBitsPerByte = 10;
  return Micros((static_cast<std::uint64_t>(bytes) * kBitsPerByte * 1000000 + kBitsPerSecond - 1) / kBitsPerSecond);
}

void ThruQueue::Offer(std::span<const std::uint8_t> event) {
  events_.emplace_back(event.begin(), event.end());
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
  return EarliestStart(events_.front());
}

void ThruQueue::TakeDue(Micros now, std::vector<sysex::Bytes>& out) {
  while (!events_.empty()) {
    sysex::Bytes& event = events_.front();
    if (interval_ != Micros{0}) {
      // The event goes now or later: its cable time starts at the later of the two.
      const Micros start = std::max(now, EarliestStart(event));
      if (start > now) break;
      lastEnd_ = start + CableTime(event.size());
      if (event[0] == sysex::kStartOfExclusive) lastSysexEnd_ = lastEnd_;
    }
    held_ -= event.size();
    out.push_back(std::move(event));
    events_.pop_front();
  }
}

}  // namespace glowpad::monitor
