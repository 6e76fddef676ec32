// SPDX-License-Identifier: MIT
// Waiting in tests for something another process or thread does: polls the
// condition every 20 ms, for at most ten seconds.
#pragma once

#include <chrono>
#include <thread>

namespace glowpad {

inline constexpr auto kPatience = std::chrono::seconds(10);

// True once `condition()` holds; false when it still does not after kPatience.
template <typename Condition>
bool WaitFor(Condition condition) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace glowpad
