// SPDX-License-Identifier: MIT
// The speaker's tone queue: tones play back to back in call order while the
// program goes on. Pure scheduling on a clock in seconds; the sound output
// makes the actual noise.
#pragma once

#include <deque>
#include <optional>

namespace glowpad {

inline constexpr double kClockTicksPerSecond = 18.2;
// Below half of the 1/22-tick resolution a tone does not sound at all.
inline constexpr double kShortestAudibleTicks = 1.0 / 44.0;
// "Nearly ended": how long before the sounding tone's end Tone may return.
inline constexpr double kToneHandoverSeconds = 0.002;

struct ScheduledTone {
  int frequency = 0;   // Hz, 0 for silence
  double start = 0.0;  // seconds on the console's monotonic clock
  double end = 0.0;
  bool startsBurst = false;  // nothing was sounding or queued before it
};

class ToneQueue {
 public:
  // If a tone is sounding at `now`, the time until which a new Tone call waits.
  std::optional<double> WaitBeforeQueuing(double now) const;
  // Queues a tone of `seconds` after everything already queued.
  ScheduledTone Append(double now, int frequency, double seconds);
  void Clear() { tones_.clear(); }
  bool Idle(double now);

 private:
  void DropFinished(double now);
  std::deque<ScheduledTone> tones_;
};

}  // namespace glowpad
