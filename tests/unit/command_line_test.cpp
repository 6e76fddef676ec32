// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace glowpad {
using namespace cli;  // NOLINT: the module under test
namespace {

using Arguments = std::vector<std::string>;

// Wraps each argument in single quotes, so that an empty argument or one that ends in blanks can
// still be seen in a failure's trace. Nothing inside is escaped: the result is for reading, not
// for a shell. No arguments at all give an empty string.
std::string Shown(const Arguments& arguments) {
  std::string shown;
  for (const auto& argument : arguments) shown += "'" + argument + "' ";
  return shown;
}

// Exactly as long as the MT-32's display, A to T. Rows use it as the longest text that passes, and
// with a "U" added as the shortest that fails, reported at character 21.
const std::string kTwentyCharacters = "ABCDEFGHIJKLMNOPQRST";
// The same limit for the SC-55 and XG texts: 26 letters and 6 digits make 32, and one sign more is
// reported at character 33.
const std::string kThirtyTwoCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

// The options that plain -m arguments are expected to give. Everything but the mode and the texts
// keeps its default, so a row that expects just this also checks that its other arguments came out
// as the defaults, as "--device-id 0X10" and "--unit 17" do.
Options Messages(std::vector<std::string> texts) {
  Options options;
  options.mode = RunMode::kMessages;
  options.messages = std::move(texts);
  return options;
}

// Returns a changed copy. `options` is taken by value, so a base that many rows share, such as
// `interactive`, stays as it was, and a row needs to spell out just the fields that differ from
// it.
template <typename Change>
Options With(Options options, Change change) {
  change(options);
  return options;
}

// Compares the whole Options, not just the field a row is about, so an option that also disturbs
// another compared field fails here. This covers what is accepted; the tests further down hold
// what is refused.
TEST(CommandLine, ArgumentsGiveTheseOptions) {
  // Default options stand for a run without arguments, as the first row checks. Rows that set a
  // port, a model or padding but give no message and no other run keep this mode.
  const Options interactive;
  // Help wins over whatever stands beside it: the version, a message, even the argument "extra",
  // which would be an error without it, and it does so before or after them.
  const Options help = With(interactive, [](Options& o) { o.mode = RunMode::kHelp; });
  // Values are read in a fixed way. "017" is 17, not octal 15. A unit number is the device ID plus
  // one, so --unit 1 gives 0 and --unit 32 gives 31. Blanks at the end of a text go before its
  // length is checked, so twenty characters and five blanks pass, while blanks at the start stay.
  // The argument after -m is its text even when it looks like an option, as "-x" does. A long
  // option may be cut short while it stays unique, as --mess.
  const struct {
    Arguments arguments;
    Options expected;
  } cases[] = {
      {{}, interactive},
      {{"--help"}, help},
      {{"--help", "--help"}, help},
      {{"--version", "--help"}, help},
      {{"--help", "extra"}, help},
      {{"-m", "HELLO", "--help"}, help},
      {{"--version"}, With(interactive, [](Options& o) { o.mode = RunMode::kVersion; })},
      {{"-h"}, help},
      {{"-V"}, With(interactive, [](Options& o) { o.mode = RunMode::kVersion; })},
      {{"-m", "HELLO"}, Messages({"HELLO"})},
      {{"-m", "HELLO   "}, Messages({"HELLO"})},
      {{"-m", "  HI"}, Messages({"  HI"})},
      {{"-m", ""}, Messages({""})},
      {{"-m", kTwentyCharacters}, Messages({kTwentyCharacters})},
      {{"-m", kTwentyCharacters + "     "}, Messages({kTwentyCharacters})},
      {{"-m", "-x"}, Messages({"-x"})},
      {{"--pad", "-m", "HI"}, With(Messages({"HI"}), [](Options& o) { o.display.pad = true; })},
      {{"-m", "HI  ", "--pad"}, With(Messages({"HI"}), [](Options& o) { o.display.pad = true; })},
      {{"-m", "A", "--message=B", "-mC", "--mess", "D"}, Messages({"A", "B", "C", "D"})},
      {{"-xm", "HI"}, With(Messages({"HI"}), [](Options& o) { o.hex = true; })},
      {{"--device-id", "0x1F", "-m", "X"}, With(Messages({"X"}), [](Options& o) { o.display.deviceId = 31; })},
      {{"--device-id=0", "-m", "X"}, With(Messages({"X"}), [](Options& o) { o.display.deviceId = 0; })},
      {{"--device-id", "017", "-m", "X"}, With(Messages({"X"}), [](Options& o) { o.display.deviceId = 17; })},
      {{"--device-id", "0X10", "-m", "X"}, Messages({"X"})},
      {{"--unit", "17", "-m", "X"}, Messages({"X"})},
      {{"--unit=1", "-m", "X"}, With(Messages({"X"}), [](Options& o) { o.display.deviceId = 0; })},
      {{"--unit", "32", "-m", "X"}, With(Messages({"X"}), [](Options& o) { o.display.deviceId = 31; })},
      {{"-m", "X", "-o", "/dev/stdout"}, With(Messages({"X"}), [](Options& o) { o.output = "-"; })},
      {{"-m", "X", "--into", "s.mid", "-o", "T.MIDI"},
       With(Messages({"X"}),
            [](Options& o) {
              // The output's ending is accepted in capitals as well; the song's name and the
              // output's name are kept as typed.
              o.into = "s.mid";
              o.output = "T.MIDI";
            })},
      {{"-m", "X", "-o", "out.mid", "-f", "-i", "100", "-x"},
       With(Messages({"X"}),
            [](Options& o) {
              // -f is accepted here because there is an -o for it to act on, and -x because the
              // output is a file. Without -o, or with -o -, the same options are errors.
              o.output = "out.mid";
              o.force = true;
              o.intervalMs = 100;
              o.hex = true;
            })},
      {{"-i", "0", "-m", "X"}, With(Messages({"X"}), [](Options& o) { o.intervalMs = 0; })},
      {{"--interval=60000", "-m", "X"}, With(Messages({"X"}), [](Options& o) { o.intervalMs = 60000; })},
      {{"-m", "X", "--into", "song.mid", "-o", "-"},
       With(Messages({"X"}),
            [](Options& o) {
              // Standard output has no name whose ending could be checked, so --into accepts "-"
              // where it would refuse a name like "song".
              o.into = "song.mid";
              o.output = "-";
            })},
      {{"-m", "X", "-p", "mt32-pi"}, With(Messages({"X"}), [](Options& o) { o.port = "mt32-pi"; })},
      {{"-p", "128:0"}, With(interactive, [](Options& o) { o.port = "128:0"; })},
      {{"--port=jack:midi-monitor", "--pad", "--device-id", "17"},
       With(interactive,
            [](Options& o) {
              // A port, padding and a device ID without a message do not start a run of messages:
              // the mode stays the default one, and the settings are kept for it.
              o.port = "jack:midi-monitor";
              o.display.pad = true;
              o.display.deviceId = 17;
            })},
      {{"--show", "a.syx", "b.mid"},
       With(interactive,
            [](Options& o) {
              // The files keep the order of the command line.
              o.mode = RunMode::kShow;
              o.files = {"a.syx", "b.mid"};
            })},
      {{"a.syx", "--show"},
       With(interactive,
            [](Options& o) {
              // --show takes no value of its own: it sets the mode, and the plain arguments are
              // the files, also one that stands before it.
              o.mode = RunMode::kShow;
              o.files = {"a.syx"};
            })},
      {{"--show", "--", "-odd.syx"},
       With(interactive,
            [](Options& o) {
              // After "--" an argument that starts with a dash is a file name. Without it,
              // "-odd.syx" would be read as -o with the value "dd.syx".
              o.mode = RunMode::kShow;
              o.files = {"-odd.syx"};
            })},
      {{"--show", "-"},
       With(interactive,
            [](Options& o) {
              // A single dash is an argument, not an option, and stays "-" in the list. It stands
              // for standard input, so giving it twice is an error.
              o.mode = RunMode::kShow;
              o.files = {"-"};
            })},
      {{"--send", "a.syx", "-", "-p", "128:0", "-i", "100", "-f"},
       With(interactive,
            [](Options& o) {
              // --send goes with -p, -i and -f and with no other option. Here -f needs no -o,
              // unlike in a run of messages.
              o.mode = RunMode::kSend;
              o.files = {"a.syx", "-"};
              o.port = "128:0";
              o.intervalMs = 100;
              o.force = true;
            })},
      {{"-m", "A", "-m", "-", "-m", "B"}, With(Messages({"A", "B"}), [](Options& o) { o.inputMessagesAt = 1; })},
      {{"-m", "-"}, With(Messages({}), [](Options& o) { o.inputMessagesAt = 0; })},
      {{"--model", "sc55", "-m", "HI"},
       With(Messages({"HI"}), [](Options& o) { o.display.model = sysex::Model::kSc55; })},
      {{"--model=mt32", "-m", "HI"}, Messages({"HI"})},
      {{"--model", "sc55", "-m", kThirtyTwoCharacters},
       With(Messages({kThirtyTwoCharacters}), [](Options& o) { o.display.model = sysex::Model::kSc55; })},
      // XG's device number 0..15 is the low half of the byte 1n.
      {{"--model", "xg", "-m", "X"}, With(Messages({"X"}), [](Options& o) { o.display.model = sysex::Model::kXg; })},
      {{"--model=xg", "--device-id", "3", "-m", "X"},
       With(Messages({"X"}),
            [](Options& o) {
              // The number is stored as the finished byte, not as typed: 10h + 3 = 13h. Code that
              // compares or prints the device ID of an XG run has to expect 10h to 1Fh.
              o.display.model = sysex::Model::kXg;
              o.display.deviceId = 0x13;
            })},
      {{"--device-id", "0xF", "--pad", "-m", kThirtyTwoCharacters, "--model", "xg"},
       With(Messages({kThirtyTwoCharacters}),
            [](Options& o) { o.display = {.deviceId = 0x1F, .pad = true, .model = sysex::Model::kXg}; })},
      {{"--model", "sc55", "--picture", "dots.txt"},
       With(Messages({}),
            [](Options& o) {
              // A picture is enough for a run of messages: the mode changes although there is no
              // -m, and the list of texts stays empty.
              o.display.model = sysex::Model::kSc55;
              o.picture = "dots.txt";
            })},
      {{"-m", "TITLE", "--picture=dots.pbm", "--model", "sc55", "-o", "song.mid"},
       With(Messages({"TITLE"}),
            [](Options& o) {
              // A text and a picture can go into the same run. The order of --model and --picture
              // does not matter, since the model is looked at after the options are read.
              o.display.model = sysex::Model::kSc55;
              o.picture = "dots.pbm";
              o.output = "song.mid";
            })},
      {{"--model", "xg", "-p", "mt32-pi"},
       With(interactive,
            [](Options& o) {
              // A single model is also accepted without a message, for the default mode. Several
              // models are refused there.
              o.display.model = sysex::Model::kXg;
              o.port = "mt32-pi";
            })},
      {{"-l"}, With(interactive, [](Options& o) { o.mode = RunMode::kListPorts; })},
      {{"--list-ports"}, With(interactive, [](Options& o) { o.mode = RunMode::kListPorts; })},
  };
  // The checks in the loop are EXPECTs, so a row that fails does not keep the later ones from
  // running.
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    const CommandLine parsed = ParseCommandLine(c.arguments);
    // A missing error is checked apart from the options, so that a refused row shows its error
    // line and not just that the options differ.
    EXPECT_EQ(parsed.error, std::nullopt);
    // Compared with == inside EXPECT_TRUE, so a failure says only that the two differ; the trace
    // above tells which arguments to look at.
    EXPECT_TRUE(parsed.options == c.expected);
  }
}

// Warnings are said once each, for all the messages together, and the run
// goes on: signs the display draws its own way (a backslash as a yen sign, a
// tilde as an arrow), an interval shorter than first-generation units take,
// an empty message that control ROM 2.x ignores unless padded.
TEST(CommandLine, WarnsOnceAboutWhatTheUnitsDoOtherwise) {
  // The sign warnings are put together from this start, the signs that occur, and `asTyped`. With
  // both signs the two parts are joined by "and" into one warning, the backslash first.
  const std::string signs = "glowpad: warning: the display shows ";
  const std::string asTyped = "; the bytes are written as typed";
  // The limit itself is allowed: 39 ms warns and 40 ms does not. A file sent as it is warns too
  // when the interval is short, but XG messages 10 ms apart do not.
  const std::string interval = "glowpad: warning: first-generation units may lose messages closer than 40 ms";
  // A text of blanks counts as empty, because blanks at the end are dropped: "" and "  " together
  // give this warning once.
  const std::string empty =
      "glowpad: warning: units with control ROM 2.x ignore an empty message; --pad clears the display";
  // A Roland checksum brings address and data to a multiple of 80h. For the MT-32, "HELL;" adds up
  // to 160h, and 20h from the address 20 00 00 makes 180h, so the checksum is 0. The SC-55's
  // address starts with 10h, so there the last letter must be 10h higher: "HELLK". The same text
  // for the other model has another checksum and does not warn.
  const std::string zero = "glowpad: warning: some receivers refuse a checksum of 00h; add or change a character";
  // The order of the warnings counts too, since the lists are compared whole: signs first, then
  // the interval, then the empty message. An empty list means that the arguments must not warn at
  // all.
  const struct {
    Arguments arguments;
    std::vector<std::string> warnings;
  } cases[] = {
      {{"-m", "HELLO"}, {}},
      {{"-m", "C:\\", "-m", "D:\\"}, {signs + "a backslash as a yen sign" + asTyped}},
      {{"-m", "a~b"}, {signs + "a tilde as a right arrow" + asTyped}},
      {{"-m", "\\", "-m", "~"}, {signs + "a backslash as a yen sign and a tilde as a right arrow" + asTyped}},
      {{"-i", "39", "-m", "A", "-m", "B", "-p", "128:0"}, {interval}},
      {{"-i", "40", "-m", "A", "-p", "128:0"}, {}},
      {{"-i", "0", "--send", "a.syx", "-p", "128:0"}, {interval}},
      {{"--send", "a.syx", "-p", "128:0"}, {}},
      {{"-m", "", "-m", "  "}, {empty}},
      {{"--pad", "-m", ""}, {}},
      {{"-i", "5", "-m", "~", "-m", "", "-o", "a.mid"},
       {signs + "a tilde as a right arrow" + asTyped, interval, empty}},
      {{"--model", "sc55", "--pad", "-m", "C:\\", "-m", ""}, {}},
      // Several models: the MT-32's warnings when it is among them.
      {{"--model", "sc55,mt32", "-m", "a~b"}, {signs + "a tilde as a right arrow" + asTyped}},
      // A checksum of 00h, once for all the messages and models; the bytes stay.
      {{"--model", "sc55", "-m", "HELLK", "-m", "HELLO", "-m", "HELLK"}, {zero}},
      {{"-m", "HELL;"}, {zero}},
      {{"--model", "mt32,sc55", "-m", "HELLK"}, {zero}},
      {{"--model", "xg", "-m", "HELLK"}, {}},
      {{"--model", "sc55", "-m", "HELLO"}, {}},
      {{"--model", "xg", "-m", "a~b", "-i", "10", "-o", "a.mid"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    const CommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.error, std::nullopt);
    // Warnings are worked out from the parsed options in a step of their own. They are not errors,
    // so the parse before them has to succeed for the row to mean anything.
    EXPECT_EQ(Warnings(parsed.options), c.warnings);
  }
}

// A wrong command line gives a single line, however much is wrong with it, and the exact wording
// is part of the test. Changing a text in the program means changing it here as well.
TEST(CommandLine, WrongArgumentsGiveOneLineThatSaysWhatToDo) {
  // Messages and characters are counted from 1. A character outside ASCII is counted and shown as
  // one, so the two bytes of the last letter in "caf\xC3\xA9" are character 4, while a byte that
  // is not valid UTF-8 is shown in hexadecimal. The interval of twenty nines does not fit in 64
  // bits and must come out as out of range, not wrapped round into it. Hexadecimal is accepted for
  // --device-id but not for --interval.
  const struct {
    Arguments arguments;
    std::string error;
  } cases[] = {
      {{"-v"}, "glowpad: unknown option '-v'; glowpad --help lists the options"},
      {{"-m", "X", "-qx"}, "glowpad: unknown option '-q'; glowpad --help lists the options"},
      {{"--HELP"}, "glowpad: unknown option '--HELP'; glowpad --help lists the options"},
      {{"--versions"}, "glowpad: unknown option '--versions'; glowpad --help lists the options"},
      {{"--p"}, "glowpad: option '--p' is ambiguous (--pad, --picture, --port); type more of it"},
      {{"--pad=1"}, "glowpad: option --pad takes no value; give it as --pad"},
      {{"--force=yes", "-m", "X"}, "glowpad: option --force takes no value; give it as --force"},
      {{"help"}, "glowpad: unexpected argument 'help'; give a message with -m TEXT, or read files with --show FILE..."},
      {{""}, "glowpad: unexpected argument ''; give a message with -m TEXT, or read files with --show FILE..."},
      {{"SONG.SYX"},
       "glowpad: unexpected argument 'SONG.SYX'; give a message with -m TEXT, or read files with --show FILE..."},
      {{"-m"}, "glowpad: option -m needs a TEXT; glowpad --help lists the options"},
      {{"--message"}, "glowpad: option --message needs a TEXT; glowpad --help lists the options"},
      {{"-m", "X", "-o"}, "glowpad: option -o needs a FILE; glowpad --help lists the options"},
      {{"--device-id"}, "glowpad: option --device-id needs a number N; glowpad --help lists the options"},
      {{"-m", "X", "-i"}, "glowpad: option -i needs a time MS; glowpad --help lists the options"},
      {{"-p"}, "glowpad: option -p needs a PORT; glowpad --help lists the options"},
      {{"-m", kTwentyCharacters + "U"},
       "glowpad: message 1, character 21: the display has 20 characters; shorten the message"},
      {{"-m", "OK", "-m", "TAB\there"},
       "glowpad: message 2, character 4 is a control character (code 9); use the characters from space to ~ "
       "(codes 32 to 126)"},
      {{"-m", "DEL\x7f"},
       "glowpad: message 1, character 4 is a control character (code 127); use the characters from space to ~ "
       "(codes 32 to 126)"},
      {{"-m", "caf\xC3\xA9 au lait"},
       "glowpad: message 1, character 4 '\xC3\xA9' is not an ASCII character; use the characters from space to ~ "
       "(codes 32 to 126)"},
      {{"-m", "\xFF"},
       "glowpad: message 1, character 1 byte FFh is not an ASCII character; use the characters from space to ~ "
       "(codes 32 to 126)"},
      {{"--device-id", "32"}, "glowpad: --device-id '32': a device ID is 0 to 31, in decimal or as 0x00 to 0x1F"},
      {{"--device-id", "0x20"}, "glowpad: --device-id '0x20': a device ID is 0 to 31, in decimal or as 0x00 to 0x1F"},
      {{"--device-id", "-1"}, "glowpad: --device-id '-1': a device ID is 0 to 31, in decimal or as 0x00 to 0x1F"},
      {{"--device-id", "ten"}, "glowpad: --device-id 'ten': a device ID is 0 to 31, in decimal or as 0x00 to 0x1F"},
      {{"--device-id="}, "glowpad: --device-id '': a device ID is 0 to 31, in decimal or as 0x00 to 0x1F"},
      {{"-i", "60001", "-m", "X"},
       "glowpad: --interval '60001': give the time between messages in milliseconds, 0 to 60000"},
      {{"-i", "0x10", "-m", "X"},
       "glowpad: --interval '0x10': give the time between messages in milliseconds, 0 to 60000"},
      {{"-i", "99999999999999999999", "-m", "X"},
       "glowpad: --interval '99999999999999999999': give the time between messages in milliseconds, 0 to 60000"},
      {{"-o", "x.syx"}, "glowpad: -o works on messages; give one with -m TEXT"},
      {{"-x"}, "glowpad: -x works on messages; give one with -m TEXT"},
      {{"-i", "50"}, "glowpad: -i works on messages; give one with -m TEXT"},
      {{"--into", "s.mid", "-o", "t.mid"}, "glowpad: --into works on messages; give one with -m TEXT"},
      {{"-m", "X", "--into", "s.mid"}, "glowpad: --into needs -o FILE for the song with the messages in it"},
      {{"-m", "X", "-f"}, "glowpad: -f replaces the file of -o, and there is no -o"},
      {{"-m", "X", "-x", "-o", "-"}, "glowpad: -x and -o - both write to standard output; give one of them"},
      {{"-m", "X", "-o", ""}, "glowpad: -o needs a file name (or - for standard output)"},
      {{"-m", "X", "--into="}, "glowpad: --into needs the name of a MIDI file"},
      {{"-p", ""}, "glowpad: -p needs a port; glowpad --list-ports shows them"},
      {{"--show"}, "glowpad: --show needs the names of the files to read"},
      {{"-l", "-p", "1:0"}, "glowpad: --list-ports takes no other options"},
      {{"-l", "--unit", "3"}, "glowpad: --list-ports takes no other options"},
      {{"--send", "a.syx"}, "glowpad: --send needs -p PORT, the port to send to; glowpad --list-ports shows them"},
      {{"--send", "-p", "1:0"}, "glowpad: --send needs the names of the files to send"},
      {{"--send", "a.syx", "-p", "1:0", "-m", "X"},
       "glowpad: --send sends files as they are and takes only -p, -i and -f"},
      {{"--send", "a.syx", "-p", "1:0", "--pad"},
       "glowpad: --send sends files as they are and takes only -p, -i and -f"},
      // The unit is the file's, not the command line's.
      {{"--send", "a.syx", "-p", "1:0", "--unit", "3"},
       "glowpad: --send sends files as they are and takes only -p, -i and -f"},
      {{"--send", "--show", "a.syx"}, "glowpad: --show and --send do not go together; give them apart"},
      {{"--send", "-", "-", "-p", "1:0"}, "glowpad: standard input (-) can be read once; give - once"},
      {{"--show", "-", "a.syx", "-"}, "glowpad: standard input (-) can be read once; give - once"},
      {{"-m", "-", "-m", "-"}, "glowpad: standard input (-) can be read once; give - once"},
      {{"--model", "gs"}, "glowpad: --model 'gs': the models are mt32, sc55 and xg"},
      {{"--model=SC88", "-m", "X"}, "glowpad: --model 'SC88': the models are mt32, sc55 and xg"},
      {{"--model"}, "glowpad: option --model needs a MODEL (mt32, sc55 or xg); glowpad --help lists the options"},
      {{"--model", "sc55", "-m", kThirtyTwoCharacters + "!"},
       "glowpad: message 1, character 33: the display has 32 characters; shorten the message"},
      {{"-m", "X", "-m", kThirtyTwoCharacters + "!", "--model", "xg"},
       "glowpad: message 2, character 33: the display has 32 characters; shorten the message"},
      {{"--model", "xg", "--device-id", "16", "-m", "X"},
       "glowpad: --device-id '16': an XG device number is 0 to 15, in decimal or as 0x0 to 0xF"},
      {{"--device-id", "0x10", "--model", "xg"},
       "glowpad: --device-id '0x10': an XG device number is 0 to 15, in decimal or as 0x0 to 0xF"},
      {{"--model", "mt32", "--picture", "dots.txt"},
       "glowpad: --picture makes the dot picture of sc55 and xg; add --model sc55 or --model xg"},
      {{"--model", "sc55", "--picture", ""}, "glowpad: --picture needs the name of a picture file"},
      {{"--show", "a.syx", "--model", "sc55"},
       "glowpad: --model does not go with --show: it says how to make messages, and --show makes none"},
      {{"--send", "a.syx", "-p", "1:0", "--model", "sc55"},
       "glowpad: --send sends files as they are and takes only -p, -i and -f"},
      {{"-l", "extra"},
       "glowpad: unexpected argument 'extra'; give a message with -m TEXT, or read files with --show FILE..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    // Only the error is compared. What the options hold after a refused command line is not
    // checked here, so callers should not build on it.
    EXPECT_EQ(ParseCommandLine(c.arguments).error, c.error);
  }
}

// --into writes a MIDI file, which a raw-SysEx name would pass off as bytes
// to send: nothing is written, and the line says what to give.
TEST(CommandLine, IntoNeedsAMidiFileName) {
  // One text serves all the rows, as the line does not quote the name that was given.
  const std::string error =
      "glowpad: --into writes a MIDI file: give -o a name that ends in .mid or .midi (or - for standard output)";
  // The last ending decides, so "t.mid.syx" is no MIDI name, and neither is a name without an
  // ending or a device. In the third row -o comes before --into, so the name cannot be judged
  // while -o is being read.
  for (const Arguments& arguments : std::vector<Arguments>{{"-m", "X", "--into", "s.mid", "-o", "x.syx"},
                                                           {"-m", "X", "--into", "s.mid", "-o", "song"},
                                                           {"-m", "X", "-o", "t.mid.syx", "--into", "s.mid"},
                                                           {"-m", "X", "--into", "s.mid", "-o", "/dev/null"}}) {
    SCOPED_TRACE(Shown(arguments));
    EXPECT_EQ(ParseCommandLine(arguments).error, error);
  }
}

// The messages name the option that was given, and why it does not fit.
TEST(CommandLine, ErrorsNameTheOptionThatWasGiven) {
  // Options that have a short form are named by it, whichever form was typed: --output is reported
  // as -o, and a second --interval as -i. When neither --into nor -o has a message to work on, the
  // line names --into in both orders, so the order typed does not decide. A unit number starts at
  // 1 and is read in decimal only, so "0x11" is refused although --device-id takes such a value.
  const struct {
    Arguments arguments;
    std::string error;
  } cases[] = {
      {{"--show", "hello.syx", "-x"},
       "glowpad: -x does not go with --show: --show prints the bytes of every message in hexadecimal"},
      {{"--device-id", "3", "--show", "x.syx"},
       "glowpad: --device-id does not go with --show: it says how to make messages, and --show makes none"},
      {{"--show", "a.syx", "--unit", "3"},
       "glowpad: --unit does not go with --show: it says how to make messages, and --show makes none"},
      {{"--show", "a.syx", "--pad"},
       "glowpad: --pad does not go with --show: it says how to make messages, and --show makes none"},
      {{"--show", "a.syx", "-m", "X"},
       "glowpad: -m does not go with --show: --show reads the messages in files, -m makes new ones"},
      {{"--show", "a.syx", "--output", "b"},
       "glowpad: -o does not go with --show: --show writes no file, its report goes to standard output"},
      {{"--show", "a.syx", "-p", "1:0"}, "glowpad: -p does not go with --show: --show sends nothing to a port"},
      {{"-l", "--show", "a.syx"}, "glowpad: --list-ports does not go with --show: they are two runs; give one of them"},
      {{"--into", "s.mid", "-o", "t.mid"}, "glowpad: --into works on messages; give one with -m TEXT"},
      {{"-o", "t.mid", "--into", "s.mid"}, "glowpad: --into works on messages; give one with -m TEXT"},
      {{"-m", "X", "-o", "a", "-o", "b"}, "glowpad: -o is given twice; give it once"},
      {{"-m", "X", "--into", "a.mid", "--into=b.mid", "-o", "c.mid"}, "glowpad: --into is given twice; give it once"},
      {{"-m", "X", "-i", "10", "--interval", "20"}, "glowpad: -i is given twice; give it once"},
      {{"-p", "1:0", "-p", "2:0"}, "glowpad: -p is given twice; give it once"},
      {{"--unit", "17", "--device-id", "16", "-m", "X"},
       "glowpad: --unit and --device-id both choose the unit; give one of them"},
      {{"--unit", "0"}, "glowpad: --unit '0': a unit number is 1 to 32, as the unit shows it (17 from the factory)"},
      {{"--unit", "33"}, "glowpad: --unit '33': a unit number is 1 to 32, as the unit shows it (17 from the factory)"},
      {{"--unit", "0x11"},
       "glowpad: --unit '0x11': a unit number is 1 to 32, as the unit shows it (17 from the factory)"},
      {{"--unit"}, "glowpad: option --unit needs a number N; glowpad --help lists the options"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    EXPECT_EQ(ParseCommandLine(c.arguments).error, c.error);
  }
}

// -m -: one message a line, where the - stood among the -m options; a line
// that is not a message names its line, and nothing is taken.
TEST(CommandLine, StandardInputGivesOneMessageALine) {
  // All rows use the same command line, A, then standard input, then B, and differ in the input
  // alone. That is why the trace shows `what` and not the arguments.
  const struct {
    const char* what;
    // A newline ends a line and does not start another, so "ONE\nTWO\n" and "ONE\nTWO" give the
    // same two messages. Empty input gives none, while an empty line between two others gives an
    // empty one.
    std::string input;
    // The whole list afterwards, also for the rows that fail: there it must still be just A and B.
    std::vector<std::string> messages;
    // No value means that the input was taken. Lines are counted from 1 in the input, not among
    // all the messages.
    std::optional<std::string> error;
  } cases[] = {
      {"lines", "ONE\nTWO\n", {"A", "ONE", "TWO", "B"}, std::nullopt},
      {"no newline at the end", "ONE\nTWO", {"A", "ONE", "TWO", "B"}, std::nullopt},
      {"blanks dropped at the end, kept at the start, CR LF",
       "  ONE   \r\nTWO\r\n",
       {"A", "  ONE", "TWO", "B"},
       std::nullopt},
      {"an empty line is the empty message", "ONE\n\nTWO\n", {"A", "ONE", "", "TWO", "B"}, std::nullopt},
      {"nothing", "", {"A", "B"}, std::nullopt},
      {"a line too long",
       "ONE\n" + kTwentyCharacters + "U\n",
       {"A", "B"},
       "glowpad: standard input, line 2, character 21: the display has 20 characters; shorten the message"},
      {"a tab",
       "ONE\nTWO\nT\tAB\n",
       {"A", "B"},
       "glowpad: standard input, line 3, character 2 is a control character (code 9); use the characters from "
       "space to ~ (codes 32 to 126)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Parsed anew for each row, because TakeInputMessages changes the options it is given.
    Options options = ParseCommandLine({"-m", "A", "-m", "-", "-m", "B"}).options;
    EXPECT_EQ(TakeInputMessages(options, c.input), c.error);
    // The lines go in at the position that inputMessagesAt holds. Here that is 1, so ONE and TWO
    // land between A and B. In the rows that fail, the good line ONE before the bad one must not
    // be in the list.
    EXPECT_EQ(options.messages, c.messages);
    // The mark is cleared once the input is in the list and stays when it was refused, so it tells
    // whether standard input is still to be taken.
    EXPECT_EQ(options.inputMessagesAt.has_value(), c.error.has_value());
  }
  // An empty line is no SC-55 text unless padded.
  Options sc55 = ParseCommandLine({"--model", "sc55", "-m", "-"}).options;
  // The rule for empty texts applies to lines as it does to -m. The model was chosen on the
  // command line, so the check has to use the options and not just the text of the line.
  EXPECT_EQ(TakeInputMessages(sc55, "ONE\n\nTWO\n"),
            "glowpad: standard input, line 2: an empty sc55 text has no data and receivers refuse it; give a text, "
            "or --pad to send blanks");
  EXPECT_TRUE(sc55.messages.empty());
  Options padded = ParseCommandLine({"--model", "sc55", "--pad", "-m", "-"}).options;
  EXPECT_EQ(TakeInputMessages(padded, "ONE\n\nTWO\n"), std::nullopt);
  // The empty line is kept as an empty string: --pad lets it through here, but the blanks are not
  // put into the text at this stage.
  EXPECT_EQ(padded.messages, (std::vector<std::string>{"ONE", "", "TWO"}));
}

// Settings as a run without --device-id and --pad gives them. The device ID is the byte as stored,
// so an XG number has to be passed with its 10h already added.
sysex::DisplaySettings Display(sysex::Model model, std::uint8_t deviceId = sysex::kFactoryDeviceId, bool pad = false) {
  return {.deviceId = deviceId, .pad = pad, .model = model};
}

// --model with several models: each its own settings, in the order given;
// the device ID as each model takes it.
TEST(CommandLine, SeveralModelsEachGetTheirSettings) {
  using sysex::Model;
  // One --device-id can give different bytes: 3 becomes 13h for XG and stays 3 for the MT-32 in
  // the same run. Model names are accepted in capitals and with a hyphen. A picture is accepted
  // with the MT-32 in the list as long as another model there can show it, and the MT-32 keeps its
  // place for the texts.
  const struct {
    Arguments arguments;
    std::vector<sysex::DisplaySettings> displays;
  } cases[] = {
      {{"-m", "HI"}, {Display(Model::kMt32)}},
      {{"--model", "MT-32", "-m", "HI"}, {Display(Model::kMt32)}},
      {{"--model", "SC-55", "-m", "HI"}, {Display(Model::kSc55)}},
      {{"--model", "XG", "-m", "HI"}, {Display(Model::kXg)}},
      {{"--model", "mt32,sc55,xg", "-m", "HI"}, {Display(Model::kMt32), Display(Model::kSc55), Display(Model::kXg)}},
      {{"--model", "xg,MT32", "--device-id", "3", "--pad", "-m", "HI"},
       {Display(Model::kXg, 0x13, true), Display(Model::kMt32, 3, true)}},
      {{"--model", "sc55,mt32", "--unit", "1", "-m", "HI"}, {Display(Model::kSc55, 0), Display(Model::kMt32, 0)}},
      // A picture without a model is the SC-55's, and so are the texts.
      {{"--picture", "dots.txt", "-m", "HI"}, {Display(Model::kSc55)}},
      {{"--model", "xg,sc55", "--picture", "dots.txt"}, {Display(Model::kXg), Display(Model::kSc55)}},
      {{"--model", "mt32,xg", "--picture", "dots.txt"}, {Display(Model::kMt32), Display(Model::kXg)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    const CommandLine parsed = ParseCommandLine(c.arguments);
    // An ASSERT, since Displays has nothing meaningful to work on after an error. It ends the
    // whole test, so the rows after a refused one are not run.
    ASSERT_EQ(parsed.error, std::nullopt);
    // Several models are for runs of messages, and a picture alone makes such a run too, so the
    // mode is the same in all the rows.
    EXPECT_EQ(parsed.options.mode, RunMode::kMessages);
    EXPECT_EQ(Displays(parsed.options), c.displays);
  }
}

// --reset and --synth-command make a run of their own and come first, in
// the order given, with the device ID where the message has one.
TEST(CommandLine, ResetsAndSynthCommandsComeFirstInTheOrderGiven) {
  // Both options add to one list, so a reset between two synth commands stays between them. The
  // device ID changes the third byte of the GS reset (10h to 05h) and is added to 10h in the XG
  // reset (15h), while the GM resets carry 7Fh, which addresses all devices. The GS checksum stays
  // 41h with either ID, as it covers address and data only: 40h + 7Fh = BFh, and 41h more makes
  // 100h.
  const struct {
    Arguments arguments;
    std::vector<sysex::Bytes> controls;
  } cases[] = {
      {{"--reset", "gs"}, {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}}},
      {{"-m", "HI", "--reset", "GM2", "--reset", "mt-32"},
       {{0xF0, 0x7E, 0x7F, 0x09, 0x03, 0xF7}, {0xF0, 0x41, 0x10, 0x16, 0x12, 0x7F, 0x00, 0x00, 0x00, 0x01, 0xF7}}},
      {{"--device-id", "5", "--reset", "xg", "--reset", "gs", "--model", "xg,sc55", "-m", "HI"},
       {{0xF0, 0x43, 0x15, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7},
        {0xF0, 0x41, 0x05, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}}},
      {{"--synth-command", "synth=soundfont", "--reset", "gm", "--synth-command", "reboot"},
       {{0xF0, 0x7D, 0x03, 0x01, 0xF7}, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {0xF0, 0x7D, 0x00, 0xF7}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    const CommandLine parsed = ParseCommandLine(c.arguments);
    ASSERT_EQ(parsed.error, std::nullopt);
    // A reset or synth command without -m is still a run of messages, as the first and last rows
    // show.
    EXPECT_EQ(parsed.options.mode, RunMode::kMessages);
    // Compared as finished bytes, from F0h to F7h, so the parser has already put in the device ID
    // and the checksum. Where --device-id stands among the arguments must not matter.
    EXPECT_EQ(parsed.options.controls, c.controls);
  }
}

// With several models a run has to suit all of them: the first limit that one of them breaks
// refuses the command line, even when the others would take it.
TEST(CommandLine, ModelsResetsAndCommandsThatCannotBeMadeGiveOneLine) {
  // A list that cannot be used is quoted whole and gets its own wording, other than a single
  // unknown model. "sc55,SC-55" names one model twice in two spellings, and "mt32," has an empty
  // name at its end. Device ID 16 suits the SC-55 but not XG, so the pair refuses it, and an XG
  // reset refuses it without any --model. Three blanks are an empty text once the blanks at the
  // end are dropped.
  const struct {
    Arguments arguments;
    std::string error;
  } cases[] = {
      {{"--model", "sc88", "-m", "X"}, "glowpad: --model 'sc88': the models are mt32, sc55 and xg"},
      {{"--model", "mt32,sc88", "-m", "X"},
       "glowpad: --model 'mt32,sc88': give the models apart by commas, each once: mt32, sc55 and xg"},
      {{"--model", "sc55,SC-55", "-m", "X"},
       "glowpad: --model 'sc55,SC-55': give the models apart by commas, each once: mt32, sc55 and xg"},
      {{"--model", "mt32,", "-m", "X"},
       "glowpad: --model 'mt32,': give the models apart by commas, each once: mt32, sc55 and xg"},
      {{"--model", "mt32,sc55"},
       "glowpad: --model with several models is for -m and --picture; the full screen takes one of them"},
      // The shortest display decides.
      {{"--model", "sc55,mt32", "-m", kTwentyCharacters + "U"},
       "glowpad: message 1, character 21: the display has 20 characters; shorten the message"},
      // An empty text has no data for the SC-55 and XG unless padded.
      {{"--model", "sc55", "-m", "A", "-m", ""},
       "glowpad: message 2: an empty sc55 text has no data and receivers refuse it; give a text, or --pad to send "
       "blanks"},
      {{"--model", "mt32,xg", "-m", "   "},
       "glowpad: message 1: an empty xg text has no data and receivers refuse it; give a text, or --pad to send "
       "blanks"},
      {{"--model", "mt32,xg", "--unit", "3", "-m", "X"},
       "glowpad: --unit names an MT-32 or SC-55 by the number it shows; for --model xg give --device-id"},
      {{"--model", "sc55,xg", "--device-id", "16", "-m", "X"},
       "glowpad: --device-id '16': an XG device number is 0 to 15, in decimal or as 0x0 to 0xF"},
      {{"--device-id", "16", "--reset", "xg"},
       "glowpad: --device-id '16': an XG device number is 0 to 15, in decimal or as 0x0 to 0xF"},
      {{"--reset", "gs2"}, "glowpad: --reset 'gs2': the resets are mt32, gs, gm, gm2 or xg"},
      {{"--reset"}, "glowpad: option --reset needs a KIND (mt32, gs, gm, gm2 or xg); glowpad --help lists the options"},
      {{"--synth-command", "soundfont=128"},
       "glowpad: --synth-command \"soundfont=128\": a SoundFont number is 0 to 127"},
      {{"--show", "a.syx", "--reset", "gs"},
       "glowpad: --reset does not go with --show: it says how to make messages, and --show makes none"},
      {{"--send", "a.syx", "-p", "1:0", "--synth-command", "reboot"},
       "glowpad: --send sends files as they are and takes only -p, -i and -f"},
      {{"-l", "--reset", "gm"}, "glowpad: --list-ports takes no other options"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    // Rows with --show, --send and -l belong here too: resets and synth commands make messages,
    // and those runs do not take options that do.
    EXPECT_EQ(ParseCommandLine(c.arguments).error, c.error);
  }
}

TEST(CommandLine, HelpListsEveryOption) {
  const std::string help = HelpText();
  // rfind with position 0 can match at the very start only, so this checks how the text begins
  // without searching the rest. The two newlines at the end require a blank line after the usage.
  EXPECT_EQ(help.rfind("usage: glowpad [OPTION]... [--show FILE... | --send FILE... -p PORT]\n\n", 0), 0u);
  EXPECT_NE(help.find("NAME.SYX"), std::string::npos);
  // Long and short form and the name of the value are looked for as one string, so a change in how
  // the help writes an option shows up here.
  for (const char* option :
       {"-m, --message TEXT", "--pad", "--device-id N", "--unit N", "--model MODEL", "--picture FILE",
        "-o, --output FILE", "-f, --force", "--into SONG.MID", "-i, --interval MS", "-x, --hex", "--show FILE...",
        "--send FILE...", "-p, --port PORT", "-l, --list-ports", "-h, --help", "-V, --version"}) {
    // The two blanks in front ask for the option as it stands in a list. A mention inside a
    // sentence, with one blank before it, does not count.
    EXPECT_NE(help.find(std::string("  ") + option), std::string::npos) << option;
  }
  // GLOWPAD_VERSION is a string literal from the build, joined with its neighbours by the
  // compiler, so the test follows the version without being edited.
  EXPECT_EQ(VersionText(), "glowpad " GLOWPAD_VERSION "\n");
}

// Reads all that was written so far and leaves the file open, so it can be written to and read
// again; the caller closes it. rewind comes first because a stream needs a flush or a seek between
// writing and reading. Reading stops at the end, so later text is added after the earlier text.
std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  // `c` is an int so that EOF stays apart from the byte FFh, which a char could not tell from it.
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// The help and the version are the program's output: a write that fails is
// reported, and the run fails.
TEST(CommandLine, PrintingChecksThatTheTextGotThere) {
  // One file collects the errors of all three calls below, so each later check sees the earlier
  // lines too.
  std::FILE* errors = std::tmpfile();
  std::FILE* out = std::tmpfile();
  ASSERT_NE(errors, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(PrintChecked(out, VersionText(), errors), 0);
  EXPECT_EQ(Contents(out), "glowpad " GLOWPAD_VERSION "\n");
  EXPECT_EQ(Contents(errors), "");

  // On Linux /dev/full opens normally and refuses each write with "no space left". A stream keeps
  // text in its buffer first, so the failure may show only when it is flushed, and PrintChecked
  // has to notice it then.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(PrintChecked(full, HelpText(), errors), 1);
  EXPECT_EQ(Contents(errors), "glowpad: cannot write to standard output: No space left on device\n");
  std::fclose(full);

  // A reader that went away: the run fails, and says nothing about it.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With its only reading end closed, the pipe fails a write with EPIPE, as happens when the
  // program a run is piped into has ended.
  close(ends[0]);
  // The stream takes over the descriptor: fclose below closes it, and it must not be closed
  // separately.
  std::FILE* closed = fdopen(ends[1], "w");
  ASSERT_NE(closed, nullptr);
  // By default SIGPIPE would end the whole test program at the write. Ignored, it leaves the write
  // to fail with an error that PrintChecked can turn into its status. The old setting is put back
  // right after the call.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(PrintChecked(closed, HelpText(), errors), 1);
  std::signal(SIGPIPE, previous);
  // The same single line as after the full device: `errors` was not emptied in between, so this
  // shows that the closed pipe added nothing.
  EXPECT_EQ(Contents(errors), "glowpad: cannot write to standard output: No space left on device\n");
  std::fclose(closed);
  std::fclose(out);
  std::fclose(errors);
}

}  // namespace
}  // namespace glowpad
