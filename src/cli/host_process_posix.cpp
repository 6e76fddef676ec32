// SPDX-License-Identifier: MIT
#include <csignal>

#include "cli/host_process.h"

namespace glowpad::cli {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

// EPIPE and EFBIG then come back from the write instead of SIGPIPE and SIGXFSZ.
void PrepareStandardStreams() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool WriteText(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace glowpad::cli
