// SPDX-License-Identifier: MIT
#include "midi/midi_output.h"

namespace glowpad::midi {

void MidiOutput::SetChangeHandler(std::function<void()> onChange) {
  std::lock_guard lock(handlerMutex_);
  onChange_ = std::move(onChange);
  toldLost_ = false;
  TellLocked();
}

void MidiOutput::SetLost(bool lost) {
  if (lost_.exchange(lost) == lost) return;
  std::lock_guard lock(handlerMutex_);
  TellLocked();
}

void MidiOutput::TellLocked() {
  // Read again under the lock: when two threads change the state at nearly the same time, the
  // handler hears the latest one, and nothing if the changes cancel out.
  const bool lost = lost_.load();
  if (!onChange_ || lost == toldLost_) return;
  toldLost_ = lost;
  onChange_();
}

}  // namespace glowpad::midi
