// SPDX-License-Identifier: MIT
// Sound on a device that plays samples (ALSA, waveOut): each tone becomes a
// square wave at its frequency, round(length * rate) samples long, written by
// a background thread, tones back to back with no gap. Each tone starts a
// fresh half-period with the sign opposite to the previous tone's last one.
// The device is opened in that thread so start-up never waits for it; if it
// cannot be opened, tones go to a fallback output (those queued meanwhile at
// once, through the program's thread). The device is closed after each burst,
// so an idle program holds none and never wakes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "console/sound_output.h"

namespace glowpad {

// What a sample output needs of its device; used by the output's thread only.
class SampleDevice {
 public:
  using Clock = std::chrono::steady_clock;
  enum class WriteResult { kWritten, kInterrupted, kFailed };

  SampleDevice() = default;
  virtual ~SampleDevice() = default;
  SampleDevice(const SampleDevice&) = delete;
  SampleDevice& operator=(const SampleDevice&) = delete;

  virtual bool IsOpen() const = 0;
  // False when the device cannot play; it stays closed then.
  virtual bool Open() = 0;
  // The samples per second and per write, once open.
  virtual unsigned Rate() const = 0;
  virtual std::size_t ChunkFrames() const = 0;
  // Writes `samples` after what the device holds, waiting while it is full;
  // stops waiting once `interrupted` returns true.
  virtual WriteResult Write(std::span<const std::int16_t> samples, const std::function<bool()>& interrupted) = 0;
  // When what was written will have played.
  virtual Clock::time_point PlayedOutAt() = 0;
  // Stops at once, discarding what is buffered; the device stays open.
  virtual void Drop() = 0;
  virtual void Close() = 0;
};

// How long `frames` samples at `rate` play.
inline SampleDevice::Clock::duration FramesDuration(std::uint64_t frames, unsigned rate) {
  return std::chrono::duration_cast<SampleDevice::Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(frames) / rate));
}

class SampleOutput : public SoundOutput {
 public:
  using FallbackFactory = std::function<std::unique_ptr<SoundOutput>()>;

  ~SampleOutput() override;
  SampleOutput(const SampleOutput&) = delete;
  SampleOutput& operator=(const SampleOutput&) = delete;

  // Tones queued while the device is still opening wait for it. If it fails,
  // they go to the fallback as soon as the program's thread runs the work
  // posted for them (or with the next tone, whichever comes first); from
  // then on every tone goes to the fallback.
  void Queue(const ScheduledTone& tone) override;
  void Silence() override;

  // Blocks until the first attempt to open the device has finished; true when
  // the device plays.
  bool AwaitOpen();

 protected:
  // Starts the thread, which owns `device` from then on. `makeFallback` builds
  // the output used once the device turned out not to open; it is called, and
  // that output used, only from the thread that calls Queue and Silence,
  // which `runOnProgramThread` reaches.
  SampleOutput(std::unique_ptr<SampleDevice> device, FallbackFactory makeFallback,
               RunOnProgramThread runOnProgramThread);
  // Ends the thread, which closes the device; the destructor does it too.
  void Stop();

 private:
  enum class DeviceState { kOpening, kWorks, kFailed };

  void Run(std::unique_ptr<SampleDevice> device);
  // On the caller's thread, once the open failed: the tones that waited for
  // it go to the fallback.
  void HandOverWaitingTones();
  SoundOutput& Fallback();
  void PlayQueue(SampleDevice& device);
  // Writes `tone` after what the device holds; false when the device failed.
  bool PlayTone(SampleDevice& device, const ScheduledTone& tone, unsigned silences, int& nextSign);
  bool Interrupted(unsigned silences) const { return stopping_ || silences_ != silences; }

  const FallbackFactory makeFallback_;
  const RunOnProgramThread runOnProgramThread_;
  std::unique_ptr<SoundOutput> fallback_;

  std::mutex mutex_;
  std::condition_variable wake_;     // tones, a silence or the end for the thread
  std::condition_variable decided_;  // the first open has finished
  DeviceState state_ = DeviceState::kOpening;
  std::deque<ScheduledTone> tones_;    // to play, or left from a failed open
  std::atomic<unsigned> silences_{0};  // counts Silence calls
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace glowpad
