// SPDX-License-Identifier: MIT
#include "console/sound/sample_output.h"

#include <algorithm>
#include <vector>

#include "console/sound/square_wave.h"
#include "console/sound/stop_thread.h"

namespace glowpad {

namespace {

constexpr std::int16_t kAmplitude = 6000;  // about -15 dBFS: a square wave is loud
// How long the device stays open once what was written has played, so a tone
// that follows a moment late still joins the same burst.
constexpr auto kLinger = std::chrono::milliseconds(20);

}  // namespace

SampleOutput::SampleOutput(std::unique_ptr<SampleDevice> device, FallbackFactory makeFallback,
                           RunOnProgramThread runOnProgramThread)
    : makeFallback_(std::move(makeFallback)), runOnProgramThread_(std::move(runOnProgramThread)) {
  thread_ = std::thread([this, owned = std::move(device)]() mutable { Run(std::move(owned)); });
}

SampleOutput::~SampleOutput() { Stop(); }

void SampleOutput::Stop() { StopThread(mutex_, stopping_, wake_, thread_); }

void SampleOutput::Queue(const ScheduledTone& tone) {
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

SoundOutput& SampleOutput::Fallback() {
  if (!fallback_) fallback_ = makeFallback_();
  return *fallback_;
}

void SampleOutput::HandOverWaitingTones() {
  std::deque<ScheduledTone> waiting;
  {
    std::lock_guard lock(mutex_);
    if (state_ != DeviceState::kFailed) return;
    waiting.swap(tones_);
  }
  for (const ScheduledTone& tone : waiting) Fallback().Queue(tone);
}

void SampleOutput::Silence() {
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

bool SampleOutput::AwaitOpen() {
  std::unique_lock lock(mutex_);
  decided_.wait(lock, [this] { return state_ != DeviceState::kOpening; });
  return state_ == DeviceState::kWorks;
}

void SampleOutput::Run(std::unique_ptr<SampleDevice> device) {
  const bool works = device->Open();
  bool tonesWait = false;
  {
    std::lock_guard lock(mutex_);
    state_ = works ? DeviceState::kWorks : DeviceState::kFailed;
    tonesWait = !tones_.empty();
  }
  decided_.notify_all();
  if (works) {
    PlayQueue(*device);
  } else if (tonesWait && runOnProgramThread_) {
    // The fallback may only be used from the caller's thread (the bell
    // writes into the console's output): the tones that waited go there.
    // The program's thread runs this while this output exists: the console
    // that runs it owns the output.
    runOnProgramThread_([this] { HandOverWaitingTones(); });
  }
  // The device closes here, on this thread, before Stop returns.
}

void SampleOutput::PlayQueue(SampleDevice& device) {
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

bool SampleOutput::PlayTone(SampleDevice& device, const ScheduledTone& tone, unsigned silences, int& nextSign) {
  if (!device.IsOpen() && !device.Open()) return false;
  const SquareWave wave{tone.frequency, device.Rate(), kAmplitude, nextSign};
  const std::uint64_t count = ToneSampleCount(tone.end - tone.start, device.Rate());
  const std::function<bool()> interrupted = [this, silences] { return Interrupted(silences); };
  std::vector<std::int16_t> chunk(device.ChunkFrames());
  for (std::uint64_t done = 0; done < count;) {
    const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), count - done));
    for (std::size_t i = 0; i < frames; ++i) chunk[i] = wave.Sample(done + i);
    switch (device.Write(std::span<const std::int16_t>(chunk.data(), frames), interrupted)) {
      case SampleDevice::WriteResult::kWritten: break;
      case SampleDevice::WriteResult::kInterrupted: return true;
      case SampleDevice::WriteResult::kFailed: device.Close(); return false;
    }
    done += frames;
  }
  nextSign = wave.NextFirstSign(count);
  return true;
}

}  // namespace glowpad
