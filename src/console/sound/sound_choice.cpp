// SPDX-License-Identifier: MIT
#include "console/sound/sound_choice.h"

#include "console/sound/bell_output.h"
#include "console/sound/sound_setup.h"
#include "console/sound/speaker_output.h"

#if GLOWPAD_HAVE_ALSA
#include "console/sound/alsa/alsa_output.h"
#endif

namespace glowpad {

// Gathers what the machine offers into a SoundSetup and builds one output from it, with the
// speaker-or-bell choice wrapped in a factory so that the ALSA output can put it off until its
// device fails to open.
std::unique_ptr<SoundOutput> MakeSoundOutput(SoundSetup setup) {
  // Captures copies, not references: the ALSA output may call this after `setup` is gone.
  auto makeFallback = [consoleSpeaker = setup.consoleSpeaker, setSpeaker = setup.setSpeaker,
                       ringBell = setup.ringBell]() -> std::unique_ptr<SoundOutput> {
    if (consoleSpeaker) return std::make_unique<SpeakerOutput>(setSpeaker);
    return std::make_unique<BellOutput>(ringBell);
  };
#if GLOWPAD_HAVE_ALSA
  if (setup.tryAlsa) {
    return std::make_unique<AlsaOutput>(setup.alsaDevice, std::move(makeFallback), std::move(setup.runOnProgramThread));
  }
#endif
  return makeFallback();
}

std::unique_ptr<SoundOutput> OpenSoundOutput(int terminalFd, std::function<void()> ringBell,
                                             RunOnProgramThread runOnProgramThread) {
  SoundSetup setup;
  setup.tryAlsa = true;
  setup.consoleSpeaker = ConsoleSpeakerAvailable(terminalFd);
  // `terminalFd` must stay open as long as the output lives, since SpeakerOutput's destructor may
  // still switch the speaker off through it.
  setup.setSpeaker = [terminalFd](int divisor) { SetConsoleSpeaker(terminalFd, divisor); };
  setup.ringBell = std::move(ringBell);
  setup.runOnProgramThread = std::move(runOnProgramThread);
  return MakeSoundOutput(std::move(setup));
}

}  // namespace glowpad
