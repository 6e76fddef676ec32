// SPDX-License-Identifier: MIT
#include "console/sound/speaker_output.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include "console/sound/stop_thread.h"

namespace glowpad {

std::chrono::steady_clock::time_point SteadyTimeAt(double monotonicSeconds) {
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(monotonicSeconds)));
}

bool ConsoleSpeakerAvailable(int terminalFd) {
  if (terminalFd < 0) return false;
  char keyboardType = 0;
  if (ioctl(terminalFd, KDGKBTYPE, &keyboardType) != 0) return false;
  // The speaker ioctl needs the console as controlling terminal (or a
  // capability); turning the speaker off proves it without a sound.
  return ioctl(terminalFd, KIOCSOUND, 0) == 0;
}

void SetConsoleSpeaker(int terminalFd, int divisor) {
  // Failure leaves the speaker as it was; there is nothing better to do.
  (void)ioctl(terminalFd, KIOCSOUND, divisor);
}

SpeakerOutput::SpeakerOutput(std::function<void(int)> setDivisor) : setDivisor_(std::move(setDivisor)) {
  thread_ = std::thread([this] { Run(); });
}

SpeakerOutput::~SpeakerOutput() {
  StopThread(mutex_, stopping_, wake_, thread_);
  // The speaker keeps sounding after the program ends unless told to stop.
  SetDivisor(0);
}

void SpeakerOutput::Queue(const ScheduledTone& tone) {
  std::lock_guard lock(mutex_);
  tones_.push_back(tone);
  wake_.notify_one();
}

void SpeakerOutput::Silence() {
  std::lock_guard lock(mutex_);
  tones_.clear();
  ++silences_;
  SetDivisor(0);
  wake_.notify_one();
}

void SpeakerOutput::SetDivisor(int divisor) {
  if (divisor == divisor_) return;
  setDivisor_(divisor);
  divisor_ = divisor;
}

void SpeakerOutput::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tones_.empty()) {
      SetDivisor(0);
      // Idle: no timeout, so a program that makes no sound never wakes here.
      wake_.wait(lock, [this] { return stopping_ || !tones_.empty(); });
      continue;
    }
    const ScheduledTone tone = tones_.front();
    const unsigned silences = silences_;
    const auto interrupted = [&] { return stopping_ || silences_ != silences; };
    const auto start = SteadyTimeAt(tone.start);
    if (start > std::chrono::steady_clock::now()) {
      // A gap before the tone (tones queued back to back have none) is silent.
      SetDivisor(0);
      if (wake_.wait_until(lock, start, interrupted)) continue;
    }
    // The next pitch replaces the last one directly, so tones join without a gap.
    SetDivisor(SpeakerDivisor(tone.frequency));
    if (wake_.wait_until(lock, SteadyTimeAt(tone.end), interrupted)) continue;
    tones_.pop_front();
  }
}

}  // namespace glowpad
