// SPDX-License-Identifier: MIT
// Sound on an ALSA playback device, as sample_output.h says: the square waves
// are written into a short device buffer, and the stream is closed after each
// burst.
#pragma once

#include <string>

#include "console/sound/sample_output.h"

namespace glowpad {

inline constexpr unsigned kAlsaSampleRate = 48000;

class AlsaOutput : public SampleOutput {
 public:
  // `device` is an ALSA PCM name ("default" normally); the fallback as for
  // SampleOutput.
  AlsaOutput(std::string device, FallbackFactory makeFallback, RunOnProgramThread runOnProgramThread = {});
  ~AlsaOutput() override;
};

}  // namespace glowpad
