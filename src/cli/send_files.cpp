// SPDX-License-Identifier: MIT
#include "cli/send_files.h"

#include <unistd.h>

#include <memory>
#include <optional>

#include "cli/batch_mode.h"
#include "cli/host_process.h"
#include "cli/port_opening.h"
#include "sysex/file_messages.h"
#include "sysex/show_report.h"
#include "system/printable_name.h"

namespace glowpad::cli {

namespace {

using namespace std::chrono_literals;

// Sends the System Exclusive messages of the given files to one MIDI port in two phases. The first
// reads and checks each file and gathers the messages in one list, so a bad last file still stops
// the run with the port untouched. The second opens the port and hands the list to SendMessages,
// whose callback feeds the count to SendProgress for a terminal. Failures end in one line on the
// error stream and exit status 1.
constexpr auto kQuietStart = 1s;       // a run shorter than this shows no progress
constexpr auto kProgressStep = 100ms;  // the least time between two updates

// One line on `errors`; the names in it cannot drive the terminal.
int Fail(std::FILE* errors, const std::string& what) {
  WriteText(errors, "glowpad: " + host::PrintableName(what) + "\n");
  return 1;
}

}  // namespace

// A refusal returns before anything is appended, so `messages` then still holds just what earlier
// files added. With `force` the validity check is skipped, but an unreadable or empty file is
// refused all the same.
std::string TakeMessagesToSend(const std::string& name, std::span<const std::uint8_t> bytes, bool force,
                               std::vector<sysex::Bytes>& messages) {
  // Hex text is sent as the bytes it spells; its fault names line and column.
  sysex::FileMessages file = sysex::ReadFileMessages(bytes);
  if (!file.error.empty() && file.hexText) return name + ": " + file.error + "; nothing sent";
  if (!file.error.empty()) return name + " cannot be read as a MIDI file: " + file.error + "; nothing sent";
  if (file.messages.empty()) return name + " holds no System Exclusive message; nothing sent";
  if (!force) {
    for (std::size_t i = 0; i < file.messages.size(); ++i) {
      const std::string reason = sysex::InvalidReason(file.messages[i], file.midi);
      if (reason.empty()) continue;
      return name + ", message " + std::to_string(i + 1) + ": " + reason +
             "; nothing sent (--force sends the messages as they are)";
    }
  }
  for (sysex::ParsedMessage& message : file.messages) messages.push_back(std::move(message.whole));
  return "";
}

std::string SendProgress::Line(std::size_t sent) const {
  return "\rsent " + std::to_string(sent) + " of " + std::to_string(count_);
}

std::string SendProgress::Update(std::size_t sent, Clock::time_point now) {
  if (now - start_ < kQuietStart) return "";
  // The final count is exempt from the step limit: of 800 messages, 799 shown 20 ms ago holds
  // nothing back, and 800 is still written.
  if (shownAt_ && now - *shownAt_ < kProgressStep && sent < count_) return "";
  shownAt_ = now;
  return Line(sent);
}

// A run that never showed a line needs no closing one; otherwise the newline frees the terminal
// line for what follows.
std::string SendProgress::End(std::size_t sent) const { return shownAt_ ? Line(sent) + "\n" : ""; }

int RunSend(const Options& options, std::FILE* errors) {
  // Every file read and checked before the port is opened.
  std::vector<sysex::Bytes> messages;
  for (const std::string& path : options.files) {
    std::string error;
    const std::optional<sysex::Bytes> bytes = ReadWholeInput(path, kLargestInput, error);
    if (!bytes) return Fail(errors, error + "; nothing sent");
    if (std::string refusal = TakeMessagesToSend(InputName(path), *bytes, options.force, messages); !refusal.empty())
      return Fail(errors, refusal);
  }

  const std::chrono::milliseconds interval(options.intervalMs);
  std::unique_ptr<midi::MidiOutput> port = OpenPortOrSayWhy(options.port, {.spacing = interval}, errors);
  if (!port) return 1;

  const SendClock clock = RealSendClock();
  const bool toTerminal = isatty(fileno(errors)) != 0;
  SendProgress progress(messages.size(), clock.now());
  std::size_t sent = 0;
  // The count is kept even without a terminal; only the drawing is skipped.
  const auto show = [&](std::size_t n) {
    sent = n;
    if (!toTerminal) return;
    const std::string text = progress.Update(n, clock.now());
    WriteText(errors, text);
    std::fflush(errors);
  };
  const std::string stopped = SendMessages(*port, messages, interval, clock, show);
  // Stopped early, the progress ends at what reached the port.
  if (!stopped.empty()) sent = static_cast<std::size_t>(port->Delivered());
  // Written before the failure message, so that the message starts on a line of its own.
  if (toTerminal) WriteText(errors, progress.End(sent));
  if (!stopped.empty()) return Fail(errors, stopped);
  return 0;
}

}  // namespace glowpad::cli
