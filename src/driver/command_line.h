// The command line: --help and --version; anything else is a usage error.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace glowpad {

struct CommandLineOutcome {
  int exitStatus = 0;
  std::string standardOutput;
  std::string standardError;
};

extern const char* const kUsageLine;

// nullopt: no arguments, run the program. Otherwise what to print and the status.
std::optional<CommandLineOutcome> HandleCommandLine(const std::vector<std::string>& arguments);

}  // namespace glowpad
