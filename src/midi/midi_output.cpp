// SPDX-License-Identifier: MIT
#include "midi/midi_output.h"

namespace glowpad::midi {

void MidiOutput::SetLossHandler(std::function<void()> onLost) {
  std::lock_guard lock(handlerMutex_);
  onLost_ = std::move(onLost);
  if (lost_.load() && !told_ && onLost_) {
    told_ = true;
    onLost_();
  }
}

void MidiOutput::MarkLost() {
  if (lost_.exchange(true)) return;
  std::lock_guard lock(handlerMutex_);
  if (!told_ && onLost_) {
    told_ = true;
    onLost_();
  }
}

}  // namespace glowpad::midi
