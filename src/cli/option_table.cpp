// SPDX-License-Identifier: MIT
#include "cli/option_table.h"

#include <algorithm>
#include <array>

#include "cli/host_words.h"

namespace glowpad::cli {

namespace {

// Holds every command-line option as one row of a constant table and derives from it both what
// getopt_long parses and what --help prints. ShortOptions and LongOptions build the parser's
// inputs, OptionRowOf leads from a parsed value back to its row, and OptionName spells the option.
// OptionHelpBlock lays out the rows in table order, taking the host's wording for the ports and
// the monitor's sources where there is one. A new option therefore needs its row here and a value
// no other row has.
constexpr unsigned kMakingMessages = kWithScreen | kWithMessages;  // options of the display and the unit
// Shared by the rows that have the same reason, so their wording stays the same. Like the reasons
// written out in single rows, it is a clause without a capital or a full stop.
constexpr std::string_view kMakesNone = "it says how to make messages, and --show makes none";
constexpr std::string_view kWritesNoFile = "--show writes no file, its report goes to standard output";
constexpr std::string_view kWatchesNone = "it is for --monitor, which listens; --show reads files";

// In the order of --help.
constexpr std::array kRows = {
    OptionRow{'m', "message", 'm', true, "TEXT", "a TEXT", false, false, kWithMessages,
              "--show reads the messages in files, -m makes new ones",
              "make the message for TEXT without the screen (up to\n"
              "20 characters from space to ~, 32 for sc55 and xg);\n"
              "repeat it for a sequence of messages; -m - reads\n"
              "them from standard input, one a line"},
    OptionRow{kPadOption, "pad", '\0', false, "", "", false, false, kMakingMessages, kMakesNone,
              "pad every message with spaces to 20 characters (32\n"
              "for sc55 and xg), so every unit shows exactly that\n"
              "text"},
    OptionRow{kDeviceIdOption, "device-id", '\0', true, "N", "a number N", true, false, kMakingMessages, kMakesNone,
              "the unit's device ID, 0 to 31 or 0x00 to 0x1F\n"
              "(default 16, that is 0x10): the unit number less 1;\n"
              "for xg the device number, 0 to 15 (default 0)"},
    OptionRow{kUnitOption, "unit", '\0', true, "N", "a number N", true, false, kMakingMessages, kMakesNone,
              "the unit by the number it shows, 1 to 32 (default 17)"},
    OptionRow{kModelOption, "model", '\0', true, "MODEL", "a MODEL (mt32, sc55 or xg)", true, false, kMakingMessages,
              kMakesNone,
              "the display the messages are for: mt32 (default),\n"
              "sc55 (GS display text of up to 32 characters) or xg\n"
              "(XG display letters); several apart by commas\n"
              "(mt32,sc55,xg) get each message in turn; one also\n"
              "for the full screen"},
    OptionRow{kPictureOption, "picture", '\0', true, "FILE", "a FILE", true, false, kWithMessages, kMakesNone,
              "the 16 x 16 dot picture in FILE for sc55 (without\n"
              "--model) or xg (16 lines of 16 # and ., or a PBM),\n"
              "after the -m messages"},
    OptionRow{kResetOption, "reset", '\0', true, "KIND", "a KIND (mt32, gs, gm, gm2 or xg)", false, false,
              kWithMessages, kMakesNone,
              "first send the reset KIND: mt32 (all parameters),\n"
              "gs (GS reset), gm or gm2 (System On), xg (XG System\n"
              "On); repeat it for several, in order"},
    OptionRow{kSynthCommandOption, "synth-command", '\0', true, "WORD", "a WORD (reboot, romset=..., ...)", false,
              false, kWithMessages, kMakesNone,
              "first send a command of a synth with maker ID 7Dh:\n"
              "reboot, romset=old|new|cm32l, soundfont=0..127,\n"
              "synth=mt32|soundfont, reversed-stereo=on|off"},
    OptionRow{'o', "output", 'o', true, "FILE", "a FILE", true, false, kWithMessages, kWritesNoFile,
              "write the messages to FILE (- for standard output);\n"
              "a name ending in .mid or .midi gets a MIDI file"},
    OptionRow{'f', "force", 'f', false, "", "", false, false, kWithMessages | kWithSend | kWithMonitor, kWritesNoFile,
              "replace FILE if it exists"},
    OptionRow{kIntoOption, "into", '\0', true, "SONG.MID", "a SONG.MID", true, false, kWithMessages, kWritesNoFile,
              "write SONG.MID to FILE (a .mid or .midi name) with\n"
              "the messages at its start, in place of the display\n"
              "messages there of the same models"},
    OptionRow{'i', "interval", 'i', true, "MS", "a time MS", true, false, kWithMessages | kWithSend | kWithMonitor,
              kMakesNone, "time between messages in milliseconds (default 40)"},
    OptionRow{'x', "hex", 'x', false, "", "", false, false, kWithMessages,
              "--show prints the bytes of every message in hexadecimal", "print the messages in hexadecimal"},
    OptionRow{kShowOption, "show", '\0', false, "FILE...", "", false, false, kWithShow, "",
              "say what the System Exclusive messages in FILEs are,\n"
              "and whether they are valid (a file that starts\n"
              "with MThd is read as a MIDI file, hex text as the\n"
              "bytes it spells, any other as .syx)"},
    OptionRow{kSendOption, "send", '\0', false, "FILE...", "", false, false, kWithSend, "",
              "send the System Exclusive messages of the FILEs to\n"
              "-p PORT, -i apart, if all are valid (-f: as they are)"},
    OptionRow{'p', "port", 'p', true, "PORT", "a PORT", true, false, kMakingMessages | kWithSend,
              "--show sends nothing to a port",
              "send to a MIDI port (client:port, a client name, or\n"
              "jack:NAME)"},
    OptionRow{'l', "list-ports", 'l', false, "", "", false, true, kWithListPorts, "they are two runs; give one of them",
              "list the MIDI ports and exit; the first column is\n"
              "what -p takes; then the ports that send MIDI,\n"
              "which --monitor --from takes"},
    // The monitor's.
    OptionRow{kMonitorOption, "monitor", '\0', false, "", "", false, false, kWithMonitor, kWatchesNone,
              "watch what software puts on the displays: full\n"
              "screen on a terminal, else one line per System\n"
              "Exclusive message (time in ms, source, kind,\n"
              "verdict, text), tab-separated; listens on the ALSA\n"
              "sequencer port Glowpad:display and the JACK port\n"
              "glowpad-monitor:display"},
    OptionRow{kFromOption, "from", '\0', true, "SOURCE", "a SOURCE (CLIENT:PORT, jack:NAME or SONG.MID)", false, false,
              kWithMonitor, kWatchesNone,
              "with --monitor: a port to listen to as well\n"
              "(CLIENT:PORT as -p takes it, or jack:NAME; may be\n"
              "given again), or SONG.MID, played in song time\n"
              "without sound"},
    OptionRow{kUnitGenerationOption, "unit-generation", '\0', true, "old|new", "a GENERATION (old or new)", true, false,
              kWithMonitor, kWatchesNone,
              "with --monitor: the MT-32's rules for its display,\n"
              "control ROM 1.0x (old) or 2.0x and CM-32L (new,\n"
              "the default)"},
    OptionRow{kLogOption, "log", '\0', false, "", "", false, false, kWithMonitor, kWatchesNone,
              "with --monitor: the lines, also on a terminal"},
    OptionRow{kCaptureOption, "capture", '\0', true, "FILE", "a FILE", true, false, kWithMonitor, kWatchesNone,
              "with --monitor: every SysEx received also to FILE\n"
              "(.syx, or .mid with the times of arrival); -f\n"
              "replaces it"},
    OptionRow{kSpeedOption, "speed", '\0', true, "N", "a number N", true, false, kWithMonitor, kWatchesNone,
              "with --from SONG.MID: play N times faster"},
    OptionRow{kThruOption, "thru", '\0', true, "PORT", "a PORT", true, false, kWithMonitor, kWatchesNone,
              "with --monitor: forward every event to PORT in\n"
              "order, SysEx -i apart (default 40, 0: unpaced)"},
    OptionRow{'h', "help", 'h', false, "", "", false, false, kWithEveryRun, "", "show this help and exit"},
    OptionRow{'V', "version", 'V', false, "", "", false, false, kWithEveryRun, "", "show the version and exit"},
};

// --help's column where the help text starts.
constexpr std::size_t kHelpColumn = 25;

}  // namespace

// The span views the constant table itself, so it and the pointers from OptionRowOf stay valid for
// the whole run.
std::span<const OptionRow> OptionTable() { return kRows; }

// Takes the value getopt_long returns: the letter, or the constant of an option that has none. The
// first match wins, so two rows with one value would hide the second. The '?' and ':' that
// getopt_long returns for errors have no row and give nullptr.
const OptionRow* OptionRowOf(int value) {
  const auto* row = std::find_if(kRows.begin(), kRows.end(), [&](const OptionRow& r) { return r.value == value; });
  return row == kRows.end() ? nullptr : row;
}

// A row with a letter is named by it, as "-o", unless namedLong asks for the long form; a row
// without one always gets the long form, as "--device-id".
std::string OptionName(const OptionRow& row) {
  if (row.letter != '\0' && !row.namedLong) return std::string("-") + row.letter;
  return "--" + std::string(row.longName);
}

std::string ShortOptions() {
  // The leading colon makes getopt_long return ':' for a missing value, apart from the '?' of an
  // unknown option, and print no message of its own. With the rows above the result is
  // ":m:o:fi:xp:lhV".
  std::string letters = ":";
  for (const OptionRow& row : kRows) {
    // A row without a letter can be given only by its long name. Appending its '\0' would end the
    // string early for getopt_long, which reads it as a C string, and the letters after it would
    // be lost.
    if (row.letter == '\0') continue;
    letters += row.letter;
    if (row.takesValue) letters += ':';
  }
  return letters;
}

std::vector<option> LongOptions() {
  std::vector<option> options;
  for (const OptionRow& row : kRows) {
    // getopt_long needs a name that ends in '\0', which data() gives only because the long names
    // are whole string literals; a view cut out of a longer text would not do. The null flag
    // pointer makes getopt_long return row.value instead of storing it.
    options.push_back({row.longName.data(), row.takesValue ? required_argument : no_argument, nullptr, row.value});
  }
  // getopt_long gets no count and stops at this all-zero entry; without it, it would read past the
  // vector's end.
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

namespace {

// The ports and the monitor's sources are the host's: its own words for them.
std::string_view HostHelp(const OptionRow& row) {
  // Stays empty for the rows the host has no say in. At most one of the three tests holds for a
  // row, so their order does not matter. An empty host text falls back to the row's own help,
  // which is what the POSIX words rely on for all three.
  std::string_view words;
  if (row.letter == 'p') words = TheHostWords().portHelp;
  if (row.value == kMonitorOption) words = TheHostWords().monitorHelp;
  if (row.value == kFromOption) words = TheHostWords().fromHelp;
  return words.empty() ? row.help : words;
}

}  // namespace

// Puts each row's head and help text together line by line. The text starts in the same column
// throughout, whether it follows the head or stands under it.
std::string OptionHelpBlock() {
  std::string block;
  for (const OptionRow& row : kRows) {
    // "  -m, " is six characters wide, so six spaces keep the long names of rows without a letter
    // in line with the others.
    std::string head = row.letter != '\0' ? std::string("  -") + row.letter + ", " : std::string(6, ' ');
    head += "--" + std::string(row.longName);
    // Appended with nothing between, so the alias must bring its own separator. It is added before
    // the width is measured and so counts towards it.
    if (row.letter == 'h') head += TheHostWords().helpAlias;
    if (!row.argument.empty()) head += " " + std::string(row.argument);
    // A head too long for its column has the text on the lines under it.
    if (head.size() + 2 > kHelpColumn) {
      // The line break and the indent become part of the head, so the loop below can put the first
      // help line after it in either case.
      head += "\n" + std::string(kHelpColumn, ' ');
    } else {
      // Only ever lengthens the head, which has at most 23 characters here.
      head.resize(kHelpColumn, ' ');
    }
    std::string_view help = HostHelp(row);
    // The head is written only with the first help line, so a row whose help text is empty would
    // not appear in --help at all.
    for (bool first = true; !help.empty(); first = false) {
      // On the last line find returns npos, which min turns into the length of what is left.
      const std::size_t end = std::min(help.find('\n'), help.size());
      block += (first ? head : std::string(kHelpColumn, ' ')) + std::string(help.substr(0, end)) + "\n";
      // Drops the line and its '\n'. From "ab\ncd" the first pass removes 3 characters and leaves
      // "cd"; the second has no '\n' to skip, and min holds it to 2, since removing more than the
      // view holds is undefined. A text that ends in '\n' gets no blank line after it.
      help.remove_prefix(std::min(end + 1, help.size()));
    }
  }
  return block;
}

}  // namespace glowpad::cli
