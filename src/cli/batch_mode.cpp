// SPDX-License-Identifier: MIT
#include "cli/batch_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <variant>

#include "cli/checked_output.h"
#include "cli/file_reading.h"
#include "cli/port_opening.h"
#include "cli/host_process.h"
#include "cli/save_signals.h"
#include "store/host_file.h"
#include "midi/midi_ports.h"
#include "sysex/dot_picture.h"
#include "sysex/midi_file.h"
#include "sysex/midi_file_writer.h"
#include "sysex/show_report.h"
#include "sysex/song_insertion.h"
#include "system/printable_name.h"

namespace glowpad::cli {

namespace {

using Clock = std::chrono::steady_clock;

// How long a port may keep a message waiting (its buffer full) before the
// run gives up on it.
constexpr auto kSendPatience = std::chrono::seconds(2);

// One line on `errors`; the names in it cannot drive the terminal.
int Fail(std::FILE* errors, const std::string& what) {
  WriteText(errors, "glowpad: " + host::PrintableName(what) + "\n");
  return 1;
}

std::string SystemError(int error) { return store::HostErrorText(error); }

// --- --show ---

// What showing one file came to.
struct Shown {
  bool valid = false;    // every message in it valid, the file read whole
  bool written = false;  // some of its report went to the output
};

// Writes the report on one file, `separator` first once there is text. A file
// the system cannot open or read on, or one that cannot be read as what it
// is, is an error on `errors` after what was read of it.
Shown ShowFile(const std::string& path, std::string_view separator, CheckedOutput& output, std::FILE* errors) {
  const std::string name = InputName(path);
  sysex::ShowReport report(name);
  Shown shown;
  sysex::ReportText text;  // the report's text not yet written
  auto write = [&] {
    if (text.empty()) return !output.Failed();
    if (!shown.written) output.Write(separator);
    shown.written = true;
    const bool written = output.Write(text.view());
    text.clear();
    return written;
  };
  // A reader that went away wants no more, and a report may have all it needs
  // (or met a fault of hex text): either stops the reading.
  const int error = ReadInPieces(path, [&](std::span<const std::uint8_t> piece) {
    report.Feed(piece, text);
    return write() && report.WantsMore();
  });
  if (error != 0) {
    report.Interrupted(text);
    write();
    output.Flush();
    Fail(errors, "cannot read " + name + ": " + SystemError(error));
    return shown;
  }
  if (output.Failed()) return shown;
  report.Finish(text);
  write();
  if (!report.fault().empty()) {
    output.Flush();
    Fail(errors, name + ": " + report.fault());
  }
  // The verdict on standard output may go unseen (a pipe, a file): the
  // failing status gets its line on standard error too.
  if (report.invalidMessages() > 0) {
    output.Flush();
    Fail(errors, name + ": " + std::to_string(report.invalidMessages()) + " of " + std::to_string(report.messages()) +
                     (report.messages() == 1 ? " message" : " messages") + " invalid");
  }
  shown.valid = report.valid();
  return shown;
}

// --- -m ---

// The whole song of --into, or why it cannot be had.
std::optional<sysex::Bytes> ReadSong(const std::string& path, std::string& error) {
  WholeFile song = ReadWholeFile(path, kLargestSong);
  if (song.error != 0) error = "cannot read " + path + ": " + SystemError(song.error);
  if (song.tooLarge) error = path + " is larger than 64 MiB, too large for a MIDI song";
  return std::move(song.bytes);
}

// A picture file is a few hundred bytes; one past this is no picture.
constexpr std::size_t kLargestPicture = 1 << 20;

// What went wrong with --picture's file, and the exit status it gives.
struct PictureFailure {
  std::string what;
  int status;
};

// The picture's message for every model that shows one, or why there is
// none: a file that cannot be read (1), or one that is no 16 x 16 picture (2,
// as for a wrong argument).
std::variant<std::vector<sysex::Bytes>, PictureFailure> PictureMessagesOf(
    const std::string& path, const std::vector<sysex::DisplaySettings>& displays) {
  const WholeFile file = ReadWholeFile(path, kLargestPicture);
  if (file.error != 0) return PictureFailure{"cannot read " + path + ": " + SystemError(file.error), 1};
  if (file.tooLarge) {
    return PictureFailure{path + " is larger than 1 MiB, too large for a 16 x 16 picture", kUsageStatus};
  }
  const sysex::PictureReading reading = sysex::ReadDotPicture(*file.bytes);
  if (!reading.picture) {
    const sysex::PictureError& error = reading.error;
    return PictureFailure{
        path + ": line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " + error.what,
        kUsageStatus};
  }
  std::vector<sysex::Bytes> messages;
  for (const sysex::DisplaySettings& settings : displays) {
    if (auto message = sysex::PictureMessageFor(settings.model, *reading.picture, settings.deviceId)) {
      messages.push_back(std::move(*message));
    }
  }
  return messages;
}

sysex::Bytes Joined(const std::vector<sysex::Bytes>& messages) {
  sysex::Bytes bytes;
  for (const sysex::Bytes& message : messages) bytes.insert(bytes.end(), message.begin(), message.end());
  return bytes;
}

// What -o gets: the song with the messages in it, a MIDI file of them, or
// their bytes one after the other.
std::optional<sysex::Bytes> OutputBytes(const Options& options, const std::vector<sysex::Bytes>& messages,
                                        std::string& error, std::size_t& replaced) {
  if (!options.into.empty()) {
    const std::optional<sysex::Bytes> song = ReadSong(options.into, error);
    if (!song) return std::nullopt;
    sysex::SongInsertion insertion = sysex::AddMessagesToSong(*song, messages, options.intervalMs);
    if (!insertion.error.empty()) {
      error = "cannot add the messages to " + options.into + ": " + insertion.error;
      return std::nullopt;
    }
    replaced = insertion.replaced;
    return std::move(insertion.song);
  }
  if (sysex::IsMidiFileName(options.output)) return sysex::SysexSequenceFile(messages, options.intervalMs);
  return Joined(messages);
}

std::string Exists(const std::string& path) { return path + " exists; add -f to replace it"; }

// Why -o FILE may not be written over, or "".
std::string OutputRefusal(const Options& options, store::FileSystem& fs) {
  struct stat st {};
  if (fs.Stat(options.output.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return options.output + " is a directory; give -o the name of a file";
    // A FIFO or a device would not be replaced but sent to (-o - is standard output).
    if (!S_ISREG(st.st_mode)) return options.output + " is not a regular file; give -o the name of a file";
  }
  if (!options.force && store::HostFileExists(fs, options.output)) return Exists(options.output);
  return "";
}

std::string SaveFailure(const std::string& path, const store::SaveError& error) {
  // Without -f, a file that came while the bytes were written stays.
  if (error.error == EEXIST && error.step != store::SaveStep::kOpen) return Exists(path);
  // The rename has happened: the file holds the new bytes.
  if (error.step == store::SaveStep::kDirectoryFlush) {
    return path + " is written, but its directory did not reach the disk: " + SystemError(error.error);
  }
  if (!error.refusedLink.empty()) {
    return "not following " + error.refusedLink +
           ": a link in a shared sticky directory that belongs to neither you nor the directory's owner";
  }
  const std::string failure = "cannot write " + path + ": " + SystemError(error.error);
  switch (error.oldContent) {
    case store::OldContent::kRestored: return failure + "; its old content is back";
    case store::OldContent::kLost: return failure + "; its old content could not be put back";
    case store::OldContent::kUntouched: break;
  }
  return failure;
}

// -o FILE: replaced only with -f. A terminating signal stops the save and
// then ends the run, with no temporary file left.
std::optional<store::SaveError> Save(const Options& options, store::FileSystem& fs, const sysex::Bytes& bytes) {
  SaveSignals signals;
  std::optional<store::SaveError> error = store::ReplaceFile(
      fs, options.output, bytes, {.replace = options.force, .stopRequested = [&] { return signals.Caught(); }});
  signals.EndIfCaught();
  return error;
}

void WriteHex(const std::vector<sysex::Bytes>& messages, CheckedOutput& output) {
  for (const sysex::Bytes& message : messages) output.Write(sysex::HexBytes(message) + "\n");
}

// Hands `message` to the output; while its buffer is full, waits for room.
bool SendWhenThereIsRoom(midi::MidiOutput& output, std::span<const std::uint8_t> message, const SendClock& clock) {
  const auto until = clock.now() + kSendPatience;
  while (!output.Send(message)) {
    if (output.Lost() || clock.now() > until) return false;
    output.WaitUntilSent(std::chrono::milliseconds(10));
    clock.sleepUntil(clock.now() + std::chrono::milliseconds(1));
  }
  return true;
}

// `delivered`: what reached the port, not what was handed to the output (a
// JACK server that stops leaves messages in the program's buffer).
std::string StopReason(const midi::MidiOutput& output, std::uint64_t delivered, std::size_t count) {
  const std::string progress = std::to_string(delivered) + " of " + std::to_string(count) + " delivered to the port";
  if (output.Lost()) return output.Name() + " is gone (" + progress + ")";
  return output.Name() + " does not take the messages (" + progress + ")";
}

}  // namespace

int RunShow(const std::vector<std::string>& files, std::FILE* out, std::FILE* errors) {
  CheckedOutput output(out);
  bool allValid = true;
  bool reported = false;  // reports of files are a blank line apart
  for (std::size_t i = 0; i < files.size() && !output.Failed(); ++i) {
    const Shown shown = ShowFile(files[i], reported ? "\n" : "", output, errors);
    allValid = shown.valid && allValid;
    reported = reported || shown.written;
  }
  const int written = output.Finish(errors);
  return written != 0 || !allValid ? 1 : 0;
}

int RunMessages(const Options& options, store::FileSystem& fs, std::FILE* out, std::FILE* errors) {
  // The resets and commands, then each text for every model, then the
  // picture for every model that has one.
  std::vector<sysex::Bytes> messages = options.controls;
  const std::vector<sysex::DisplaySettings> displays = Displays(options);
  for (const std::string& text : options.messages) {
    for (const sysex::DisplaySettings& settings : displays) messages.push_back(sysex::Message(text, settings).bytes());
  }
  if (!options.picture.empty()) {
    auto picture = PictureMessagesOf(options.picture, displays);
    if (const auto* failure = std::get_if<PictureFailure>(&picture)) {
      Fail(errors, failure->what);
      return failure->status;
    }
    for (sysex::Bytes& message : std::get<std::vector<sysex::Bytes>>(picture)) messages.push_back(std::move(message));
  }

  // Everything that can fail before anything is written.
  const bool toFile = !options.output.empty() && options.output != "-";
  std::optional<sysex::Bytes> outputBytes;
  std::size_t replaced = 0;  // display messages of the song of --into
  if (!options.output.empty()) {
    if (toFile) {
      if (std::string refusal = OutputRefusal(options, fs); !refusal.empty()) return Fail(errors, refusal);
    }
    std::string error;
    outputBytes = OutputBytes(options, messages, error, replaced);
    if (!outputBytes) return Fail(errors, error);
  }
  std::unique_ptr<midi::MidiOutput> port;
  if (!options.port.empty()) {
    port = OpenPortOrSayWhy(options.port, {.spacing = std::chrono::milliseconds(options.intervalMs)}, errors);
    if (!port) return 1;
  }

  CheckedOutput output(out);
  if (toFile) {
    if (std::optional<store::SaveError> error = Save(options, fs, *outputBytes)) {
      return Fail(errors, SaveFailure(options.output, *error));
    }
  } else if (outputBytes) {
    // The song on standard output: written only once it has got there.
    output.Write(*outputBytes);
    output.Flush();
  }
  if (replaced > 0 && !output.Failed()) {
    WriteText(errors, "glowpad: replaced " + std::to_string(replaced) + " display message" +
                          (replaced == 1 ? "" : "s") + " at the start of " + host::PrintableName(options.into) + "\n");
  }
  if (options.hex || (options.output.empty() && !port && isatty(fileno(out)))) {
    WriteHex(messages, output);
  } else if (options.output.empty() && !port) {
    output.Write(Joined(messages));
  }
  int status = output.Finish(errors);
  if (port) {
    const std::string stopped = SendMessages(*port, messages, std::chrono::milliseconds(options.intervalMs));
    if (!stopped.empty()) status = Fail(errors, stopped);
  }
  return status;
}

int RunListPorts(std::FILE* out, std::FILE* errors) {
  std::ostringstream list;
  std::ostringstream problems;
  const int status = midi::ListMidiPorts(list, problems);
  WriteText(errors, host::PrintableLines(problems.str()));
  CheckedOutput output(out);
  output.Write(list.str());
  return output.Finish(errors) != 0 ? 1 : status;
}

std::string InputName(const std::string& path) { return path == "-" ? "standard input" : host::PrintableName(path); }

std::optional<sysex::Bytes> ReadWholeInput(const std::string& path, std::size_t largest, std::string& error) {
  WholeFile file = ReadWholeFile(path, largest);
  if (file.tooLarge) error = InputName(path) + " is larger than " + std::to_string(largest >> 20) + " MiB";
  if (file.error != 0) error = "cannot read " + InputName(path) + ": " + SystemError(file.error);
  return std::move(file.bytes);
}

int ReadInputMessages(Options& options, std::FILE* errors) {
  std::string error;
  const std::optional<sysex::Bytes> input = ReadWholeInput("-", kLargestInput, error);
  if (!input) return Fail(errors, error);
  const UsageError problem =
      TakeInputMessages(options, std::string_view(reinterpret_cast<const char*>(input->data()), input->size()));
  if (!problem) return 0;
  WriteText(errors, host::PrintableName(*problem) + "\n");
  return 1;
}

SendClock RealSendClock() {
  return {[] { return Clock::now(); }, [](Clock::time_point until) { std::this_thread::sleep_until(until); }};
}

std::chrono::microseconds MessageGap(std::chrono::milliseconds interval, std::size_t size) {
  return std::max<std::chrono::microseconds>(interval, midi::WireTime(size));
}

std::string SendMessages(midi::MidiOutput& output, const std::vector<sysex::Bytes>& messages,
                         std::chrono::milliseconds interval, const SendClock& clock,
                         const std::function<void(std::size_t)>& onSent) {
  const std::uint64_t deliveredBefore = output.Delivered();
  const auto stopReason = [&] { return StopReason(output, output.Delivered() - deliveredBefore, messages.size()); };
  std::optional<Clock::time_point> nextAllowed;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (nextAllowed) clock.sleepUntil(*nextAllowed);
    if (!SendWhenThereIsRoom(output, messages[i], clock)) return stopReason();
    nextAllowed = clock.now() + MessageGap(interval, messages[i].size());
    if (onSent) onSent(i + 1);
  }
  // Gone, even for a moment: some of the messages may never have arrived.
  if (!output.WaitUntilSent(kSendPatience) || output.Lost()) return stopReason();
  if (!messages.empty()) clock.sleepUntil(clock.now() + MessageGap(interval, messages.back().size()));
  return "";
}

}  // namespace glowpad::cli
