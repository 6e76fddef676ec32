// Picks the sound output at start: the best one this machine has.
#pragma once

#include <functional>
#include <memory>

#include "console/sound_output.h"

namespace glowpad {

// `terminalFd` is the controlling terminal; `ringBell` sounds its bell.
std::unique_ptr<SoundOutput> OpenSoundOutput(int terminalFd, std::function<void()> ringBell);

}  // namespace glowpad
