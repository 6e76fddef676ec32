// SPDX-License-Identifier: MIT
#include "console/sound/alsa/alsa_output.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace glowpad {

namespace {

constexpr unsigned kPeriodMicroseconds = 2500;
constexpr unsigned kBufferMicroseconds = 20000;
// A full buffer is waited on in steps, so a silence or the end is seen soon;
// a device that takes nothing for a second has failed.
constexpr int kWaitStepMilliseconds = 100;
constexpr int kStalledSteps = 10;

// ALSA prints its errors on stderr, which is the full-screen terminal.
void DiscardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

template <typename T, void (*Free)(T*)>
struct AlsaFree {
  void operator()(T* p) const { Free(p); }
};

// One playback stream. It is closed whenever nothing sounds: some ALSA plugins
// keep threads and timers running while a stream is open, and an idle program
// must not wake at all.
class Stream final : public SampleDevice {
 public:
  explicit Stream(std::string device) : device_(std::move(device)) {}
  ~Stream() override { Close(); }
  bool IsOpen() const override { return pcm_ != nullptr; }
  unsigned Rate() const override { return rate_; }
  std::size_t ChunkFrames() const override { return periodFrames_; }

  bool Open() override {
    // A non-blocking open fails at once on a busy device instead of waiting.
    // The stream stays non-blocking: writes wait in bounded steps instead, so
    // a stuck device can never hold up a silence or the program's end.
    if (snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return false;
    }
    if (!Configure()) {
      Close();
      return false;
    }
    writtenUntil_ = Clock::now();
    return true;
  }

  WriteResult Write(std::span<const std::int16_t> chunk, const std::function<bool()>& interrupted) override {
    const std::int16_t* samples = chunk.data();
    std::size_t frames = chunk.size();
    writtenUntil_ = std::max(writtenUntil_, Clock::now()) + FramesDuration(frames, rate_);
    int failures = 0;
    int stalls = 0;
    while (frames > 0) {
      if (interrupted()) return WriteResult::kInterrupted;
      const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples, frames);
      if (written > 0) {
        samples += written;
        frames -= static_cast<std::size_t>(written);
        failures = 0;
        stalls = 0;
        continue;
      }
      int error = static_cast<int>(written);
      if (written == 0 || written == -EAGAIN) {
        error = snd_pcm_wait(pcm_, kWaitStepMilliseconds);
        if (error == 0 && ++stalls >= kStalledSteps) return WriteResult::kFailed;
        if (error >= 0) continue;
      }
      // An underrun (the tone came late) or a suspend: recover quietly, go on.
      if (++failures > 3 || snd_pcm_recover(pcm_, error, 1) < 0) return WriteResult::kFailed;
    }
    return WriteResult::kWritten;
  }

  // When what was written will have played. Counted from the writes as well
  // as asked of the device, since the null device and some plugins report no
  // delay at all.
  Clock::time_point PlayedOutAt() override {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) delay = 0;
    return std::max(writtenUntil_, Clock::now() + FramesDuration(static_cast<std::uint64_t>(delay), rate_));
  }

  void Drop() override {
    if (!pcm_) return;
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
    writtenUntil_ = Clock::now();
  }

  // Closing discards what is buffered; by PlayedOutAt() that has played.
  void Close() override {
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

 private:
  bool Configure() {
    snd_pcm_hw_params_t* hwRaw = nullptr;
    if (snd_pcm_hw_params_malloc(&hwRaw) < 0) return false;
    const std::unique_ptr<snd_pcm_hw_params_t, AlsaFree<snd_pcm_hw_params_t, snd_pcm_hw_params_free>> hw(hwRaw);
    unsigned rate = kAlsaSampleRate;
    unsigned bufferTime = kBufferMicroseconds;
    unsigned periodTime = kPeriodMicroseconds;
    if (snd_pcm_hw_params_any(pcm_, hwRaw) < 0 ||
        snd_pcm_hw_params_set_access(pcm_, hwRaw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm_, hwRaw, SND_PCM_FORMAT_S16) < 0 ||
        snd_pcm_hw_params_set_channels(pcm_, hwRaw, 1) < 0 ||
        snd_pcm_hw_params_set_rate_near(pcm_, hwRaw, &rate, nullptr) < 0) {
      return false;
    }
    // A short buffer keeps the latency low; devices with fixed sizes (dmix)
    // keep theirs, which changes only the latency, never the samples.
    snd_pcm_hw_params_set_buffer_time_near(pcm_, hwRaw, &bufferTime, nullptr);
    snd_pcm_hw_params_set_period_time_near(pcm_, hwRaw, &periodTime, nullptr);
    if (snd_pcm_hw_params(pcm_, hwRaw) < 0) return false;

    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    if (snd_pcm_get_params(pcm_, &bufferFrames, &periodFrames) < 0 || periodFrames == 0) {
      return false;
    }
    rate_ = rate;
    periodFrames_ = periodFrames;

    snd_pcm_sw_params_t* swRaw = nullptr;
    if (snd_pcm_sw_params_malloc(&swRaw) < 0) return false;
    const std::unique_ptr<snd_pcm_sw_params_t, AlsaFree<snd_pcm_sw_params_t, snd_pcm_sw_params_free>> sw(swRaw);
    // Start with the first sample written, so a short tone is not held back.
    if (snd_pcm_sw_params_current(pcm_, swRaw) < 0 || snd_pcm_sw_params_set_start_threshold(pcm_, swRaw, 1) < 0 ||
        snd_pcm_sw_params_set_avail_min(pcm_, swRaw, periodFrames) < 0 || snd_pcm_sw_params(pcm_, swRaw) < 0) {
      return false;
    }
    return snd_pcm_prepare(pcm_) >= 0;
  }

  const std::string device_;
  snd_pcm_t* pcm_ = nullptr;
  unsigned rate_ = kAlsaSampleRate;
  std::size_t periodFrames_ = 0;
  Clock::time_point writtenUntil_{};  // where the written samples end in real time
};

// Before any other ALSA call, so not even the first open can print.
std::unique_ptr<SampleDevice> QuietStream(std::string device) {
  snd_lib_error_set_handler(&DiscardAlsaMessage);
  return std::make_unique<Stream>(std::move(device));
}

}  // namespace

AlsaOutput::AlsaOutput(std::string device, FallbackFactory makeFallback, RunOnProgramThread runOnProgramThread)
    : SampleOutput(QuietStream(std::move(device)), std::move(makeFallback), std::move(runOnProgramThread)) {}

AlsaOutput::~AlsaOutput() {
  Stop();
  // ALSA caches its configuration globally; free it so leak checkers see none.
  snd_config_update_free_global();
}

}  // namespace glowpad
