// SPDX-License-Identifier: MIT
// The command line: GNU-style options (getopt_long) into plain options, with
// every check that needs no file or device, and the help and version texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sysex/display_message.h"

namespace glowpad::cli {

enum class RunMode {
  kInteractive,  // the full-screen program (no -m, --show, -l)
  kMessages,     // -m, --picture: make the messages without the screen
  kShow,         // --show FILE...
  kListPorts,    // -l
  kHelp,
  kVersion,
};

inline constexpr unsigned kDefaultIntervalMs = 40;
inline constexpr unsigned kLongestIntervalMs = 60000;
inline constexpr int kUsageStatus = 2;

struct Options {
  RunMode mode = RunMode::kInteractive;
  // The texts given, trailing blanks dropped.
  std::vector<std::string> messages;
  // --model, --device-id and --pad: the display, the unit and the layout of
  // every message.
  sysex::DisplaySettings display;
  std::string picture;  // --picture FILE, the dot picture after the texts; empty: none
  std::string output;  // -o FILE; "-" is standard output; empty: none
  bool force = false;
  std::string into;  // --into SONG.MID; empty: none
  unsigned intervalMs = kDefaultIntervalMs;
  bool hex = false;
  std::vector<std::string> files;  // --show
  std::string port;                // -p PORT; empty: none
  // A line for standard error (no newline) to give once before the run, or empty.
  std::string warning;

  bool operator==(const Options&) const = default;
};

struct CommandLine {
  Options options;
  // What is wrong with the arguments, as one line for standard error
  // (no newline; the run ends with kUsageStatus); empty when they are usable.
  std::string error;
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();
std::string VersionText();

// Writes `text` to `out` and flushes it. When it did not all get there,
// returns 1, after one line on `errors` saying why (none for a reader that
// went away, see CheckedOutput); otherwise returns 0.
int PrintChecked(std::FILE* out, std::string_view text, std::FILE* errors);

}  // namespace glowpad::cli
