// SPDX-License-Identifier: MIT
// Sound on the Windows wave device (waveOut, winmm): each tone the same square
// wave as on ALSA, round(length * rate) samples, written by a background
// thread in buffers queued back to back, so tones follow with no gap. The
// device is opened in that thread, so start-up never waits for it; if it
// cannot be opened, tones go to a fallback output (those queued meanwhile at
// once, through the program's thread). The device is closed after each burst,
// so an idle program holds none and never wakes.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "console/sound_output.h"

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

class WaveOutput : public SoundOutput {
 public:
  using FallbackFactory = std::function<std::unique_ptr<SoundOutput>()>;

  // `makeFallback` builds the output used once the device turned out not to
  // open; it is called, and that output used, only from the thread that calls
  // Queue and Silence, which `runOnProgramThread` reaches.
  WaveOutput(FallbackFactory makeFallback, RunOnProgramThread runOnProgramThread = {},
             WaveApi api = WaveApi{});
  ~WaveOutput() override;
  WaveOutput(const WaveOutput&) = delete;
  WaveOutput& operator=(const WaveOutput&) = delete;

  void Queue(const ScheduledTone& tone) override;
  void Silence() override;

  // Blocks until the first attempt to open the device has finished; true when
  // the device plays.
  bool AwaitOpen();

 private:
  enum class DeviceState { kOpening, kWorks, kFailed };
  class Device;

  void Run();
  void HandOverWaitingTones();
  SoundOutput& Fallback();
  void PlayQueue(Device& device);
  bool PlayTone(Device& device, const ScheduledTone& tone, unsigned silences, int& nextSign);
  bool Interrupted(unsigned silences) const { return stopping_ || silences_ != silences; }

  const FallbackFactory makeFallback_;
  const RunOnProgramThread runOnProgramThread_;
  const WaveApi api_;
  std::unique_ptr<SoundOutput> fallback_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable decided_;
  DeviceState state_ = DeviceState::kOpening;
  std::deque<ScheduledTone> tones_;
  std::atomic<unsigned> silences_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace glowpad
