// SPDX-License-Identifier: MIT
#include <csignal>
#include <iterator>

#include "cli/host_process.h"

namespace glowpad::cli {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

// EPIPE and EFBIG then come back from the write instead of SIGPIPE and SIGXFSZ.
void PrepareStandardStreams() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::span<const int> TerminatingSignals() {
  static constexpr int kSignals[] = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                     SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
  static_assert(std::size(kSignals) <= kMaxTerminatingSignals);
  return kSignals;
}

}  // namespace glowpad::cli
