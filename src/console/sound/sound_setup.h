// SPDX-License-Identifier: MIT
// The inputs from which OpenSoundOutput picks the sound output, spelled out so
// tests can pick one without a sound card or a virtual console.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/sound_output.h"

namespace glowpad {

struct SoundSetup {
  bool tryAlsa = false;  // try the ALSA device first (ignored in a build without ALSA)
  std::string alsaDevice = "default";
  bool consoleSpeaker = false;          // a Linux virtual console speaker is usable
  std::function<void(int)> setSpeaker;  // programs it: timer divisor, 0 = off
  std::function<void()> ringBell;       // rings the terminal bell
  // How the ALSA output's thread gets tones to the fallback when the device
  // fails to open; without it they wait for the next Tone call.
  RunOnProgramThread runOnProgramThread;
};

// The ALSA device when it opens (decided in the background), else the console
// speaker, else the terminal bell.
std::unique_ptr<SoundOutput> MakeSoundOutput(SoundSetup setup);

}  // namespace glowpad
