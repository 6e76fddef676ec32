// SPDX-License-Identifier: MIT
#include "console/sound/windows/wave_output.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "console/sound/alsa/square_wave.h"

namespace glowpad {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int16_t kAmplitude = 6000;  // as on ALSA: a square wave is loud
// Samples per buffer (25 ms), and buffers queued at the device at once.
constexpr std::size_t kBufferFrames = kWaveSampleRate / 40;
constexpr std::size_t kQueuedBuffers = 4;
// How long the device stays open once what was written has played, so a tone
// that follows a moment late still joins the same burst.
constexpr auto kLinger = std::chrono::milliseconds(20);
// A full queue is waited on in steps; a device that finishes nothing for a
// second has failed.
constexpr DWORD kWaitStepMilliseconds = 100;
constexpr int kStalledSteps = 10;

Clock::duration FramesDuration(std::uint64_t frames) {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(frames) / kWaveSampleRate));
}

WAVEFORMATEX MonoPcm16() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kWaveSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kWaveSampleRate * 2;
  return format;
}

}  // namespace

// The opened device and the buffers it holds, used by the output's thread only.
class WaveOutput::Device {
 public:
  explicit Device(const WaveApi& api) : api_(api), done_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~Device() {
    Close();
    CloseHandle(done_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  bool IsOpen() const { return device_ != nullptr; }

  bool Open() {
    const WAVEFORMATEX format = MonoPcm16();
    if (api_.open(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done_), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR) {
      device_ = nullptr;
      return false;
    }
    writtenUntil_ = Clock::now();
    return true;
  }

  enum class WriteResult { kWritten, kInterrupted, kFailed };

  // Queues the samples after what the device holds, waiting while its queue is full.
  WriteResult Write(std::vector<std::int16_t> samples, const std::function<bool()>& interrupted) {
    int stalls = 0;
    for (Reap(); buffers_.size() >= kQueuedBuffers; Reap()) {
      if (interrupted()) return WriteResult::kInterrupted;
      if (WaitForSingleObject(done_, kWaitStepMilliseconds) == WAIT_TIMEOUT && ++stalls >= kStalledSteps) {
        return WriteResult::kFailed;
      }
    }
    auto buffer = std::make_unique<Buffer>();
    buffer->samples = std::move(samples);
    WAVEHDR& header = buffer->header;
    header.lpData = reinterpret_cast<LPSTR>(buffer->samples.data());
    header.dwBufferLength = static_cast<DWORD>(buffer->samples.size() * sizeof(std::int16_t));
    if (api_.prepareHeader(device_, &header, sizeof header) != MMSYSERR_NOERROR) return WriteResult::kFailed;
    if (api_.write(device_, &header, sizeof header) != MMSYSERR_NOERROR) {
      api_.unprepareHeader(device_, &header, sizeof header);
      return WriteResult::kFailed;
    }
    writtenUntil_ = std::max(writtenUntil_, Clock::now()) + FramesDuration(buffer->samples.size());
    buffers_.push_back(std::move(buffer));
    return WriteResult::kWritten;
  }

  // When what was written will have played, counted from the writes.
  Clock::time_point PlayedOutAt() const { return writtenUntil_; }

  // Stops at once, discarding what is queued; the device stays open.
  void Drop() {
    if (!device_) return;
    api_.reset(device_);  // every buffer comes back done
    Reap();
    writtenUntil_ = Clock::now();
  }

  void Close() {
    if (!device_) return;
    Drop();
    api_.close(device_);
    device_ = nullptr;
  }

 private:
  struct Buffer {
    WAVEHDR header{};
    std::vector<std::int16_t> samples;
  };

  // Unprepares, in order, the buffers the device has played.
  void Reap() {
    while (!buffers_.empty() && (buffers_.front()->header.dwFlags & WHDR_DONE) != 0) {
      api_.unprepareHeader(device_, &buffers_.front()->header, sizeof(WAVEHDR));
      buffers_.pop_front();
    }
  }

  const WaveApi& api_;
  HWAVEOUT device_ = nullptr;
  HANDLE done_;  // set by the device whenever a buffer is done
  std::deque<std::unique_ptr<Buffer>> buffers_;
  Clock::time_point writtenUntil_{};
};

WaveOutput::WaveOutput(FallbackFactory makeFallback, RunOnProgramThread runOnProgramThread, WaveApi api)
    : makeFallback_(std::move(makeFallback)), runOnProgramThread_(std::move(runOnProgramThread)), api_(api) {
  thread_ = std::thread([this] { Run(); });
}

WaveOutput::~WaveOutput() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void WaveOutput::Queue(const ScheduledTone& tone) {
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

SoundOutput& WaveOutput::Fallback() {
  if (!fallback_) fallback_ = makeFallback_();
  return *fallback_;
}

void WaveOutput::HandOverWaitingTones() {
  std::deque<ScheduledTone> waiting;
  {
    std::lock_guard lock(mutex_);
    if (state_ != DeviceState::kFailed) return;
    waiting.swap(tones_);
  }
  for (const ScheduledTone& tone : waiting) Fallback().Queue(tone);
}

void WaveOutput::Silence() {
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

bool WaveOutput::AwaitOpen() {
  std::unique_lock lock(mutex_);
  decided_.wait(lock, [this] { return state_ != DeviceState::kOpening; });
  return state_ == DeviceState::kWorks;
}

void WaveOutput::Run() {
  Device device(api_);
  const bool works = device.Open();
  bool tonesWait = false;
  {
    std::lock_guard lock(mutex_);
    state_ = works ? DeviceState::kWorks : DeviceState::kFailed;
    tonesWait = !tones_.empty();
  }
  decided_.notify_all();
  if (works) {
    PlayQueue(device);
  } else if (tonesWait && runOnProgramThread_) {
    // The fallback may only be used from the caller's thread (the bell rings
    // with the console's frames): the tones that waited go there.
    runOnProgramThread_([this] { HandOverWaitingTones(); });
  }
}

void WaveOutput::PlayQueue(Device& device) {
  unsigned handledSilences = silences_;
  int nextSign = 1;
  std::unique_lock lock(mutex_);
  const auto woken = [&] { return stopping_ || !tones_.empty() || silences_ != handledSilences; };
  while (!stopping_) {
    if (silences_ != handledSilences) {
      handledSilences = silences_;
      lock.unlock();
      device.Drop();
      lock.lock();
      continue;
    }
    if (!tones_.empty()) {
      const ScheduledTone tone = tones_.front();
      tones_.pop_front();
      lock.unlock();
      const bool played = PlayTone(device, tone, handledSilences, nextSign);
      lock.lock();
      if (!played) tones_.clear();  // the device failed: drop this burst
      continue;
    }
    if (device.IsOpen()) {
      // Wait for a following tone while the written samples play, then close.
      if (!wake_.wait_until(lock, device.PlayedOutAt() + kLinger, woken)) {
        lock.unlock();
        device.Close();
        lock.lock();
      }
      continue;
    }
    // Idle: no timeout, so a program that makes no sound never wakes here.
    wake_.wait(lock, woken);
  }
}

bool WaveOutput::PlayTone(Device& device, const ScheduledTone& tone, unsigned silences, int& nextSign) {
  if (!device.IsOpen() && !device.Open()) return false;
  const SquareWave wave{tone.frequency, kWaveSampleRate, kAmplitude, nextSign};
  const std::uint64_t count = ToneSampleCount(tone.end - tone.start, kWaveSampleRate);
  const std::function<bool()> interrupted = [this, silences] { return Interrupted(silences); };
  for (std::uint64_t done = 0; done < count;) {
    const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferFrames, count - done));
    std::vector<std::int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) samples[i] = wave.Sample(done + i);
    switch (device.Write(std::move(samples), interrupted)) {
      case Device::WriteResult::kWritten:
        break;
      case Device::WriteResult::kInterrupted:
        return true;
      case Device::WriteResult::kFailed:
        device.Close();
        return false;
    }
    done += frames;
  }
  nextSign = wave.NextFirstSign(count);
  return true;
}

}  // namespace glowpad
