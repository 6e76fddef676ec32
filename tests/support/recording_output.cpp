// SPDX-License-Identifier: MIT
#include "recording_output.h"

namespace glowpad::midi {

bool RecordingOutput::Send(std::span<const std::uint8_t> message) {
  if (Lost()) return false;
  sent_.emplace_back(message.begin(), message.end());
  // Without a clock no time is kept, so times_ matches sent_ by index only if stamped from the
  // start.
  if (clock_) times_.push_back(clock_());
  CountDelivered();
  return true;
}

}  // namespace glowpad::midi
