// SPDX-License-Identifier: MIT
#include "console/host_console.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace glowpad {

// Runs a timed wait as a series of turns: each does the due work, draws and reads input, then
// blocks until the wait's end or the next background deadline, whichever is earlier.
double HostConsole::Now() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since).count();
}

void HostConsole::WaitUntil(double monotonic) {
  for (;;) {
    const std::optional<double> background = BeginWaitTurn();
    // Tested after the turn, so a wait of zero length still runs background work, draws and
    // notices a termination.
    if (Now() >= monotonic) return;
    AwaitEvents(Earlier(monotonic, background));
  }
}

std::optional<double> HostConsole::BeginWaitTurn() {
  if (const int signal = TerminationSignal(); signal != 0) throw TerminationRequest{signal};
  const std::optional<double> background = RunBackgroundWork();
  Present();
  ReadInput();
  return background;
}

std::optional<double> Earlier(std::optional<double> a, std::optional<double> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

bool AnswersSizeNotice(KeyCode key) {
  constexpr KeyCode kNoticeKeys[] = {kKeyEsc, 'Y', 'y', 'N', 'n'};
  return std::find(std::begin(kNoticeKeys), std::end(kNoticeKeys), key) != std::end(kNoticeKeys);
}

}  // namespace glowpad
