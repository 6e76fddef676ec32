// SPDX-License-Identifier: MIT
// Sound on the terminal bell: one ring for each burst of back-to-back tones,
// since a bell cannot play pitches or lengths.
#pragma once

#include <functional>
#include <utility>

#include "console/sound_output.h"

namespace glowpad {

class BellOutput : public SoundOutput {
 public:
  explicit BellOutput(std::function<void()> ring) : ring_(std::move(ring)) {}
  void Queue(const ScheduledTone& tone) override {
    if (tone.startsBurst) rungInBurst_ = false;
    if (tone.frequency == 0 || rungInBurst_) return;
    rungInBurst_ = true;
    ring_();
  }
  void Silence() override {}

 private:
  std::function<void()> ring_;
  bool rungInBurst_ = false;
};

}  // namespace glowpad
