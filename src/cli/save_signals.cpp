// SPDX-License-Identifier: MIT
#include "cli/save_signals.h"

#include <atomic>
#include <csignal>

#ifdef SIGPIPE
#include <unistd.h>
#endif

namespace glowpad::cli {

namespace {

// The signals that end the program, as its README lists them (a Windows
// host has only the first two).
constexpr int kTerminating[] = {
    SIGTERM, SIGINT,
#ifdef SIGHUP
    SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#endif
};
constexpr int kCount = sizeof(kTerminating) / sizeof(kTerminating[0]);

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs a lock-free atomic");
// Set by the handler, reset by each SaveSignals: the first signal that came.
std::atomic<int> gCaught{0};
using Handler = void (*)(int);
Handler gPrevious[kCount];

void OnSignal(int signal) {
  int none = 0;
  gCaught.compare_exchange_strong(none, signal);
}

#ifdef SIGPIPE
// SIGPIPE and SIGXFSZ end the run only when another process sends them: the
// kernel raises them for the program's own failed write too (naming the
// program as the sender), which the write reports as EPIPE or EFBIG.
constexpr int kTerminatingIfSent[] = {SIGPIPE, SIGXFSZ};
constexpr int kSentCount = sizeof(kTerminatingIfSent) / sizeof(kTerminatingIfSent[0]);
struct sigaction gPreviousSent[kSentCount];

void OnSentSignal(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_USER && info->si_pid == getpid()) return;
  OnSignal(signal);
}

void CatchSentSignals() {
  struct sigaction action {};
  action.sa_sigaction = OnSentSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSentCount; ++i) sigaction(kTerminatingIfSent[i], &action, &gPreviousSent[i]);
}

void RestoreSentSignals() {
  for (int i = 0; i < kSentCount; ++i) sigaction(kTerminatingIfSent[i], &gPreviousSent[i], nullptr);
}
#else
void CatchSentSignals() {}
void RestoreSentSignals() {}
#endif

}  // namespace

SaveSignals::SaveSignals() {
  gCaught = 0;
  for (int i = 0; i < kCount; ++i) {
    gPrevious[i] = std::signal(kTerminating[i], OnSignal);
    // An ignored signal stays ignored (as under nohup).
    if (gPrevious[i] == SIG_IGN) std::signal(kTerminating[i], SIG_IGN);
  }
  CatchSentSignals();
}

SaveSignals::~SaveSignals() {
  RestoreSentSignals();
  for (int i = 0; i < kCount; ++i) {
    if (gPrevious[i] != SIG_ERR) std::signal(kTerminating[i], gPrevious[i]);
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
