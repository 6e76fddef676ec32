// SPDX-License-Identifier: MIT
#include "console/sound/alsa/alsa_output.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/sound/alsa/square_wave.h"

namespace glowpad {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int16_t kAmplitude = 6000;  // about -15 dBFS: a square wave is loud
constexpr unsigned kPeriodMicroseconds = 2500;
constexpr unsigned kBufferMicroseconds = 20000;
// How long the stream stays open once what was written has played, so a tone
// that follows a moment late still joins the same stream.
constexpr auto kLinger = std::chrono::milliseconds(20);
// A full buffer is waited on in steps, so a silence or the end is seen soon;
// a device that takes nothing for a second has failed.
constexpr int kWaitStepMilliseconds = 100;
constexpr int kStalledSteps = 10;

// ALSA prints its errors on stderr, which is the full-screen terminal.
void DiscardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

Clock::duration FramesDuration(std::uint64_t frames, unsigned rate) {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(frames) / rate));
}

template <typename T, void (*Free)(T*)>
struct AlsaFree {
  void operator()(T* p) const { Free(p); }
};

}  // namespace

// One playback stream, used by the output's thread only. It is closed whenever
// nothing sounds: some ALSA plugins keep threads and timers running while a
// stream is open, and an idle program must not wake at all.
class AlsaOutput::Stream {
 public:
  explicit Stream(std::string device) : device_(std::move(device)) {}
  ~Stream() { Close(); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  bool IsOpen() const { return pcm_ != nullptr; }
  unsigned Rate() const { return rate_; }
  std::size_t PeriodFrames() const { return periodFrames_; }

  bool Open() {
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

  enum class WriteResult { kWritten, kInterrupted, kFailed };

  // Writes all `frames`, waiting while the device buffer is full.
  WriteResult Write(const std::int16_t* samples, std::size_t frames,
                    const std::function<bool()>& interrupted) {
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
  Clock::time_point PlayedOutAt() {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) delay = 0;
    return std::max(writtenUntil_,
                    Clock::now() + FramesDuration(static_cast<std::uint64_t>(delay), rate_));
  }

  // Stops at once, discarding what is buffered; the stream stays ready.
  void Drop() {
    if (!pcm_) return;
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
    writtenUntil_ = Clock::now();
  }

  // Closing discards what is buffered; by PlayedOutAt() that has played.
  void Close() {
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

 private:
  bool Configure() {
    snd_pcm_hw_params_t* hwRaw = nullptr;
    if (snd_pcm_hw_params_malloc(&hwRaw) < 0) return false;
    const std::unique_ptr<snd_pcm_hw_params_t, AlsaFree<snd_pcm_hw_params_t, snd_pcm_hw_params_free>>
        hw(hwRaw);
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
    const std::unique_ptr<snd_pcm_sw_params_t, AlsaFree<snd_pcm_sw_params_t, snd_pcm_sw_params_free>>
        sw(swRaw);
    // Start with the first sample written, so a short tone is not held back.
    if (snd_pcm_sw_params_current(pcm_, swRaw) < 0 ||
        snd_pcm_sw_params_set_start_threshold(pcm_, swRaw, 1) < 0 ||
        snd_pcm_sw_params_set_avail_min(pcm_, swRaw, periodFrames) < 0 ||
        snd_pcm_sw_params(pcm_, swRaw) < 0) {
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

AlsaOutput::AlsaOutput(std::string device, FallbackFactory makeFallback,
                       RunOnProgramThread runOnProgramThread)
    : device_(std::move(device)),
      makeFallback_(std::move(makeFallback)),
      runOnProgramThread_(std::move(runOnProgramThread)) {
  // Before any other ALSA call, so not even the first open can print.
  snd_lib_error_set_handler(&DiscardAlsaMessage);
  thread_ = std::thread([this] { Run(); });
}

AlsaOutput::~AlsaOutput() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  // ALSA caches its configuration globally; free it so leak checkers see none.
  snd_config_update_free_global();
}

void AlsaOutput::Queue(const ScheduledTone& tone) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != DeviceState::kFailed) {
      tones_.push_back(tone);
      wake_.notify_one();
      return;
    }
  }
  // In call order: the tones that waited for the device come first.
  HandOverWaitingTones();
  Fallback().Queue(tone);
}

SoundOutput& AlsaOutput::Fallback() {
  if (!fallback_) fallback_ = makeFallback_();
  return *fallback_;
}

void AlsaOutput::HandOverWaitingTones() {
  std::deque<ScheduledTone> waiting;
  {
    std::lock_guard lock(mutex_);
    if (state_ != DeviceState::kFailed) return;
    waiting.swap(tones_);
  }
  for (const ScheduledTone& tone : waiting) Fallback().Queue(tone);
}

void AlsaOutput::Silence() {
  {
    std::lock_guard lock(mutex_);
    tones_.clear();
    if (state_ != DeviceState::kFailed) {
      ++silences_;
      wake_.notify_one();
      return;
    }
  }
  if (fallback_) fallback_->Silence();
}

bool AlsaOutput::AwaitOpen() {
  std::unique_lock lock(mutex_);
  decided_.wait(lock, [this] { return state_ != DeviceState::kOpening; });
  return state_ == DeviceState::kWorks;
}

void AlsaOutput::Run() {
  Stream stream(device_);
  const bool works = stream.Open();
  bool tonesWait = false;
  {
    std::lock_guard lock(mutex_);
    state_ = works ? DeviceState::kWorks : DeviceState::kFailed;
    tonesWait = !tones_.empty();
  }
  decided_.notify_all();
  if (works) {
    PlayQueue(stream);
  } else if (tonesWait && runOnProgramThread_) {
    // The fallback may only be used from the caller's thread (the bell
    // writes into the terminal's output): the tones that waited go there.
    // The program's thread runs this while this output exists: the console
    // that runs it owns the output.
    runOnProgramThread_([this] { HandOverWaitingTones(); });
  }
}

void AlsaOutput::PlayQueue(Stream& stream) {
  unsigned handledSilences = silences_;
  int nextSign = 1;
  std::unique_lock lock(mutex_);
  const auto woken = [&] {
    return stopping_ || !tones_.empty() || silences_ != handledSilences;
  };
  while (!stopping_) {
    if (silences_ != handledSilences) {
      handledSilences = silences_;
      lock.unlock();
      stream.Drop();
      lock.lock();
      continue;
    }
    if (!tones_.empty()) {
      const ScheduledTone tone = tones_.front();
      tones_.pop_front();
      lock.unlock();
      const bool played = PlayTone(stream, tone, handledSilences, nextSign);
      lock.lock();
      if (!played) tones_.clear();  // the device failed: drop this burst
      continue;
    }
    if (stream.IsOpen()) {
      // Wait for a following tone while the written samples play, then close.
      if (!wake_.wait_until(lock, stream.PlayedOutAt() + kLinger, woken)) {
        lock.unlock();
        stream.Close();
        lock.lock();
      }
      continue;
    }
    // Idle: no timeout, so a program that makes no sound never wakes here.
    wake_.wait(lock, woken);
  }
}

bool AlsaOutput::PlayTone(Stream& stream, const ScheduledTone& tone, unsigned silences,
                          int& nextSign) {
  if (!stream.IsOpen() && !stream.Open()) return false;
  const SquareWave wave{tone.frequency, stream.Rate(), kAmplitude, nextSign};
  const std::uint64_t count = ToneSampleCount(tone.end - tone.start, stream.Rate());
  const std::function<bool()> interrupted = [this, silences] { return Interrupted(silences); };
  std::vector<std::int16_t> chunk(stream.PeriodFrames());
  for (std::uint64_t done = 0; done < count;) {
    const std::size_t frames =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), count - done));
    for (std::size_t i = 0; i < frames; ++i) chunk[i] = wave.Sample(done + i);
    switch (stream.Write(chunk.data(), frames, interrupted)) {
      case Stream::WriteResult::kWritten:
        break;
      case Stream::WriteResult::kInterrupted:
        return true;
      case Stream::WriteResult::kFailed:
        stream.Close();
        return false;
    }
    done += frames;
  }
  nextSign = wave.NextFirstSign(count);
  return true;
}

}  // namespace glowpad
