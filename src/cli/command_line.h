// SPDX-License-Identifier: MIT
// The command line: GNU-style options (getopt_long) into plain options, with
// every check that needs no file or device, and the help and version texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/monitor_run.h"
#include "sysex/display_message.h"

namespace glowpad::cli {

enum class RunMode {
  kInteractive,  // the full-screen program (no -m, --show, -l)
  kMessages,     // -m, --picture: make the messages without the screen
  kShow,         // --show FILE...
  kSend,         // --send FILE... -p PORT
  kListPorts,    // -l
  kMonitor,      // --monitor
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
  // -m -: where among them the lines of standard input go, once read.
  std::optional<std::size_t> inputMessagesAt;
  // --model, --device-id and --pad: the display, the unit and the layout of
  // every message (of the first model, with several).
  sysex::DisplaySettings display;
  // --model A,B,...: the settings of the models after the first, in order;
  // each text goes to every model. Empty for one model.
  std::vector<sysex::DisplaySettings> moreDisplays;
  // --reset and --synth-command, in the order given: the messages that go
  // before the texts.
  std::vector<sysex::Bytes> controls;
  std::string picture;  // --picture FILE, the dot picture after the texts; empty: none
  std::string output;   // -o FILE; "-" is standard output; empty: none
  bool force = false;   // -f: replace FILE; with --send, send messages that are not valid
  std::string into;     // --into SONG.MID; empty: none
  unsigned intervalMs = kDefaultIntervalMs;
  bool hex = false;
  std::vector<std::string> files;  // --show, --send; "-" is standard input
  std::string port;                // -p PORT; empty: none
  MonitorOptions monitor;          // --monitor and its options

  bool operator==(const Options&) const = default;
};

// What is wrong with the arguments, as one line for standard error (no
// newline; the run ends with kUsageStatus); nullopt when they are usable.
using UsageError = std::optional<std::string>;

struct CommandLine {
  Options options;
  UsageError error;
};

[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// What `text` (a message, trailing blanks dropped) has that a display of
// `width` characters cannot show, as one line for standard error naming
// `which` ("message 2", "standard input, line 3") and the character.
[[nodiscard]] UsageError MessageProblem(std::string_view text, std::string_view which, std::size_t width);

// -m -: puts the lines of `input` (one message a line) among the messages.
// When a line is not a message, returns the line for standard error naming
// its number, and the options are as they were.
[[nodiscard]] UsageError TakeInputMessages(Options& options, std::string_view input);

// The lines for standard error (no newline) to give once before the run, for
// the MT-32: characters its display shows otherwise, an interval shorter
// than the first-generation units take, an empty message that some units
// ignore.
std::vector<std::string> Warnings(const Options& options);

// The settings of every model the messages are for, the first one first.
std::vector<sysex::DisplaySettings> Displays(const Options& options);

std::string HelpText();
std::string VersionText();

// Writes `text` to `out` and flushes it. When it did not all get there,
// returns 1, after one line on `errors` saying why (none for a reader that
// went away, see CheckedOutput); otherwise returns 0.
int PrintChecked(std::FILE* out, std::string_view text, std::FILE* errors);

}  // namespace glowpad::cli
