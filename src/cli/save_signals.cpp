// SPDX-License-Identifier: MIT
#include "cli/save_signals.h"

#include <atomic>
#include <csignal>

namespace glowpad::cli {

namespace {

// The signals that end the program, as its README lists them.
constexpr int kTerminating[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1,
                                SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
constexpr int kCount = sizeof(kTerminating) / sizeof(kTerminating[0]);

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs a lock-free atomic");
// Set by the handler, reset by each SaveSignals: the first signal that came.
std::atomic<int> gCaught{0};
struct sigaction gPrevious[kCount];
bool gInstalled[kCount];

void OnSignal(int signal) {
  int none = 0;
  gCaught.compare_exchange_strong(none, signal);
}

}  // namespace

SaveSignals::SaveSignals() {
  gCaught = 0;
  for (int i = 0; i < kCount; ++i) {
    struct sigaction previous {};
    sigaction(kTerminating[i], nullptr, &previous);
    gInstalled[i] = previous.sa_handler != SIG_IGN;
    if (!gInstalled[i]) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(kTerminating[i], &action, &gPrevious[i]);
  }
}

SaveSignals::~SaveSignals() {
  for (int i = 0; i < kCount; ++i) {
    if (gInstalled[i]) sigaction(kTerminating[i], &gPrevious[i], nullptr);
  }
}

bool SaveSignals::Caught() const { return gCaught != 0; }

void SaveSignals::EndIfCaught() {
  const int signal = gCaught;
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace glowpad::cli
