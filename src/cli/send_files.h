// SPDX-License-Identifier: MIT
// --send FILE... -p PORT: every System Exclusive message of each file, in
// order, to a MIDI port, as amidi -s sends a file, but paced and checked
// first: a message that is not valid stops the run before anything is sent,
// unless -f asks to send the messages as they are.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "sysex/display_message.h"

namespace glowpad::cli {

// --send. 0 when every message was sent, 1 otherwise (after one line on
// `errors`). Progress goes to `errors` when it is a terminal.
int RunSend(const Options& options, std::FILE* errors);

// Adds the messages of the file `name` (its bytes) to `messages`. Returns
// why they may not be sent, naming the file, the message and the reason, or
// "" when they may: all valid, or `force`.
std::string TakeMessagesToSend(const std::string& name, std::span<const std::uint8_t> bytes, bool force,
                               std::vector<sysex::Bytes>& messages);

// "sent 120 of 800" for a terminal, once the run has taken more than a
// second: the line is written over as the count grows, at most ten times a
// second, and ended with the run.
class SendProgress {
 public:
  using Clock = std::chrono::steady_clock;

  SendProgress(std::size_t count, Clock::time_point start) : count_(count), start_(start) {}

  // What to write after the `sent`-th message, at `now` ("" for nothing).
  std::string Update(std::size_t sent, Clock::time_point now);
  // What to write when the run ends, after `sent` messages.
  std::string End(std::size_t sent) const;

 private:
  std::string Line(std::size_t sent) const;

  const std::size_t count_;
  const Clock::time_point start_;
  std::optional<Clock::time_point> shownAt_;
};

}  // namespace glowpad::cli
