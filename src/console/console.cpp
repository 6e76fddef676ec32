// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <algorithm>

#include "base/failure.h"

namespace glowpad {

Console::Console(std::unique_ptr<SoundOutput> sound) : sound_(std::move(sound)) {}

Console::~Console() = default;

KeyCode Console::WaitKey() {
  for (;;) {
    if (const KeyCode key = TakeKey(); key != kNoKey) return key;
    WaitForInput();
  }
}

void Console::DiscardKeys() { DropTypeahead(); }

void Console::Tone(int frequency, float duration) {
  const bool frequencyValid = frequency == 0 || (37 <= frequency && frequency <= 32767);
  const bool durationValid = duration >= 0.0f && duration <= 65535.0f;
  if (!frequencyValid || !durationValid) throw Failure{kIllegalFunctionCall, kToneAddress};

  if (duration == 0.0f) {
    StopTones();
    return;
  }
  if (duration < kShortestAudibleTicks) return;

  const std::optional<double> until = tones_.WaitBeforeQueuing(Now());
  if (until) WaitUntil(*until);
  ScheduledTone tone = tones_.Append(Now(), frequency, duration / kClockTicksPerSecond);
  // A call that found a tone sounding continues its burst, also when a busy
  // machine woke the wait only after that tone had ended.
  if (until) tone.startsBurst = false;
  if (sound_) sound_->Queue(tone);
}

void Console::StopTones() {
  tones_.Clear();
  if (sound_) sound_->Silence();
}

void Console::Sleep(double seconds) { WaitUntil(Now() + seconds); }

void Console::AddBackgroundWork(BackgroundWork& work) { background_.push_back(&work); }

void Console::RemoveBackgroundWork(BackgroundWork& work) {
  background_.erase(std::remove(background_.begin(), background_.end(), &work), background_.end());
}

void Console::Post(std::function<void()> work) {
  {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(work));
  }
  // Not under postMutex_: the woken thread takes that at once, and would
  // only wait for this one to be scheduled again.
  std::lock_guard lock(wakerMutex_);
  if (waker_) waker_();
}

void Console::SetWaker(std::function<void()> wake) {
  std::lock_guard lock(wakerMutex_);
  waker_ = std::move(wake);
}

std::optional<double> Console::RunBackgroundWork() {
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard lock(postMutex_);
    posted.swap(posted_);
  }
  for (const std::function<void()>& work : posted) {
    if (work) work();
  }
  // A copy: work may add or remove work while it runs.
  const std::vector<BackgroundWork*> background = background_;
  const double now = Now();
  std::optional<double> earliest;
  for (BackgroundWork* work : background) {
    if (std::find(background_.begin(), background_.end(), work) == background_.end()) continue;
    work->Run(now);
    if (const std::optional<double> deadline = work->Deadline()) {
      earliest = earliest ? std::min(*earliest, *deadline) : *deadline;
    }
  }
  return earliest;
}

void Console::WriteStandardOutput(std::string_view text) {
  if (StandardOutputIsConsole()) {
    screen_.WriteTeletype(text);
    return;
  }
  // A redirected stream gets plain text with Unix line ends.
  std::string plain;
  plain.reserve(text.size());
  for (char c : text) {
    if (c != '\r') plain.push_back(c);
  }
  if (!WriteRedirectedOutput(plain)) WriteStandardError(plain);
}

}  // namespace glowpad
