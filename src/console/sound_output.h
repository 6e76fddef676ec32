// Where queued tones become sound. One small seam: the terminal bell, a real
// audio device or a recorder in tests.
#pragma once

#include "console/tone_queue.h"

namespace glowpad {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Plays `tone` right after whatever was queued before it; returns at once.
  virtual void Queue(const ScheduledTone& tone) = 0;
  // Stops what sounds and drops what is queued.
  virtual void Silence() = 0;
};

}  // namespace glowpad
