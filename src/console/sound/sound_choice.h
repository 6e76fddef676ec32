// SPDX-License-Identifier: MIT
// Picks the sound output at start: the best one this machine has.
#pragma once

#include <functional>
#include <memory>

#include "console/sound_output.h"

namespace glowpad {

// `terminalFd` is the controlling terminal; `ringBell` sounds its bell; the
// output's own threads reach the program's thread through `runOnProgramThread`.
std::unique_ptr<SoundOutput> OpenSoundOutput(int terminalFd, std::function<void()> ringBell,
                                             RunOnProgramThread runOnProgramThread);

}  // namespace glowpad
