// SPDX-License-Identifier: MIT
// --thru PORT: every event received goes on to an output port, in order,
// paced by the thru queue on a thread of its own. The queue is bounded in
// bytes: when it is full, Forward waits, and so does the input behind it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "midi/midi_output.h"
#include "monitor/thru_queue.h"

namespace glowpad::cli {

class ThruForwarder {
 public:
  ThruForwarder(std::unique_ptr<midi::MidiOutput> output, std::chrono::microseconds interval);
  // Sends what still waits (for at most a few seconds), then closes the output.
  ~ThruForwarder();
  ThruForwarder(const ThruForwarder&) = delete;
  ThruForwarder& operator=(const ThruForwarder&) = delete;

  // Queues one event; waits while the queue has no room for it.
  void Forward(std::span<const std::uint8_t> event);
  const midi::MidiOutput& output() const { return *output_; }
  // `onChange` runs each time the output's Lost() changes (see MidiOutput::SetChangeHandler).
  void OnOutputChange(std::function<void()> onChange) { output_->SetChangeHandler(std::move(onChange)); }

 private:
  using Clock = std::chrono::steady_clock;
  void Run();
  void Send(const sysex::Bytes& event);
  bool ClosingTimeIsUp();

  std::unique_ptr<midi::MidiOutput> output_;
  const Clock::time_point start_ = Clock::now();
  std::mutex mutex_;
  std::condition_variable changed_;
  monitor::ThruQueue queue_;                   // guarded by mutex_
  std::size_t sendingBytes_ = 0;               // guarded by mutex_: taken from the queue, not yet sent
  bool stopping_ = false;                      // guarded by mutex_
  std::optional<Clock::time_point> giveUpAt_;  // guarded by mutex_: the end of the last sends
  std::thread thread_;
};

}  // namespace glowpad::cli
