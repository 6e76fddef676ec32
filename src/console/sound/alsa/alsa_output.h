// SPDX-License-Identifier: MIT
// Sound on an ALSA playback device: each tone becomes a square wave at its
// frequency, round(length * rate) samples long, written by a background thread
// into a short device buffer, tones back to back with no gap. Each tone starts
// a fresh half-period with the sign opposite to the previous tone's last one.
// The device is opened in that thread so start-up never waits for it; if it
// cannot be opened, tones go to a fallback output (those queued meanwhile at
// once, through the program's thread). The stream is closed after each
// burst, so an idle program holds no device and never wakes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "console/sound_output.h"

namespace glowpad {

inline constexpr unsigned kAlsaSampleRate = 48000;

class AlsaOutput : public SoundOutput {
 public:
  using FallbackFactory = std::function<std::unique_ptr<SoundOutput>()>;

  // `device` is an ALSA PCM name ("default" normally). `makeFallback` builds
  // the output used once the device turned out not to open; it is called, and
  // that output used, only from the thread that calls Queue and Silence,
  // which `runOnProgramThread` reaches.
  AlsaOutput(std::string device, FallbackFactory makeFallback,
             RunOnProgramThread runOnProgramThread = {});
  ~AlsaOutput() override;
  AlsaOutput(const AlsaOutput&) = delete;
  AlsaOutput& operator=(const AlsaOutput&) = delete;

  // Tones queued while the device is still opening wait for it. If it fails,
  // they go to the fallback as soon as the program's thread runs the work
  // posted for them (or with the next tone, whichever comes first); from
  // then on every tone goes to the fallback.
  void Queue(const ScheduledTone& tone) override;
  void Silence() override;

  // Blocks until the first attempt to open the device has finished; true when
  // the device plays.
  bool AwaitOpen();

 private:
  enum class DeviceState { kOpening, kWorks, kFailed };
  class Stream;

  void Run();
  // On the caller's thread, once the open failed: the tones that waited for
  // it go to the fallback.
  void HandOverWaitingTones();
  SoundOutput& Fallback();
  void PlayQueue(Stream& stream);
  // Writes `tone` after what the stream holds; false when the device failed.
  bool PlayTone(Stream& stream, const ScheduledTone& tone, unsigned silences, int& nextSign);
  bool Interrupted(unsigned silences) const {
    return stopping_ || silences_ != silences;
  }

  const std::string device_;
  const FallbackFactory makeFallback_;
  const RunOnProgramThread runOnProgramThread_;
  std::unique_ptr<SoundOutput> fallback_;

  std::mutex mutex_;
  std::condition_variable wake_;     // tones, a silence or the end for the thread
  std::condition_variable decided_;  // the first open has finished
  DeviceState state_ = DeviceState::kOpening;
  std::deque<ScheduledTone> tones_;  // to play, or left from a failed open
  std::atomic<unsigned> silences_{0};  // counts Silence calls
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace glowpad
