// SPDX-License-Identifier: MIT
// An eventfd that one side writes to and a poll() on the other wakes on:
// what the inputs' waits share (Linux only). Writing is safe from a signal
// handler and from JACK's real-time thread (it never blocks).
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace glowpad::midi {

class WakeDescriptor {
 public:
  WakeDescriptor() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~WakeDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  WakeDescriptor(const WakeDescriptor&) = delete;
  WakeDescriptor& operator=(const WakeDescriptor&) = delete;

  int fd() const { return fd_; }
  void Wake() const {
    const std::uint64_t one = 1;
    if (write(fd_, &one, sizeof one) < 0) return;  // full: it is readable already
  }
  // Empties it; true when it had been woken.
  bool Clear() const {
    std::uint64_t count = 0;
    return read(fd_, &count, sizeof count) > 0;
  }

 private:
  int fd_;
};

// Polls `fds` for input for at most `limit`; true when one is readable or a
// signal ended the wait (EINTR), so the caller looks at once.
inline bool PollReadable(std::span<const int> fds, std::chrono::milliseconds limit) {
  std::vector<pollfd> polled;
  for (const int fd : fds) polled.push_back({fd, POLLIN, 0});
  const int ready = poll(polled.data(), polled.size(), static_cast<int>(limit.count()));
  return ready > 0 || (ready < 0 && errno == EINTR);
}

}  // namespace glowpad::midi
