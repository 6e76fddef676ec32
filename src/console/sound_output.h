// SPDX-License-Identifier: MIT
// Where queued tones become sound. One small seam: the terminal bell, a real
// audio device or a recorder in tests.
#pragma once

#include <functional>

#include "console/tone_queue.h"

namespace glowpad {

// Hands a function to the program's own thread, which runs it soon (while it
// waits, Console::Post). Callable from any thread.
using RunOnProgramThread = std::function<void(std::function<void()>)>;

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Plays `tone` right after whatever was queued before it; returns at once.
  virtual void Queue(const ScheduledTone& tone) = 0;
  // Stops what sounds and drops what is queued.
  virtual void Silence() = 0;
};

}  // namespace glowpad
