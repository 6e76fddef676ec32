// SPDX-License-Identifier: MIT
#include "cli/thru_forwarder.h"

#include <vector>

namespace glowpad::cli {

namespace {

using namespace std::chrono_literals;

// How long closing may go on sending what waits.
constexpr auto kClosingPatience = 3s;
// An output whose buffer is full takes the event again this soon, for this long.
constexpr auto kRetryStep = 1ms;
constexpr auto kRetryPatience = 1s;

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
  output_->WaitUntilSent(std::chrono::duration_cast<std::chrono::milliseconds>(kRetryPatience));
}

void ThruForwarder::Forward(std::span<const std::uint8_t> event) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || queue_.Fits(event.size()); });
  if (stopping_) return;
  queue_.Offer(event);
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
    changed_.notify_all();  // room for the input
    lock.unlock();
    for (const sysex::Bytes& event : due) Send(event);
    lock.lock();
  }
}

void ThruForwarder::Send(const sysex::Bytes& event) {
  const Clock::time_point until = Clock::now() + kRetryPatience;
  // A full buffer (JACK's) takes it a little later; a lost port takes nothing.
  while (!output_->Send(event) && !output_->Lost() && Clock::now() < until) std::this_thread::sleep_for(kRetryStep);
}

}  // namespace glowpad::cli
