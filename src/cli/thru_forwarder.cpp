// SPDX-License-Identifier: MIT
#include "cli/thru_forwarder.h"

#include <vector>

namespace glowpad::cli {

namespace {

using namespace std::chrono_literals;

// How long closing may go on sending what waits.
constexpr auto kClosingPatience = 3s;
// An output whose buffer is full is offered the event again this soon.
constexpr auto kRetryStep = 1ms;
// How long closing waits for the output to empty its buffer.
constexpr auto kDrainPatience = 1s;

}  // namespace

ThruForwarder::ThruForwarder(std::unique_ptr<midi::MidiOutput> output, std::chrono::microseconds interval)
    : output_(std::move(output)), queue_(interval) {
  thread_ = std::thread([this] { Run(); });
}

ThruForwarder::~ThruForwarder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    giveUpAt_ = Clock::now() + kClosingPatience;
    changed_.notify_all();
  }
  thread_.join();
  output_->WaitUntilSent(std::chrono::duration_cast<std::chrono::milliseconds>(kDrainPatience));
}

void ThruForwarder::Forward(std::span<const std::uint8_t> event) {
  std::unique_lock lock(mutex_);
  // The events being sent count against the bound too.
  changed_.wait(lock, [&] {
    const std::size_t held = queue_.heldBytes() + sendingBytes_;
    return stopping_ || held == 0 || held + event.size() <= monitor::kThruBoundBytes;
  });
  if (stopping_) return;
  queue_.Offer(event, std::chrono::duration_cast<monitor::Micros>(Clock::now() - start_));
  changed_.notify_all();
}

void ThruForwarder::Run() {
  std::vector<sysex::Bytes> due;
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::optional<monitor::Micros> deadline = queue_.Deadline();
    if (!deadline) {
      if (stopping_) return;
      changed_.wait(lock);
      continue;
    }
    if (stopping_ && Clock::now() > *giveUpAt_) return;
    const Clock::time_point at = start_ + *deadline;
    if (Clock::now() < at) {
      changed_.wait_until(lock, at);
      continue;
    }
    due.clear();
    queue_.TakeDue(std::chrono::duration_cast<monitor::Micros>(Clock::now() - start_), due);
    for (const sysex::Bytes& event : due) sendingBytes_ += event.size();
    lock.unlock();
    for (const sysex::Bytes& event : due) {
      Send(event);
      lock.lock();
      sendingBytes_ -= event.size();
      changed_.notify_all();  // room for the input
      lock.unlock();
    }
    lock.lock();
  }
}

bool ThruForwarder::ClosingTimeIsUp() {
  std::lock_guard lock(mutex_);
  return stopping_ && Clock::now() > *giveUpAt_;
}

void ThruForwarder::Send(const sysex::Bytes& event) {
  // A full buffer (JACK's) takes it a little later, however long that is:
  // meanwhile the queue fills and the input waits. A lost port takes nothing.
  while (!output_->Send(event) && !output_->Lost() && !ClosingTimeIsUp()) std::this_thread::sleep_for(kRetryStep);
}

}  // namespace glowpad::cli
