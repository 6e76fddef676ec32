// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <variant>

#include "base/cp437.h"
#include "cli/checked_output.h"
#include "cli/host_words.h"
#include "cli/option_table.h"
#include "sysex/control_messages.h"
#include "sysex/midi_file.h"

namespace glowpad::cli {

namespace {

// Turns the program's arguments into an Options value or a one-line error, and builds the help,
// version and warning texts. ParseCommandLine first lets ReadOptions scan the arguments into Given
// and Options, mostly judging each option by itself; ChooseMode then looks at the options
// together, picks the run and refuses what does not fit. Given.order and the `runs` bits of the
// option table decide which options go with which run. Messages from standard input come later:
// CheckMessages notes their place, and TakeInputMessages puts the lines there under the same text
// checks.
const char kUsageLine[] = "usage: glowpad [OPTION]... [--show FILE... | --send FILE... -p PORT]";
const char kSeeHelp[] = "glowpad --help lists the options";

// What the user asked for, before the checks that look at several options.
struct Given {
  std::vector<std::string> texts;
  // The flags say that an option was typed, which the values in Options cannot: -i with the
  // default interval still counts as given.
  bool pad = false, deviceId = false, unit = false, output = false, force = false, into = false;
  bool hex = false, show = false, send = false, port = false, listPorts = false;
  bool help = false, version = false, picture = false;
  std::string deviceIdTyped;                                                  // checked again once the model is known
  std::vector<sysex::Model> models;                                           // --model; empty: none given
  std::vector<std::variant<sysex::ResetKind, sysex::SynthCommand>> controls;  // in the order given
  std::vector<int> order;                                                     // the options, as they came
  bool monitor = false;                                                       // --monitor
  bool interval = false;                                                      // -i
  std::vector<int> monitorOptions;                                            // the monitor's own, as they came
};

// For values known to have a row, such as those in Given.order; OptionRowOf can give a null
// pointer for others, which ReadOptions checks for itself.
const OptionRow& RowOf(int value) { return *OptionRowOf(value); }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string ErrorLine(const std::string& what) { return "glowpad: " + what; }

// The long options whose names begin with `typed` (without "--" and "=...").
std::vector<std::string> LongOptionsStartingWith(std::string_view typed) {
  std::vector<std::string> names;
  for (const OptionRow& row : OptionTable()) {
    // An exact name wins alone: `unit` is not ambiguous, though `unit-generation` begins with it
    // too.
    if (row.longName == typed) return {"--" + std::string(row.longName)};
    if (row.longName.starts_with(typed)) names.push_back("--" + std::string(row.longName));
  }
  return names;
}

// getopt_long answers '?' to an unknown name, to an ambiguous one and to a value given to an
// option that takes none. The number of candidates tells these apart: none, several, one.
std::string UnknownOption(std::string_view typed) {
  if (!typed.starts_with("--")) return ErrorLine("unknown option " + Quoted(typed) + "; " + kSeeHelp);
  // Without a '=' find gives npos, and npos - 2 is still a count past the end, so substr takes the
  // rest.
  const std::string_view name = typed.substr(2, typed.find('=') - 2);
  const std::vector<std::string> candidates = LongOptionsStartingWith(name);
  // One candidate means getopt_long knew the name, so what it refused was the "=..." after it.
  if (candidates.size() == 1) {
    return ErrorLine("option " + candidates[0] + " takes no value; give it as " + candidates[0]);
  }
  if (candidates.empty()) return ErrorLine("unknown option " + Quoted(typed) + "; " + kSeeHelp);
  std::string list;
  for (const std::string& candidate : candidates) list += (list.empty() ? "" : ", ") + candidate;
  return ErrorLine("option " + Quoted(typed) + " is ambiguous (" + list + "); type more of it");
}

std::string MissingArgument(int value, std::string_view typed) {
  // In a group of letters such as -xp the typed word is not the option's name, so a short option
  // is named from its letter.
  const std::string name = typed.starts_with("--") ? std::string(typed) : "-" + std::string(1, char(value));
  return ErrorLine("option " + name + " needs " + std::string(RowOf(value).needs) + "; " + kSeeHelp);
}

// A whole number of at most `largest`, in decimal or (when `hexAllowed`) as 0x...
std::optional<unsigned> ParseNumber(std::string_view text, unsigned largest, bool hexAllowed) {
  unsigned base = 10;
  if (hexAllowed && (text.starts_with("0x") || text.starts_with("0X"))) {
    base = 16;
    text.remove_prefix(2);
  }
  // Also refuses a bare 0x, whose prefix is gone by now.
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    const char* digits = "0123456789abcdef";
    // Letters are looked up in lower case, and a digit's place in the string is its value: 0x1F
    // gives 1, then 1 * 16 + 15 = 31.
    const char* found = std::strchr(digits, c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    // strchr also finds the null character that ends `digits`, so that one is refused by itself.
    // The base check keeps a to f out of decimal; signs and spaces are not found at all.
    if (c == '\0' || found == nullptr || static_cast<unsigned>(found - digits) >= base) return std::nullopt;
    value = value * base + static_cast<unsigned>(found - digits);
    // Checked at every digit, so with the small limits of the callers a long row of digits cannot
    // overflow `value`.
    if (value > largest) return std::nullopt;
  }
  return static_cast<unsigned>(value);
}

// Why the character at `i` (`length` bytes) cannot go on the display, or "".
std::string CharacterProblem(std::string_view text, std::size_t i, std::size_t length) {
  // `length` is DecodeUtf8's: more than 1 means a whole character, which can be quoted; 1 with a
  // code of 128 or more is a byte that starts none, so its number is given instead.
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

// Whether the message of a text for one of the models has a checksum of
// 00h, which some receivers refuse.
bool ZeroChecksumAmong(const std::vector<std::string>& texts, const std::vector<sysex::DisplaySettings>& displays) {
  for (const std::string& text : texts) {
    for (const sysex::DisplaySettings& settings : displays) {
      if (sysex::HasZeroChecksum(sysex::Message(text, settings).bytes())) return true;
    }
  }
  return false;
}

// A file or port name: false when it is empty.
bool TakeName(std::string_view argument, std::string& name, bool& given) {
  name = argument;
  given = true;
  return !argument.empty();
}

// One of the monitor's options.
[[nodiscard]] UsageError ReadMonitorOption(int value, std::string_view argument, Given& given,
                                           MonitorOptions& monitor) {
  // --monitor itself switches the mode on; the others are noted in monitorOptions, so that
  // ChooseMode can refuse them when --monitor is absent.
  if (value == kMonitorOption) {
    given.monitor = monitor.on = true;
    return std::nullopt;
  }
  given.monitorOptions.push_back(value);
  switch (value) {
    case kFromOption:
      if (argument.empty()) return ErrorLine("--from needs a port (jack:NAME) or a song (.mid)");
      monitor.from.emplace_back(argument);
      break;
    case kUnitGenerationOption:
      if (argument == "old") {
        monitor.generation = monitor::UnitGeneration::kFirst;
      } else if (argument == "new") {
        monitor.generation = monitor::UnitGeneration::kSecond;
      } else {
        return ErrorLine("--unit-generation " + Quoted(argument) +
                         ": old (MT-32 control ROM 1.0x) or new (2.0x and the CM-32L)");
      }
      break;
    case kLogOption: monitor.log = true; break;
    case kThruOption:
      if (argument.empty()) return ErrorLine("--thru needs a port; glowpad --list-ports shows them");
      monitor.thru = argument;
      break;
    case kCaptureOption:
      if (argument.empty()) return ErrorLine("--capture needs a file name (.syx or .mid)");
      monitor.capture = argument;
      break;
    case kSpeedOption:
      if (auto speed = ParseNumber(argument, kFastestSpeed, false); speed && *speed > 0) {
        monitor.speed = *speed;
      } else {
        return ErrorLine("--speed " + Quoted(argument) + ": a whole number of times faster, 1 to " +
                         std::to_string(kFastestSpeed));
      }
      break;
    default: break;
  }
  return std::nullopt;
}

// Reads the options in order; the first wrong one gives the error.
[[nodiscard]] UsageError ReadOptions(std::vector<char*>& argv, Given& given, Options& options) {
  optind = 0;  // start a new scan (glibc)
  opterr = 0;  // the errors are ours
  const int argc = static_cast<int>(argv.size()) - 1;
  const std::string shortOptions = ShortOptions();
  const std::vector<option> longOptions = LongOptions();
  for (int value; (value = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr)) != -1;) {
    // getopt_long has moved `optind` past a long option by now, so the word before it is the one
    // typed. Inside a group of letters it has not moved yet; errors about a letter therefore use
    // `optopt`.
    const std::string_view typed = optind > 0 && optind <= argc ? argv[static_cast<std::size_t>(optind) - 1] : "";
    const std::string_view argument = optarg != nullptr ? optarg : "";
    const OptionRow* row = OptionRowOf(value);
    // Compared by value, so the short and the long form of an option count as the same one.
    if (row != nullptr && row->once && std::find(given.order.begin(), given.order.end(), value) != given.order.end()) {
      return ErrorLine(OptionName(*row) + " is given twice; give it once");
    }
    // An option that may repeat stands here once for each time it was typed; a value without a row
    // stays out, which RowOf relies on.
    if (row != nullptr) given.order.push_back(value);
    switch (value) {
      case 'm': given.texts.emplace_back(argument); break;
      case kPadOption: given.pad = true; break;
      case kDeviceIdOption:
        // Stored as a Roland device ID for now; XgDevice holds it to the narrower XG range once
        // the models are known.
        if (auto id = ParseNumber(argument, sysex::kHighestDeviceId, true)) {
          options.display.deviceId = static_cast<std::uint8_t>(*id);
        } else {
          return ErrorLine("--device-id " + Quoted(argument) +
                           ": a device ID is 0 to 31, in decimal or as 0x00 to 0x1F");
        }
        given.deviceId = true;
        given.deviceIdTyped = argument;
        break;
      case kModelOption:
        if (auto models = sysex::ModelsNamed(argument)) {
          given.models = *models;
        } else if (argument.find(',') != std::string_view::npos) {
          return ErrorLine("--model " + Quoted(argument) +
                           ": give the models apart by commas, each once: mt32, sc55 and xg");
        } else {
          return ErrorLine("--model " + Quoted(argument) + ": the models are mt32, sc55 and xg");
        }
        break;
      case kResetOption:
        if (auto kind = sysex::ResetKindNamed(argument)) {
          given.controls.emplace_back(*kind);
        } else {
          return ErrorLine("--reset " + Quoted(argument) + ": the resets are " + sysex::ResetKindNames());
        }
        break;
      case kSynthCommandOption:
        if (sysex::SynthCommandParse command = sysex::ParseSynthCommand(argument); command.command) {
          given.controls.emplace_back(*command.command);
        } else {
          return ErrorLine("--synth-command " + command.error);
        }
        break;
      case kPictureOption:
        if (!TakeName(argument, options.picture, given.picture)) {
          return ErrorLine("--picture needs the name of a picture file");
        }
        break;
      case kUnitOption:
        // The unit number is one above the device ID: 17 is stored as 16, 32 as 31. Since
        // --device-id writes the same field, ChooseMode refuses the two together where both could
        // count.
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
        // One spelling for standard output, so that the later checks need to look for "-" alone.
        if (options.output == "/dev/stdout") options.output = "-";
        break;
      case 'f': given.force = true; break;
      case kIntoOption:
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
      case kMonitorOption:
      case kFromOption:
      case kUnitGenerationOption:
      case kLogOption:
      case kCaptureOption:
      case kSpeedOption:
      case kThruOption:
        if (UsageError problem = ReadMonitorOption(value, argument, given, options.monitor)) return problem;
        break;
      case 'x': given.hex = true; break;
      case kShowOption: given.show = true; break;
      case kSendOption: given.send = true; break;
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
        // `optopt` holds an unknown letter, 0 for an unknown long name, or the value of a long
        // option that was given an argument it does not take. That value is a known letter or at
        // least kPadOption, so the whole typed word is named instead. The + 1 steps over the ':'
        // in front, which makes getopt_long answer ':' for a missing argument.
        if (optopt != 0 && optopt < kPadOption && std::strchr(shortOptions.c_str() + 1, optopt) == nullptr) {
          return UnknownOption("-" + std::string(1, static_cast<char>(optopt)));
        }
        return UnknownOption(typed);
    }
  }
  return std::nullopt;
}

// The options given whose rows lack `run`, in the order given.
std::vector<const OptionRow*> GivenWithout(const Given& given, unsigned run) {
  std::vector<const OptionRow*> rows;
  for (int value : given.order) {
    const OptionRow& row = RowOf(value);
    // `run` is one of the kWith... bits. Since `order` also holds the option that chose the run,
    // that option's own row needs the bit, or the run would refuse itself.
    if ((row.runs & run) == 0) rows.push_back(&row);
  }
  return rows;
}

// The device byte of XG's messages: 10h plus the device number of
// --device-id (0 without it, as the factory sets it).
[[nodiscard]] UsageError XgDevice(const Given& given, std::uint8_t deviceId, std::uint8_t& device) {
  // `deviceId` may have come from --unit, which numbers Roland units, so it is used for XG only
  // when --device-id was typed.
  if (!given.deviceId) {
    device = sysex::kFactoryDeviceId;
  } else if (deviceId > sysex::kHighestXgDeviceNumber) {
    return ErrorLine("--device-id " + Quoted(given.deviceIdTyped) +
                     ": an XG device number is 0 to 15, in decimal or as 0x0 to 0xF");
  } else {
    // The number is 0 to 15 here, so the OR just fills the low four bits: 3 gives 13h.
    device = static_cast<std::uint8_t>(sysex::kXgParameterChange | deviceId);
  }
  return std::nullopt;
}

bool HasPicture(const std::vector<sysex::Model>& models) {
  return std::any_of(models.begin(), models.end(), [](sysex::Model m) { return sysex::PictureRow(m) != nullptr; });
}

// The settings of each model, and the bytes of the resets and commands. XG
// takes a device number of 0 to 15 where the Roland units take a device ID.
[[nodiscard]] UsageError ApplyModels(const Given& given, Options& options) {
  std::vector<sysex::Model> models = given.models;
  // The picture is the SC-55's unless a model says otherwise.
  if (models.empty()) models.push_back(given.picture ? sysex::Model::kSc55 : sysex::Model::kMt32);
  // Copied before the loop below overwrites options.display. It is the device ID for the models
  // and resets that are not XG.
  const std::uint8_t rolandId = options.display.deviceId;
  const bool xg = std::find(models.begin(), models.end(), sysex::Model::kXg) != models.end();
  // An XG reset needs the XG device byte even when no model is xg, as with --reset alone.
  const bool xgReset = std::any_of(given.controls.begin(), given.controls.end(), [](const auto& control) {
    const auto* kind = std::get_if<sysex::ResetKind>(&control);
    return kind != nullptr && *kind == sysex::ResetKind::kXg;
  });
  std::uint8_t xgDevice = sysex::kFactoryDeviceId;
  if (xg || xgReset) {
    if (UsageError problem = XgDevice(given, rolandId, xgDevice)) return problem;
  }
  // Asked of the models only: with --unit and just an XG reset, the reset goes to the factory
  // device, and the unit number serves the MT-32 or SC-55.
  if (given.unit && xg) {
    return ErrorLine("--unit names an MT-32 or SC-55 by the number it shows; for --model xg give --device-id");
  }
  for (std::size_t i = 0; i < models.size(); ++i) {
    const sysex::DisplaySettings settings{
        .deviceId = models[i] == sysex::Model::kXg ? xgDevice : rolandId, .pad = given.pad, .model = models[i]};
    if (i == 0) {
      options.display = settings;
    } else {
      options.moreDisplays.push_back(settings);
    }
  }
  // One model with a picture is enough: with mt32,sc55 the picture is made for the second, and
  // PictureMessagesOf passes over a model that gives no message.
  if (given.picture && !HasPicture(models)) {
    return ErrorLine("--picture makes the dot picture of sc55 and xg; add --model sc55 or --model xg");
  }
  for (const auto& control : given.controls) {
    if (const auto* kind = std::get_if<sysex::ResetKind>(&control)) {
      options.controls.push_back(sysex::ResetMessage(*kind, *kind == sysex::ResetKind::kXg ? xgDevice : rolandId));
    } else {
      options.controls.push_back(sysex::SynthCommandMessage(std::get<sysex::SynthCommand>(control)));
    }
  }
  return std::nullopt;
}

// The text of message `which` for every model: empty SC-55 and XG texts have
// no data unless padded.
[[nodiscard]] UsageError TextProblem(std::string_view text, std::string_view which, const Options& options) {
  const std::vector<sysex::DisplaySettings> displays = Displays(options);
  // One text goes to every model, so the narrowest display sets its limit. displays[0] exists,
  // since Displays begins with options.display.
  std::size_t width = sysex::TextWidth(displays[0].model);
  for (const sysex::DisplaySettings& settings : displays) width = std::min(width, sysex::TextWidth(settings.model));
  // Width and characters come first, so TextRefusal is asked about printable ASCII text that fits.
  if (UsageError problem = MessageProblem(text, which, width)) return problem;
  for (const sysex::DisplaySettings& settings : displays) {
    if (auto refusal = sysex::TextRefusal(text, settings)) return ErrorLine(std::string(which) + ": " + *refusal);
  }
  return std::nullopt;
}

const char kInputOnce[] = "standard input (-) can be read once; give - once";

// Runs after ApplyModels, because TextProblem needs the final displays. An error counts the -m
// options from 1, with a "-" among them counted too, so its number matches the command line.
[[nodiscard]] UsageError CheckMessages(const Given& given, Options& options) {
  for (std::size_t i = 0; i < given.texts.size(); ++i) {
    std::string text = given.texts[i];
    // Compared before the blanks are cut off: "- " is a message showing a dash, not standard
    // input.
    if (text == "-") {
      if (options.inputMessagesAt) return ErrorLine(kInputOnce);
      // The number of texts before it: with -m A -m - -m B it is 1, and the lines read later go
      // between A and B.
      options.inputMessagesAt = options.messages.size();
      continue;
    }
    // Cuts the blanks at the end. In a text of blanks alone nothing is found, and npos + 1 is 0,
    // so all of it goes and an empty message is left.
    text.erase(text.find_last_not_of(' ') + 1);
    if (UsageError problem = TextProblem(text, "message " + std::to_string(i + 1), options)) return problem;
    options.messages.push_back(text);
  }
  if (given.into && !given.output) return ErrorLine("--into needs -o FILE for the song with the messages in it");
  if (given.into && options.output != "-" && !sysex::IsMidiFileName(options.output)) {
    return ErrorLine(
        "--into writes a MIDI file: give -o a name that ends in .mid or .midi (or - for standard "
        "output)");
  }
  if (given.force && !given.output) return ErrorLine("-f replaces the file of -o, and there is no -o");
  if (given.hex && options.output == "-") {
    return ErrorLine("-x and -o - both write to standard output; give one of them");
  }
  return std::nullopt;
}

bool ReadsInputTwice(const std::vector<std::string>& files) { return std::count(files.begin(), files.end(), "-") > 1; }

// --send FILE... -p PORT, with -i and -f.
[[nodiscard]] UsageError ChooseSend(const Given& given, const std::vector<std::string>& operands, Options& options) {
  // ChooseMode tries --send before --show, so the pair is refused here and ChooseShow does not
  // meet it.
  if (given.show) return ErrorLine("--show and --send do not go together; give them apart");
  if (!GivenWithout(given, kWithSend).empty()) {
    return ErrorLine("--send sends files as they are and takes only -p, -i and -f");
  }
  if (operands.empty()) return ErrorLine("--send needs the names of the files to send");
  if (!given.port) return ErrorLine("--send needs -p PORT, the port to send to; glowpad --list-ports shows them");
  if (ReadsInputTwice(operands)) return ErrorLine(kInputOnce);
  options.mode = RunMode::kSend;
  options.files = operands;
  return std::nullopt;
}

[[nodiscard]] UsageError ChooseShow(const Given& given, const std::vector<std::string>& operands, Options& options) {
  // The first option that does not fit is named with the reason from its row, so a row without
  // kWithShow needs its `notWithShow` text.
  if (const std::vector<const OptionRow*> others = GivenWithout(given, kWithShow); !others.empty()) {
    return ErrorLine(OptionName(*others[0]) + " does not go with --show: " + std::string(others[0]->notWithShow));
  }
  if (operands.empty()) return ErrorLine("--show needs the names of the files to read");
  if (ReadsInputTwice(operands)) return ErrorLine(kInputOnce);
  options.mode = RunMode::kShow;
  options.files = operands;
  return std::nullopt;
}

// Without -m: the options that only work on messages. --into is named first,
// since the -o given with it is there for it.
[[nodiscard]] UsageError CheckWithoutMessages(const Given& given) {
  const std::vector<const OptionRow*> others = GivenWithout(given, kWithScreen);
  if (others.empty()) return std::nullopt;
  // The rows are compared by address, as all these pointers come from OptionRowOf. With -o OUT.MID
  // --into SONG.MID the error names --into, though -o came first.
  const auto into = std::find(others.begin(), others.end(), OptionRowOf(kIntoOption));
  const OptionRow& named = into != others.end() ? **into : *others[0];
  return ErrorLine(OptionName(named) + " works on messages; give one with -m TEXT");
}

// --monitor with its options, -i (with --thru) and -f.
[[nodiscard]] UsageError ChooseMonitor(const Given& given, const std::vector<std::string>& operands, Options& options) {
  if (const std::vector<const OptionRow*> others = GivenWithout(given, kWithMonitor); !others.empty()) {
    return ErrorLine(OptionName(*others[0]) +
                     " does not go with --monitor, which takes --from, --unit-generation, "
                     "--log, --capture, --speed, --thru, -i and -f");
  }
  if (!operands.empty()) return ErrorLine("unexpected argument " + Quoted(operands[0]) + "; give a source with --from");
  const MonitorOptions& monitor = options.monitor;
  const bool song = std::any_of(monitor.from.begin(), monitor.from.end(),
                                [](const std::string& from) { return sysex::IsMidiFileName(from); });
  // A song among several sources is refused whatever its place, so past this line a song can only
  // be from[0].
  if (song && monitor.from.size() > 1) return ErrorLine("--from SONG.MID is watched alone, without other sources");
  if (given.force && monitor.capture.empty()) return ErrorLine("-f replaces the file of --capture, and there is none");
  if (given.interval && monitor.thru.empty())
    return ErrorLine("-i spaces the messages --thru forwards, and there is no --thru");
  // A speed of 1 changes nothing and passes without a song.
  if (monitor.speed != 1 && (monitor.from.empty() || !sysex::IsMidiFileName(monitor.from[0]))) {
    return ErrorLine("--speed plays a song faster; give --from SONG.MID");
  }
  options.mode = RunMode::kMonitor;
  options.monitor.force = given.force;
  options.monitor.intervalMs = options.intervalMs;
  return std::nullopt;
}

// Which run the options ask for, and what does not go together.
[[nodiscard]] UsageError ChooseMode(const Given& given, const std::vector<std::string>& operands, Options& options) {
  // Help and version win over clashes between options, but ReadOptions has run to its end by then:
  // a wrong option before or after --help still gives its error.
  if (given.help || given.version) {
    options.mode = given.help ? RunMode::kHelp : RunMode::kVersion;
    return std::nullopt;
  }
  // From here the runs are tried one after the other, and the first that was asked for decides.
  // The monitor comes before the check of its options, which without --monitor are an error.
  if (given.monitor) return ChooseMonitor(given, operands, options);
  if (!given.monitorOptions.empty()) {
    return ErrorLine(OptionName(RowOf(given.monitorOptions[0])) + " works with --monitor; add --monitor");
  }
  if (given.send) return ChooseSend(given, operands, options);
  if (given.show) return ChooseShow(given, operands, options);
  if (!operands.empty()) {
    return ErrorLine("unexpected argument " + Quoted(operands[0]) +
                     "; give a message with -m TEXT, or read files with --show FILE...");
  }
  if (given.listPorts) {
    if (!GivenWithout(given, kWithListPorts).empty()) return ErrorLine("--list-ports takes no other options");
    options.mode = RunMode::kListPorts;
    return std::nullopt;
  }
  if (given.unit && given.deviceId) return ErrorLine("--unit and --device-id both choose the unit; give one of them");
  // Comes before CheckMessages, which needs the displays, and runs for the full screen too: the
  // check for several models below reads the moreDisplays it fills.
  if (UsageError problem = ApplyModels(given, options)) return problem;
  if (!given.texts.empty() || given.picture || !given.controls.empty()) {
    options.mode = RunMode::kMessages;
    return CheckMessages(given, options);
  }
  if (!options.moreDisplays.empty()) {
    return ErrorLine("--model with several models is for -m and --picture; the full screen takes one of them");
  }
  // What is left is the full screen: `mode` keeps the value it had from the start.
  return CheckWithoutMessages(given);
}

}  // namespace

// `arguments` comes without the program's name; "glowpad" takes its place as argv[0], which
// getopt_long skips. After an error the options may be half filled, so `error` is to be looked at
// first.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  // getopt_long reorders the pointers (not the strings): give it copies.
  std::vector<std::string> strings;
  strings.reserve(arguments.size() + 1);
  strings.push_back("glowpad");
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Taken once `strings` has its final size: growing it could move the strings and leave these
  // pointers dangling.
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  CommandLine result;
  Given given;
  result.error = ReadOptions(argv, given, result.options);
  if (result.error) return result;
  result.options.force = given.force;
  result.options.hex = given.hex;
  // The scan has moved the operands behind the options, so they run from `optind` to the null
  // pointer at the end, which is left out.
  const std::vector<std::string> operands(argv.begin() + optind, argv.end() - 1);
  result.error = ChooseMode(given, operands, result.options);
  return result;
}

// Counts characters, not bytes, with DecodeUtf8 finding where each ends, so that an error gives
// the place the user sees: the b of "aéb" is the third character but the fourth byte. The first
// problem ends the search.
UsageError MessageProblem(std::string_view text, std::string_view which, std::size_t width) {
  const std::string where = std::string(which) + ", character ";
  std::size_t character = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = DecodeUtf8(text.substr(i)).length;
    // Asked before the character itself is judged: past `width` the length is the error, whatever
    // stands there. With a width of 20 it is met at character 21.
    if (++character > width) {
      return ErrorLine(where + std::to_string(character) + ": the display has " + std::to_string(width) +
                       " characters; shorten the message");
    }
    if (std::string problem = CharacterProblem(text, i, length); !problem.empty()) {
      return ErrorLine(where + std::to_string(character) + " " + problem +
                       "; use the characters from space to ~ (codes 32 to 126)");
    }
    // At least 1, even for a byte that is no UTF-8, so the loop moves on.
    i += length;
  }
  return std::nullopt;
}

// Needs the displays that ApplyModels set, so it comes after ParseCommandLine. The lines are
// gathered apart first: when one is wrong, `options` is left as it was.
UsageError TakeInputMessages(Options& options, std::string_view input) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, number = 1; start < input.size(); ++number) {
    // The last line may lack its line end: find then gives npos, and the minimum turns it into the
    // end of the input. A line end there adds no empty line, since `start` has reached the size;
    // an empty line in between is an empty message.
    const std::size_t end = std::min(input.find('\n', start), input.size());
    std::string text(input.substr(start, end - start));
    if (text.ends_with('\r')) text.pop_back();  // a line ended as on DOS
    // Done after the carriage return is gone, which would hide the blanks before it.
    text.erase(text.find_last_not_of(' ') + 1);
    if (UsageError problem = TextProblem(text, "standard input, line " + std::to_string(number), options)) {
      return problem;
    }
    lines.push_back(std::move(text));
    start = end + 1;
  }
  // Without a noted place the lines go to the end, and a place past the end is brought back to it.
  // With place 1 in the messages A B, the lines X and Y give A X Y B.
  const std::size_t at = std::min(options.inputMessagesAt.value_or(options.messages.size()), options.messages.size());
  options.messages.insert(options.messages.begin() + static_cast<std::ptrdiff_t>(at), lines.begin(), lines.end());
  options.inputMessagesAt.reset();
  return std::nullopt;
}

// Lines of standard input are looked at only once TakeInputMessages has put them among the
// messages.
std::vector<std::string> Warnings(const Options& options) {
  std::vector<std::string> warnings;
  if (options.mode != RunMode::kMessages && options.mode != RunMode::kSend) return warnings;
  const std::vector<sysex::DisplaySettings> displays = Displays(options);
  if (ZeroChecksumAmong(options.messages, displays)) {
    warnings.push_back(ErrorLine("warning: " + std::string(sysex::kZeroChecksumWarning)));
  }
  // What is known of the MT-32 and its kin only.
  const auto mt32 = std::find_if(displays.begin(), displays.end(),
                                 [](const sysex::DisplaySettings& d) { return d.model == sysex::Model::kMt32; });
  if (mt32 == displays.end()) return warnings;
  if (std::string signs = DisplayedSignsWarning(options.messages); !signs.empty()) warnings.push_back(signs);
  if (options.intervalMs < kDefaultIntervalMs) {
    warnings.push_back(ErrorLine("warning: first-generation units may lose messages closer than 40 ms"));
  }
  // A message typed as blanks alone counts too, because CheckMessages and TakeInputMessages have
  // cut it down to nothing.
  const bool empty = std::find(options.messages.begin(), options.messages.end(), "") != options.messages.end();
  if (empty && !mt32->pad) {
    warnings.push_back(
        ErrorLine("warning: units with control ROM 2.x ignore an empty message; --pad clears the display"));
  }
  return warnings;
}

// The two paragraphs after the usage line are those of the manual page's
// DESCRIPTION, word for word; the install test checks that they stay so.
std::string HelpText() {
  // The list of options comes from the option table and the closing words from TheHostWords, so a
  // change to either is made there.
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
         "Options:\n" +
         OptionHelpBlock() +
         "\n"
         "With -m and none of -o, -p and -x, the messages go to standard output: in\n"
         "hexadecimal to a terminal, as bytes to a pipe or a file. --show - and\n"
         "--send - read standard input.\n"
         "\n"
         "Exit status: 0 when all went well, 1 when something failed (for --show and\n"
         "--send: a message that is not valid, or a file that cannot be read), 2 for\n"
         "a wrong command line or a --picture FILE that is no 16 x 16 picture.\n"
         "\n"
         "Without -m, --picture, --reset, --synth-command, --show, --send or -l\n"
         "Glowpad runs full screen and " +
         std::string(TheHostWords().fullScreen);
}

std::vector<sysex::DisplaySettings> Displays(const Options& options) {
  // The first model named, then the others in their order; the result is never empty, which
  // TextProblem relies on.
  std::vector<sysex::DisplaySettings> displays{options.display};
  displays.insert(displays.end(), options.moreDisplays.begin(), options.moreDisplays.end());
  return displays;
}

std::string VersionText() { return std::string("glowpad ") + GLOWPAD_VERSION + "\n"; }

// The result of Write needs no look here: CheckedOutput keeps the failure, and Finish reports it
// and returns 1.
int PrintChecked(std::FILE* out, std::string_view text, std::FILE* errors) {
  CheckedOutput output(out);
  output.Write(text);
  return output.Finish(errors);
}

}  // namespace glowpad::cli
