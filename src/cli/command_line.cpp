// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/cp437.h"
#include "cli/checked_output.h"
#include "sysex/midi_file.h"

namespace glowpad::cli {

namespace {

const char kUsageLine[] = "usage: glowpad [OPTION]... [--show FILE... | --send FILE... -p PORT]";
const char kSeeHelp[] = "glowpad --help lists the options";

// Values of the options that have no short form.
enum LongOnly : int { kPad = 256, kDeviceId, kUnit, kInto, kShow, kSend, kModel, kPicture };

// A leading ':' makes getopt_long report a missing argument as ':'.
const char kShortOptions[] = ":m:o:fi:xp:lhV";
const option kLongOptions[] = {
    {"message", required_argument, nullptr, 'm'},
    {"pad", no_argument, nullptr, kPad},
    {"device-id", required_argument, nullptr, kDeviceId},
    {"unit", required_argument, nullptr, kUnit},
    {"model", required_argument, nullptr, kModel},
    {"picture", required_argument, nullptr, kPicture},
    {"output", required_argument, nullptr, 'o'},
    {"force", no_argument, nullptr, 'f'},
    {"into", required_argument, nullptr, kInto},
    {"interval", required_argument, nullptr, 'i'},
    {"hex", no_argument, nullptr, 'x'},
    {"show", no_argument, nullptr, kShow},
    {"send", no_argument, nullptr, kSend},
    {"port", required_argument, nullptr, 'p'},
    {"list-ports", no_argument, nullptr, 'l'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// What the user asked for, before the checks that look at several options.
struct Given {
  std::vector<std::string> texts;
  bool pad = false, deviceId = false, unit = false, output = false, force = false, into = false;
  bool interval = false, hex = false, show = false, send = false, port = false, listPorts = false;
  bool help = false, version = false, model = false, picture = false;
  std::string deviceIdTyped;  // checked again once the model is known
  std::vector<int> order;     // the options, as they came
};

// An option as the messages name it.
std::string OptionName(int value) {
  switch (value) {
    case kPad: return "--pad";
    case kDeviceId: return "--device-id";
    case kUnit: return "--unit";
    case kInto: return "--into";
    case kShow: return "--show";
    case kSend: return "--send";
    case kModel: return "--model";
    case kPicture: return "--picture";
    case 'l': return "--list-ports";
    default: return "-" + std::string(1, static_cast<char>(value));
  }
}

// Options that take one value, which a second one would silently replace.
bool TakesOneValue(int value) {
  return value == 'o' || value == kInto || value == 'i' || value == kDeviceId || value == kUnit || value == 'p' ||
         value == kModel || value == kPicture;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string ErrorLine(const std::string& what) { return "glowpad: " + what; }

// The long options whose names begin with `typed` (without "--" and "=...").
std::vector<std::string> LongOptionsStartingWith(std::string_view typed) {
  std::vector<std::string> names;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (std::string_view(o->name) == typed) return {std::string("--") + o->name};
    if (std::string_view(o->name).starts_with(typed)) names.push_back(std::string("--") + o->name);
  }
  return names;
}

std::string UnknownOption(std::string_view typed) {
  if (!typed.starts_with("--")) return ErrorLine("unknown option " + Quoted(typed) + "; " + kSeeHelp);
  const std::string_view name = typed.substr(2, typed.find('=') - 2);
  const std::vector<std::string> candidates = LongOptionsStartingWith(name);
  if (candidates.size() == 1) {
    return ErrorLine("option " + candidates[0] + " takes no value; give it as " + candidates[0]);
  }
  if (candidates.empty()) return ErrorLine("unknown option " + Quoted(typed) + "; " + kSeeHelp);
  std::string list;
  for (const std::string& candidate : candidates) list += (list.empty() ? "" : ", ") + candidate;
  return ErrorLine("option " + Quoted(typed) + " is ambiguous (" + list + "); type more of it");
}

std::string ArgumentName(int value) {
  switch (value) {
    case 'm': return "a TEXT";
    case kDeviceId:
    case kUnit: return "a number N";
    case 'i': return "a time MS";
    case 'p': return "a PORT";
    case kInto: return "a SONG.MID";
    case kModel: return "a MODEL (mt32, sc55 or xg)";
    default: return "a FILE";
  }
}

std::string MissingArgument(int value, std::string_view typed) {
  const std::string name = typed.starts_with("--") ? std::string(typed) : "-" + std::string(1, char(value));
  return ErrorLine("option " + name + " needs " + ArgumentName(value) + "; " + kSeeHelp);
}

// A whole number of at most `largest`, in decimal or (when `hexAllowed`) as 0x...
std::optional<unsigned> ParseNumber(std::string_view text, unsigned largest, bool hexAllowed) {
  unsigned base = 10;
  if (hexAllowed && (text.starts_with("0x") || text.starts_with("0X"))) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    const char* digits = "0123456789abcdef";
    const char* found = std::strchr(digits, c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    if (c == '\0' || found == nullptr || static_cast<unsigned>(found - digits) >= base) return std::nullopt;
    value = value * base + static_cast<unsigned>(found - digits);
    if (value > largest) return std::nullopt;
  }
  return static_cast<unsigned>(value);
}

// Why the character at `i` (`length` bytes) cannot go on the display, or "".
std::string CharacterProblem(std::string_view text, std::size_t i, std::size_t length) {
  const auto code = static_cast<unsigned char>(text[i]);
  if (code >= 32 && code <= 126) return "";
  if (code < 32 || code == 127) return "is a control character (code " + std::to_string(code) + ")";
  if (length > 1) return Quoted(text.substr(i, length)) + " is not an ASCII character";
  return "byte " + sysex::HexByte(code) + " is not an ASCII character";
}

std::string DisplayedSignsWarning(const std::vector<std::string>& messages) {
  bool backslash = false, tilde = false;
  for (const std::string& text : messages) {
    backslash = backslash || text.find('\\') != std::string::npos;
    tilde = tilde || text.find('~') != std::string::npos;
  }
  if (!backslash && !tilde) return "";
  std::string signs;
  if (backslash) signs = "a backslash as a yen sign";
  if (tilde) signs += std::string(backslash ? " and " : "") + "a tilde as a right arrow";
  return ErrorLine("warning: the display shows " + signs + "; the bytes are written as typed");
}

// A file or port name: false when it is empty.
bool TakeName(std::string_view argument, std::string& name, bool& given) {
  name = argument;
  given = true;
  return !argument.empty();
}

// Reads the options in order; the first wrong one gives the error.
std::string ReadOptions(std::vector<char*>& argv, Given& given, Options& options) {
  optind = 0;  // start a new scan (glibc)
  opterr = 0;  // the errors are ours
  const int argc = static_cast<int>(argv.size()) - 1;
  for (int value; (value = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr)) != -1;) {
    const std::string_view typed = optind > 0 && optind <= argc ? argv[static_cast<std::size_t>(optind) - 1] : "";
    const std::string_view argument = optarg != nullptr ? optarg : "";
    if (TakesOneValue(value) && std::find(given.order.begin(), given.order.end(), value) != given.order.end()) {
      return ErrorLine(OptionName(value) + " is given twice; give it once");
    }
    given.order.push_back(value);
    switch (value) {
      case 'm': given.texts.emplace_back(argument); break;
      case kPad: given.pad = true; break;
      case kDeviceId:
        if (auto id = ParseNumber(argument, sysex::kHighestDeviceId, true)) {
          options.display.deviceId = static_cast<std::uint8_t>(*id);
        } else {
          return ErrorLine("--device-id " + Quoted(argument) +
                           ": a device ID is 0 to 31, in decimal or as 0x00 to 0x1F");
        }
        given.deviceId = true;
        given.deviceIdTyped = argument;
        break;
      case kModel:
        if (auto model = sysex::ModelNamed(argument)) {
          options.display.model = *model;
        } else {
          return ErrorLine("--model " + Quoted(argument) + ": the models are mt32, sc55 and xg");
        }
        given.model = true;
        break;
      case kPicture:
        if (!TakeName(argument, options.picture, given.picture)) {
          return ErrorLine("--picture needs the name of a picture file");
        }
        break;
      case kUnit:
        if (auto unit = ParseNumber(argument, sysex::kHighestDeviceId + 1, false); unit && *unit > 0) {
          options.display.deviceId = static_cast<std::uint8_t>(*unit - 1);
        } else {
          return ErrorLine("--unit " + Quoted(argument) + ": a unit number is 1 to 32, as the unit shows it" +
                           " (17 from the factory)");
        }
        given.unit = true;
        break;
      case 'o':
        if (!TakeName(argument, options.output, given.output)) {
          return ErrorLine("-o needs a file name (or - for standard output)");
        }
        if (options.output == "/dev/stdout") options.output = "-";
        break;
      case 'f': given.force = true; break;
      case kInto:
        if (!TakeName(argument, options.into, given.into)) return ErrorLine("--into needs the name of a MIDI file");
        break;
      case 'i':
        if (auto ms = ParseNumber(argument, kLongestIntervalMs, false)) {
          options.intervalMs = *ms;
        } else {
          return ErrorLine("--interval " + Quoted(argument) +
                           ": give the time between messages in milliseconds, 0 to 60000");
        }
        given.interval = true;
        break;
      case 'x': given.hex = true; break;
      case kShow: given.show = true; break;
      case kSend: given.send = true; break;
      case 'p':
        if (!TakeName(argument, options.port, given.port)) {
          return ErrorLine("-p needs a port; glowpad --list-ports shows them");
        }
        break;
      case 'l': given.listPorts = true; break;
      case 'h': given.help = true; break;
      case 'V': given.version = true; break;
      case ':': return MissingArgument(optopt, typed);
      default:  // '?'
        if (optopt != 0 && optopt < kPad && std::strchr(kShortOptions + 1, optopt) == nullptr) {
          return UnknownOption("-" + std::string(1, static_cast<char>(optopt)));
        }
        return UnknownOption(typed);
    }
  }
  return "";
}

// The first option of those given that needs a message, or nullptr.
const char* OptionNeedingMessages(const Given& given) {
  if (given.into) return "--into";
  if (given.output) return "-o";
  if (given.hex) return "-x";
  if (given.interval) return "-i";
  if (given.force) return "-f";
  return nullptr;
}

// Options of the messages and of the port, which --show and -l do not take.
bool AnyMessageOrPortOption(const Given& given) {
  return !given.texts.empty() || given.pad || given.deviceId || given.unit || given.output || given.force ||
         given.into || given.interval || given.hex || given.port || given.model || given.picture;
}

// Why an option does not go with --show, or "" when it does.
std::string NotWithShow(int value) {
  const std::string name = OptionName(value);
  switch (value) {
    case kShow:
    case 'h':
    case 'V': return "";
    case 'm': return name + " does not go with --show: --show reads the messages in files, -m makes new ones";
    case 'o':
    case 'f':
    case kInto: return name + " does not go with --show: --show writes no file, its report goes to standard output";
    case 'x': return name + " does not go with --show: --show prints the bytes of every message in hexadecimal";
    case 'p': return name + " does not go with --show: --show sends nothing to a port";
    case 'l': return name + " does not go with --show: they are two runs; give one of them";
    default: return name + " does not go with --show: it says how to make messages, and --show makes none";
  }
}

// XG takes a device number of 0 to 15 where the Roland units take a device
// ID; the message's byte is 10h plus the number.
std::string ApplyModel(const Given& given, Options& options) {
  if (options.display.model == sysex::Model::kXg && given.deviceId) {
    if (options.display.deviceId > sysex::kHighestXgDeviceNumber) {
      return ErrorLine("--device-id " + Quoted(given.deviceIdTyped) +
                       ": an XG device number is 0 to 15, in decimal or as 0x0 to 0xF");
    }
    options.display.deviceId = static_cast<std::uint8_t>(sysex::kXgParameterChange | options.display.deviceId);
  }
  if (given.picture && options.display.model != sysex::Model::kSc55) {
    return ErrorLine("--picture makes the SC-55's dot picture; add --model sc55");
  }
  return "";
}

const char kInputOnce[] = "standard input (-) can be read once; give - once";

std::string CheckMessages(const Given& given, Options& options) {
  for (std::size_t i = 0; i < given.texts.size(); ++i) {
    std::string text = given.texts[i];
    if (text == "-") {
      if (options.inputMessagesAt) return ErrorLine(kInputOnce);
      options.inputMessagesAt = options.messages.size();
      continue;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    const std::size_t width = sysex::TextWidth(options.display.model);
    if (std::string problem = MessageProblem(text, "message " + std::to_string(i + 1), width); !problem.empty()) {
      return problem;
    }
    options.messages.push_back(text);
  }
  if (given.into && !given.output) return ErrorLine("--into needs -o FILE for the song with the messages in it");
  if (given.into && options.output != "-" && !sysex::IsMidiFileName(options.output)) {
    return ErrorLine("--into writes a MIDI file: give -o a name that ends in .mid or .midi (or - for standard "
                     "output)");
  }
  if (given.force && !given.output) return ErrorLine("-f replaces the file of -o, and there is no -o");
  if (given.hex && options.output == "-") {
    return ErrorLine("-x and -o - both write to standard output; give one of them");
  }
  return "";
}

bool ReadsInputTwice(const std::vector<std::string>& files) {
  return std::count(files.begin(), files.end(), "-") > 1;
}

// --send FILE... -p PORT, with -i and -f.
std::string ChooseSend(const Given& given, const std::vector<std::string>& operands, Options& options) {
  if (given.show) return ErrorLine("--show and --send do not go together; give them apart");
  if (!given.texts.empty() || given.pad || given.deviceId || given.output || given.into || given.hex ||
      given.listPorts || given.model || given.picture) {
    return ErrorLine("--send sends files as they are and takes only -p, -i and -f");
  }
  if (operands.empty()) return ErrorLine("--send needs the names of the files to send");
  if (!given.port) return ErrorLine("--send needs -p PORT, the port to send to; glowpad --list-ports shows them");
  if (ReadsInputTwice(operands)) return ErrorLine(kInputOnce);
  options.mode = RunMode::kSend;
  options.files = operands;
  return "";
}

// Which run the options ask for, and what does not go together.
std::string ChooseMode(const Given& given, const std::vector<std::string>& operands, Options& options) {
  if (given.help || given.version) {
    options.mode = given.help ? RunMode::kHelp : RunMode::kVersion;
    return "";
  }
  if (given.send) return ChooseSend(given, operands, options);
  if (given.show) {
    for (int value : given.order) {
      if (std::string problem = NotWithShow(value); !problem.empty()) return ErrorLine(problem);
    }
    if (operands.empty()) return ErrorLine("--show needs the names of the files to read");
    if (ReadsInputTwice(operands)) return ErrorLine(kInputOnce);
    options.mode = RunMode::kShow;
    options.files = operands;
    return "";
  }
  if (!operands.empty()) {
    return ErrorLine("unexpected argument " + Quoted(operands[0]) +
                     "; give a message with -m TEXT, or read files with --show FILE...");
  }
  if (given.listPorts) {
    if (AnyMessageOrPortOption(given)) return ErrorLine("--list-ports takes no other options");
    options.mode = RunMode::kListPorts;
    return "";
  }
  if (given.unit && given.deviceId) return ErrorLine("--unit and --device-id both choose the unit; give one of them");
  if (given.unit && options.display.model == sysex::Model::kXg) {
    return ErrorLine("--unit names an MT-32 or SC-55 by the number it shows; for --model xg give --device-id");
  }
  if (std::string problem = ApplyModel(given, options); !problem.empty()) return problem;
  if (!given.texts.empty() || given.picture) {
    options.mode = RunMode::kMessages;
    return CheckMessages(given, options);
  }
  if (const char* option = OptionNeedingMessages(given)) {
    return ErrorLine(std::string(option) + " works on messages; give one with -m TEXT");
  }
  return "";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  // getopt_long reorders the pointers (not the strings): give it copies.
  std::vector<std::string> strings;
  strings.reserve(arguments.size() + 1);
  strings.push_back("glowpad");
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  CommandLine result;
  Given given;
  result.error = ReadOptions(argv, given, result.options);
  if (!result.error.empty()) return result;
  result.options.display.pad = given.pad;
  result.options.force = given.force;
  result.options.hex = given.hex;
  const std::vector<std::string> operands(argv.begin() + optind, argv.end() - 1);
  result.error = ChooseMode(given, operands, result.options);
  return result;
}

std::string MessageProblem(std::string_view text, std::string_view which, std::size_t width) {
  const std::string where = std::string(which) + ", character ";
  std::size_t character = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = DecodeUtf8(text.substr(i)).length;
    if (++character > width) {
      return ErrorLine(where + std::to_string(character) + ": the display has " + std::to_string(width) +
                       " characters; shorten the message");
    }
    if (std::string problem = CharacterProblem(text, i, length); !problem.empty()) {
      return ErrorLine(where + std::to_string(character) + " " + problem +
                       "; use the characters from space to ~ (codes 32 to 126)");
    }
    i += length;
  }
  return "";
}

std::string TakeInputMessages(Options& options, std::string_view input) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, number = 1; start < input.size(); ++number) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    std::string text(input.substr(start, end - start));
    if (text.ends_with('\r')) text.pop_back();  // a line ended as on DOS
    text.erase(text.find_last_not_of(' ') + 1);
    if (std::string problem = MessageProblem(text, "standard input, line " + std::to_string(number),
                                             sysex::TextWidth(options.display.model));
        !problem.empty()) {
      return problem;
    }
    lines.push_back(std::move(text));
    start = end + 1;
  }
  const std::size_t at = std::min(options.inputMessagesAt.value_or(options.messages.size()), options.messages.size());
  options.messages.insert(options.messages.begin() + static_cast<std::ptrdiff_t>(at), lines.begin(), lines.end());
  options.inputMessagesAt.reset();
  return "";
}

std::vector<std::string> Warnings(const Options& options) {
  std::vector<std::string> warnings;
  if (options.mode != RunMode::kMessages && options.mode != RunMode::kSend) return warnings;
  // What is known of the MT-32 and its kin only.
  if (options.display.model != sysex::Model::kMt32) return warnings;
  if (std::string signs = DisplayedSignsWarning(options.messages); !signs.empty()) warnings.push_back(signs);
  if (options.intervalMs < kDefaultIntervalMs) {
    warnings.push_back(ErrorLine("warning: first-generation units may lose messages closer than 40 ms"));
  }
  const bool empty = std::find(options.messages.begin(), options.messages.end(), "") != options.messages.end();
  if (empty && !options.display.pad) {
    warnings.push_back(ErrorLine("warning: units with control ROM 2.x ignore an empty message; --pad clears the display"));
  }
  return warnings;
}

// The two paragraphs after the usage line are those of the manual page's
// DESCRIPTION, word for word; the install test checks that they stay so.
std::string HelpText() {
  return std::string(kUsageLine) +
         "\n"
         "\n"
         "Glowpad makes MIDI System Exclusive files that show a message of up to 20\n"
         "characters on the display of a Roland MT-32 sound module.\n"
         "\n"
         "Type the message in the grey field and press Enter or PgDn: the System\n"
         "Exclusive message is shown in hexadecimal. Then type a file name and press\n"
         "Enter: the bytes are saved as NAME.SYX in the current directory, or in the\n"
         "directory typed with the name.\n"
         "\n"
         "Keys:\n"
         "  characters             type (overwrite mode at start)\n"
         "  Left Right Home End    move the cursor\n"
         "  Backspace, Del         delete left of the cursor, at the cursor\n"
         "  Ins                    toggle insert (block cursor) and overwrite mode\n"
         "  Enter, PgDn            accept the message\n"
         "  Enter                  accept the file name and save\n"
         "  PgUp                   in the file-name field: back to the message\n"
         "  Esc                    ask \"Do you want to quit?\": Y quits, N goes on\n"
         "\n"
         "Options:\n"
         "  -m, --message TEXT     make the message for TEXT without the screen (up to\n"
         "                         20 characters from space to ~, 32 for sc55 and xg);\n"
         "                         repeat it for a sequence of messages; -m - reads\n"
         "                         them from standard input, one a line\n"
         "      --pad              pad every message with spaces to 20 characters (32\n"
         "                         for xg), so every unit shows exactly that text\n"
         "      --device-id N      the unit's device ID, 0 to 31 or 0x00 to 0x1F\n"
         "                         (default 16, that is 0x10): the unit number less 1;\n"
         "                         for xg the device number, 0 to 15 (default 0)\n"
         "      --unit N           the unit by the number it shows, 1 to 32 (default 17)\n"
         "      --model MODEL      the display the messages are for: mt32 (default),\n"
         "                         sc55 (GS display text of 32 characters) or xg (XG\n"
         "                         display letters); also for the full screen\n"
         "      --picture FILE     with --model sc55: the 16 x 16 dot picture in FILE\n"
         "                         (16 lines of 16 # and ., or a PBM), after the -m\n"
         "                         messages\n"
         "  -o, --output FILE      write the messages to FILE (- for standard output);\n"
         "                         a name ending in .mid or .midi gets a MIDI file\n"
         "  -f, --force            replace FILE if it exists\n"
         "      --into SONG.MID    write SONG.MID to FILE (a .mid or .midi name) with\n"
         "                         the messages at its start, in place of the display\n"
         "                         messages there\n"
         "  -i, --interval MS      time between messages in milliseconds (default 40)\n"
         "  -x, --hex              print the messages in hexadecimal\n"
         "      --show FILE...     say what the System Exclusive messages in FILEs are,\n"
         "                         and whether they are valid (a file that starts\n"
         "                         with MThd is read as a MIDI file, any other as .syx)\n"
         "      --send FILE...     send the System Exclusive messages of the FILEs to\n"
         "                         -p PORT, -i apart, if all are valid (-f: as they are)\n"
         "  -p, --port PORT        send to a MIDI port (client:port, a client name, or\n"
         "                         jack:NAME)\n"
         "  -l, --list-ports       list the MIDI ports and exit; the first column is\n"
         "                         what -p takes\n"
         "  -h, --help             show this help and exit\n"
         "  -V, --version          show the version and exit\n"
         "\n"
         "With -m and none of -o, -p and -x, the messages go to standard output: in\n"
         "hexadecimal to a terminal, as bytes to a pipe or a file. --show - and\n"
         "--send - read standard input.\n"
         "\n"
         "Exit status: 0 when all went well, 1 when something failed (for --show and\n"
         "--send: a message that is not valid, or a file that cannot be read), 2 for\n"
         "a wrong command line or a --picture FILE that is no 16 x 16 picture.\n"
         "\n"
         "Without -m, --picture, --show, --send or -l Glowpad runs full screen and\n"
         "needs a terminal of at least 80x25 (it opens /dev/tty).\n"
         "See glowpad(1) for the screen, the .SYX format and the exit status.\n";
}

std::string VersionText() { return std::string("glowpad ") + GLOWPAD_VERSION + "\n"; }

int PrintChecked(std::FILE* out, std::string_view text, std::FILE* errors) {
  CheckedOutput output(out);
  output.Write(text);
  return output.Finish(errors);
}

}  // namespace glowpad::cli
