// SPDX-License-Identifier: MIT
// Ends an output's background thread: the flag is set under the lock the
// thread waits with, so it cannot check the flag and then miss the wake-up.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace glowpad {

template <typename Flag>
void StopThread(std::mutex& mutex, Flag& stopping, std::condition_variable& wake, std::thread& thread) {
  if (!thread.joinable()) return;
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  thread.join();
}

}  // namespace glowpad
