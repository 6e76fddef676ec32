/*
 * Runs a console from scripted key presses and a simulated clock. Keys queue up with arrival
 * times; TakeKey hands one out once the clock has reached it, and WaitForInput moves the clock to
 * the next arrival instead of sleeping. Tones pass through the recorder into a shared log, stamped
 * with the same clock.
 */
#include "console/memory_console.h"

#include <algorithm>
#include <cmath>

namespace glowpad {

// Records what the tone queue plays, with the console clock's times.
class MemoryConsole::Recorder : public SoundOutput {
 public:
  Recorder(std::shared_ptr<ToneLog> log, const double* clock) : log_(std::move(log)), clock_(clock) {}
  void Queue(const ScheduledTone& tone) override {
    log_->tones.push_back(
        RecordedTone{tone.frequency, tone.end - tone.start, tone.start, *clock_, tone.startsBurst});
  }
  void Silence() override { ++log_->silences; }

 private:
  std::shared_ptr<ToneLog> log_;
  const double* clock_;
};

MemoryConsole::MemoryConsole() : MemoryConsole(std::make_shared<ToneLog>()) {}

// The base is built before the members, so the log is copied there and moved only afterwards, and
// the recorder may only store the clock's address at that point.
MemoryConsole::MemoryConsole(std::shared_ptr<ToneLog> log)
    : Console(std::make_unique<Recorder>(log, &clock_)), log_(std::move(log)) {}

void MemoryConsole::PressKey(KeyCode key) { PressKeyAt(clock_, key); }

void MemoryConsole::PressText(std::string_view text) {
  for (char c : text) PressKey(static_cast<KeyCode>(static_cast<unsigned char>(c)));
}

// Keys arrive in the order they were pressed.
void MemoryConsole::PressKeyAt(double clock, KeyCode key) {
  // Arrivals never decrease, so checking the front key is enough: a key for 2.0 queued after one
  // at 5.0 arrives at 5.0.
  const double arrival = keys_.empty() ? clock : std::max(clock, keys_.back().arrival);
  keys_.push_back(ScriptedKey{arrival, key});
}

std::string MemoryConsole::TakeKey() {
  if (keys_.empty() || keys_.front().arrival > clock_) return {};
  const KeyCode key = keys_.front().key;
  keys_.pop_front();
  return KeyText(key);
}

void MemoryConsole::WaitForInput() {
  ++keyWaits_;
  // No key can arrive any more, so waiting would never end.
  if (keys_.empty()) throw ScriptExhausted{};
  WaitUntil(keys_.front().arrival);
}

void MemoryConsole::DropTypeahead() {
  while (!keys_.empty() && keys_.front().arrival <= clock_) keys_.pop_front();
}

void MemoryConsole::WaitUntil(double monotonic) {
  // A time already past leaves the clock alone; it never runs backwards.
  if (monotonic > clock_) clock_ = monotonic;
}

float MemoryConsole::ClockSecondsSinceMidnight() { return ClockReading(clock_); }

}  // namespace glowpad
