// SPDX-License-Identifier: MIT
// Sound on the PC speaker of a Linux virtual console: the console is told the
// pitch when a tone starts and to stop when the queue runs dry. A background
// thread keeps the queue's times, sleeping until each tone's end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "console/sound_output.h"

namespace glowpad {

// The speaker's timer clock: a tone of f Hz is programmed as kSpeakerClockHz / f.
inline constexpr int kSpeakerClockHz = 1193180;

// The timer divisor for `frequency`; 0 (speaker off) for silence.
inline int SpeakerDivisor(int frequency) { return frequency > 0 ? kSpeakerClockHz / frequency : 0; }

// A time on the console's monotonic clock (seconds of
// std::chrono::steady_clock) as a steady_clock time point.
std::chrono::steady_clock::time_point SteadyTimeAt(double monotonicSeconds);

// True when `terminalFd` is a Linux virtual console whose speaker this process
// may program (the console is its controlling terminal, or it is privileged).
bool ConsoleSpeakerAvailable(int terminalFd);

// Programs the speaker of the virtual console `terminalFd`: divisor, 0 = off.
void SetConsoleSpeaker(int terminalFd, int divisor);

class SpeakerOutput : public SoundOutput {
 public:
  // `setDivisor` programs the speaker; it is called under the output's lock,
  // from the caller's thread or the output's own.
  explicit SpeakerOutput(std::function<void(int divisor)> setDivisor);
  ~SpeakerOutput() override;
  SpeakerOutput(const SpeakerOutput&) = delete;
  SpeakerOutput& operator=(const SpeakerOutput&) = delete;

  void Queue(const ScheduledTone& tone) override;
  // Stops the speaker before returning.
  void Silence() override;

 private:
  void Run();
  void SetDivisor(int divisor);  // with mutex_ held

  const std::function<void(int)> setDivisor_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<ScheduledTone> tones_;
  unsigned silences_ = 0;  // counts Silence calls, so a wait sees one
  bool stopping_ = false;
  int divisor_ = 0;  // what the speaker plays now
  std::thread thread_;
};

}  // namespace glowpad
