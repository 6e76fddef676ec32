// SPDX-License-Identifier: MIT
// Sound on the Windows wave device (waveOut, winmm), as sample_output.h says:
// the square waves are written in buffers queued back to back, and the device
// is closed after each burst.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include "console/sound/sample_output.h"

namespace glowpad {

inline constexpr unsigned kWaveSampleRate = 48000;

// The waveOut calls the output makes, so tests can stand in for a device.
struct WaveApi {
  decltype(&::waveOutOpen) open = ::waveOutOpen;
  decltype(&::waveOutClose) close = ::waveOutClose;
  decltype(&::waveOutPrepareHeader) prepareHeader = ::waveOutPrepareHeader;
  decltype(&::waveOutUnprepareHeader) unprepareHeader = ::waveOutUnprepareHeader;
  decltype(&::waveOutWrite) write = ::waveOutWrite;
  decltype(&::waveOutReset) reset = ::waveOutReset;
};

class WaveOutput : public SampleOutput {
 public:
  // The fallback as for SampleOutput; `api` reaches the device.
  WaveOutput(FallbackFactory makeFallback, RunOnProgramThread runOnProgramThread = {}, WaveApi api = WaveApi{});
};

}  // namespace glowpad
