// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iterator>

#include "cli/host_process.h"

namespace glowpad::cli {

// Keeps a failed write from ending the process, yet lets SIGPIPE or SIGXFSZ sent from outside
// reach a handler. PrepareStandardStreams ignores both; CatchSentSignals later puts OnSentSignal
// in place and saves what was there for RestoreSentSignals.
std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

// EPIPE and EFBIG then come back from the write instead of SIGPIPE and SIGXFSZ.
void PrepareStandardStreams() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

constexpr int kTerminatingIfSent[] = {SIGPIPE, SIGXFSZ};
constexpr int kSentCount = sizeof(kTerminatingIfSent) / sizeof(kTerminatingIfSent[0]);
struct sigaction gPreviousSent[kSentCount];
using Handler = void (*)(int);
// A lock inside the handler could deadlock with the thread it interrupted.
static_assert(std::atomic<Handler>::is_always_lock_free, "a signal handler needs a lock-free atomic");
std::atomic<Handler> gOnSent{nullptr};

void OnSentSignal(int signal, siginfo_t* info, void*) {
  // Linux marks a SIGPIPE from the program's own write as SI_USER with its own pid, so only
  // another sender gets past.
  if (info != nullptr && info->si_code == SI_USER && info->si_pid == getpid()) return;
  if (const Handler handler = gOnSent) handler(signal);
}

}  // namespace

void CatchSentSignals(void (*onSignal)(int)) {
  // Set before the handlers are installed, so the first signal already finds it. A second catch
  // before a restore would save OnSentSignal as the previous action.
  gOnSent = onSignal;
  struct sigaction action {};
  action.sa_sigaction = OnSentSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSentCount; ++i) sigaction(kTerminatingIfSent[i], &action, &gPreviousSent[i]);
}

void RestoreSentSignals() {
  for (int i = 0; i < kSentCount; ++i) sigaction(kTerminatingIfSent[i], &gPreviousSent[i], nullptr);
}

std::span<const int> TerminatingSignals() {
  // Static, because the returned span points into it.
  static constexpr int kSignals[] = {SIGTERM, SIGINT,  SIGHUP,    SIGQUIT, SIGUSR1,
                                     SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
  static_assert(std::size(kSignals) <= kMaxTerminatingSignals);
  return kSignals;
}

bool WriteText(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace glowpad::cli
