// SPDX-License-Identifier: MIT
#include "console/tone_queue.h"

#include <algorithm>

namespace glowpad {

// Append starts each tone no earlier than the end of the one before it, so finished tones gather
// at the front. A tone whose end equals `now` counts as finished.
void ToneQueue::DropFinished(double now) {
  while (!tones_.empty() && tones_.front().end <= now) tones_.pop_front();
}

bool ToneQueue::Idle(double now) {
  DropFinished(now);
  return tones_.empty();
}

std::optional<double> ToneQueue::WaitBeforeQueuing(double now) const {
  for (const ScheduledTone& tone : tones_) {
    if (tone.start <= now && now < tone.end) {
      // Hand over shortly before the end so the next tone follows without a gap.
      const double handover = std::min(kToneHandoverSeconds, (tone.end - tone.start) / 2);
      const double until = tone.end - handover;
      if (until > now) return until;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

ScheduledTone ToneQueue::Append(double now, int frequency, double seconds) {
  DropFinished(now);
  ScheduledTone tone;
  tone.frequency = frequency;
  tone.startsBurst = tones_.empty();
  tone.start = tones_.empty() ? now : std::max(now, tones_.back().end);
  tone.end = tone.start + seconds;
  tones_.push_back(tone);
  return tone;
}

}  // namespace glowpad
