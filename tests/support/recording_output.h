// SPDX-License-Identifier: MIT
// A MIDI output that keeps what it is sent, for tests of the code that sends:
// the messages in order, and a destination that can be made to disappear.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "midi/midi_output.h"

namespace glowpad::midi {

class RecordingOutput final : public MidiOutput {
 public:
  explicit RecordingOutput(std::string name) : MidiOutput(std::move(name)) {}

  // Keeps the message; once the destination has gone, drops it.
  bool Send(std::span<const std::uint8_t> message) override;

  const std::vector<std::vector<std::uint8_t>>& Sent() const { return sent_; }
  // When each kept message was sent, on the clock given to StampWith.
  const std::vector<double>& SentTimes() const { return times_; }
  // Messages sent from now on are stamped with `clock()` (a test's clock).
  void StampWith(std::function<double()> clock) { clock_ = std::move(clock); }

  // As if the destination went away: lost from now on, the handler told.
  void Disappear() { MarkLost(); }
  // As if it came back under its name.
  void Reappear() { MarkBack(); }

 private:
  std::vector<std::vector<std::uint8_t>> sent_;
  std::vector<double> times_;
  std::function<double()> clock_;
};

}  // namespace glowpad::midi
