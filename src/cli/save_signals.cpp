// SPDX-License-Identifier: MIT
#include "cli/save_signals.h"

#include <atomic>
#include <csignal>
#include <cstddef>

#include "cli/host_process.h"

namespace glowpad::cli {

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs a lock-free atomic");
// Set by the handler, reset by each SaveSignals: the first signal that came.
std::atomic<int> gCaught{0};
using Handler = void (*)(int);
// The actions before SaveSignals, one a terminating signal of the host.
Handler gPrevious[kMaxTerminatingSignals];
// What the handler runs after recording the signal; set by each SaveSignals.
std::atomic<void (*)()> gOnSignal{nullptr};

void OnSignal(int signal) {
  int none = 0;
  gCaught.compare_exchange_strong(none, signal);
  if (void (*const wake)() = gOnSignal.load()) wake();
}

}  // namespace

SaveSignals::SaveSignals(void (*onSignal)()) {
  gCaught = 0;
  gOnSignal = onSignal;
  const std::span<const int> signals = TerminatingSignals();
  for (std::size_t i = 0; i < signals.size(); ++i) {
    gPrevious[i] = std::signal(signals[i], OnSignal);
    // An ignored signal stays ignored (as under nohup).
    if (gPrevious[i] == SIG_IGN) std::signal(signals[i], SIG_IGN);
  }
  CatchSentSignals(OnSignal);
}

SaveSignals::~SaveSignals() {
  RestoreSentSignals();
  gOnSignal = nullptr;
  const std::span<const int> signals = TerminatingSignals();
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (gPrevious[i] != SIG_ERR) std::signal(signals[i], gPrevious[i]);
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
