// SPDX-License-Identifier: MIT
#include "memory_console.h"

#include <algorithm>
#include <stdexcept>

namespace glowpad {

// Records what the tone queue plays, with the console clock's times.
class MemoryConsole::Recorder : public SoundOutput {
 public:
  Recorder(std::shared_ptr<ToneLog> log, const double* clock) : log_(std::move(log)), clock_(clock) {}
  void Queue(const ScheduledTone& tone) override {
    log_->tones.push_back(RecordedTone{tone.frequency, tone.end - tone.start, tone.start, *clock_, tone.startsBurst});
  }
  void Silence() override { ++log_->silences; }

 private:
  std::shared_ptr<ToneLog> log_;
  const double* clock_;
};

MemoryConsole::MemoryConsole() : MemoryConsole(std::make_shared<ToneLog>()) {}

// The base class is built before the members, so the log comes in as a parameter: the recorder
// copies the pointer before log_ takes it over, and gets only the address of clock_, which has no
// value yet.
MemoryConsole::MemoryConsole(std::shared_ptr<ToneLog> log)
    : Console(std::make_unique<Recorder>(log, &clock_)), log_(std::move(log)) {}

void MemoryConsole::PressKey(KeyCode key) { PressKeyAt(clock_, key); }

void MemoryConsole::PressText(std::string_view text) {
  for (char c : text) PressKey(static_cast<KeyCode>(static_cast<unsigned char>(c)));
}

// Keys arrive in the order they were pressed.
void MemoryConsole::PressKeyAt(double clock, KeyCode key) {
  // A key never arrives before the one ahead of it: asked for at 36002 behind a key due at 36005,
  // it arrives at 36005.
  const double arrival = keys_.empty() ? clock : std::max(clock, keys_.back().arrival);
  keys_.push_back(ScriptedKey{arrival, key});
}

KeyCode MemoryConsole::TakeKey() {
  if (keys_.empty() || keys_.front().arrival > clock_) return kNoKey;
  const KeyCode key = keys_.front().key;
  keys_.pop_front();
  return key;
}

void MemoryConsole::ScheduleAt(double clock, std::function<void()> action) {
  // Finds the first action due strictly later, so actions set for the same time run in the order
  // they were scheduled.
  const auto later =
      std::upper_bound(actions_.begin(), actions_.end(), clock,
                       [](double time, const ScheduledAction& scheduled) { return time < scheduled.clock; });
  actions_.insert(later, ScheduledAction{clock, std::move(action)});
}

std::optional<double> MemoryConsole::NextEvent(std::optional<double> time, std::optional<double> deadline) const {
  std::optional<double> next = time;
  for (std::optional<double> other :
       {deadline, actions_.empty() ? std::nullopt : std::optional(actions_.front().clock)}) {
    if (other && (!next || *other < *next)) next = other;
  }
  return next;
}

void MemoryConsole::AdvanceClockTo(double clock) {
  // Only a deadline can lie behind the clock here: work that ran at its
  // deadline and kept it would make the wait spin.
  if (clock <= clock_ && (actions_.empty() || actions_.front().clock > clock_)) {
    throw std::logic_error("background work kept a deadline that has passed");
  }
  if (clock > clock_) clock_ = clock;
  while (!actions_.empty() && actions_.front().clock <= clock_) {
    // Taken out of the list before it runs, because the action may call ScheduleAt, which changes
    // the list.
    const std::function<void()> action = std::move(actions_.front().action);
    actions_.erase(actions_.begin());
    action();
  }
}

void MemoryConsole::WaitForInput() {
  ++keyWaits_;
  for (;;) {
    // Work runs before each look at the keys, so again after every move of the clock. From 36000,
    // with a key at 36005 and a deadline at 36002, the clock stops at 36002 for the work and then
    // goes on to the key, unless a new deadline comes first.
    const std::optional<double> deadline = RunBackgroundWork();
    if (!keys_.empty() && keys_.front().arrival <= clock_) return;
    const std::optional<double> next =
        NextEvent(keys_.empty() ? std::nullopt : std::optional(keys_.front().arrival), deadline);
    // No key, deadline or action is left, so nothing could end the wait.
    if (!next) throw ScriptExhausted{};
    AdvanceClockTo(*next);
  }
}

void MemoryConsole::DropTypeahead() {
  while (!keys_.empty() && keys_.front().arrival <= clock_) keys_.pop_front();
}

void MemoryConsole::WaitUntil(double monotonic) {
  for (;;) {
    const std::optional<double> deadline = RunBackgroundWork();
    if (clock_ >= monotonic) return;
    // NextEvent has a value here even without a deadline, since monotonic is given.
    AdvanceClockTo(*NextEvent(monotonic, deadline));
  }
}

}  // namespace glowpad
