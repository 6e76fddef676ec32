// SPDX-License-Identifier: MIT
#include "console/sound/windows/windows_sound.h"

#include "console/sound/bell_output.h"
#include "console/sound/windows/wave_output.h"

namespace glowpad {

std::unique_ptr<SoundOutput> OpenWindowsSoundOutput(std::function<void()> ringBell,
                                                    RunOnProgramThread runOnProgramThread) {
  // Kept by the wave output and run only if the device turns out not to open, long after this
  // call, so it owns the callback instead of referring to the parameter.
  auto makeBell = [ringBell = std::move(ringBell)]() -> std::unique_ptr<SoundOutput> {
    return std::make_unique<BellOutput>(ringBell);
  };
  return std::make_unique<WaveOutput>(std::move(makeBell), std::move(runOnProgramThread));
}

}  // namespace glowpad
