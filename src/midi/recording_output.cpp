// SPDX-License-Identifier: MIT
#include "midi/recording_output.h"

namespace glowpad::midi {

// Keeps a copy of each message in sending order; a lost port records nothing.
bool RecordingOutput::Send(std::span<const std::uint8_t> message) {
  if (Lost()) return false;
  sent_.emplace_back(message.begin(), message.end());
  return true;
}

}  // namespace glowpad::midi
