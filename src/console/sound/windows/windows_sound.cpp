// SPDX-License-Identifier: MIT
#include "console/sound/windows/windows_sound.h"

#include "console/sound/bell_output.h"

namespace glowpad {

std::unique_ptr<SoundOutput> OpenWindowsSoundOutput(std::function<void()> ringBell,
                                                    RunOnProgramThread) {
  return std::make_unique<BellOutput>(std::move(ringBell));
}

}  // namespace glowpad
