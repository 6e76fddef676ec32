// SPDX-License-Identifier: MIT
// Every option of the command line in one constant table: getopt_long's
// arrays, the names in errors, which runs an option goes with and --help's
// option block all come from it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <getopt.h>

namespace glowpad::cli {

// What getopt_long returns for the options that have no short form; the
// others return their letter.
enum LongOnlyOption : int {
  kPadOption = 256,
  kDeviceIdOption,
  kUnitOption,
  kIntoOption,
  kShowOption,
  kSendOption,
  kModelOption,
  kPictureOption,
  kResetOption,
  kSynthCommandOption,
  // The monitor's.
  kMonitorOption,
  kFromOption,
  kUnitGenerationOption,
  kLogOption,
  kCaptureOption,
  kSpeedOption,
  kThruOption
};

// The runs an option goes with, as bits.
enum RunBit : unsigned {
  kWithScreen = 1u << 0,     // the full-screen program
  kWithMessages = 1u << 1,   // -m, --picture, --reset, --synth-command
  kWithShow = 1u << 2,       // --show
  kWithSend = 1u << 3,       // --send
  kWithListPorts = 1u << 4,  // -l
  kWithMonitor = 1u << 5,    // --monitor
  kWithEveryRun = kWithScreen | kWithMessages | kWithShow | kWithSend | kWithListPorts | kWithMonitor,
};

struct OptionRow {
  int value;                  // what getopt_long returns for it
  std::string_view longName;  // without the leading "--"
  char letter;                // the short form; '\0' for none
  bool takesValue;
  std::string_view argument;     // as --help writes it ("TEXT", "FILE..."); "" for none
  std::string_view needs;        // what a missing value is called in the error ("a TEXT")
  bool once;                     // a second one would silently replace the first
  bool namedLong;                // errors name it by its long form even though it has a letter
  unsigned runs;                 // the RunBits of the runs it goes with
  std::string_view notWithShow;  // why it does not go with --show, after "does not go with --show: "
  std::string_view help;         // --help's text for it, lines apart by '\n'
};

std::span<const OptionRow> OptionTable();
// The row whose getopt value is `value`, or nullptr.
const OptionRow* OptionRowOf(int value);
// The option as errors name it: "-o", "--pad", "--list-ports".
std::string OptionName(const OptionRow& row);

// getopt_long's short-option string (a leading ':' so that a missing value
// is reported as ':') and its long-option array, ended by a null row.
std::string ShortOptions();
std::vector<option> LongOptions();

// --help's "Options:" block, one line each, every line ended by '\n'.
std::string OptionHelpBlock();

}  // namespace glowpad::cli
