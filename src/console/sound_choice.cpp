/*
 * Wraps the given bell callback as the sound output, whatever the terminal.
 */
#include "console/sound_choice.h"

#include "console/bell_output.h"

namespace glowpad {

std::unique_ptr<SoundOutput> OpenSoundOutput(int /*terminalFd*/, std::function<void()> ringBell) {
  return std::make_unique<BellOutput>(std::move(ringBell));
}

}  // namespace glowpad
