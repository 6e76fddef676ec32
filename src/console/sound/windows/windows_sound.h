// SPDX-License-Identifier: MIT
// Picks the sound output on Windows: the wave device when one opens, else
// the console's bell.
#pragma once

#include <functional>
#include <memory>

#include "console/sound_output.h"

namespace glowpad {

// `ringBell` sounds the console's bell; the output's own thread reaches the
// program's thread through `runOnProgramThread`.
std::unique_ptr<SoundOutput> OpenWindowsSoundOutput(std::function<void()> ringBell,
                                                    RunOnProgramThread runOnProgramThread);

}  // namespace glowpad
