// SPDX-License-Identifier: MIT
#include "cli/monitor_run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "cli/file_reading.h"
#include "cli/monitor_capture.h"
#include "cli/save_signals.h"
#include "cli/thru_forwarder.h"
#include "midi/midi_input.h"
#include "midi/port_table.h"
#include "cli/port_opening.h"
#include "monitor/monitor_stream.h"
#include "monitor/song_events.h"
#include "sysex/midi_file.h"

namespace glowpad::cli {
namespace {

// A song is read whole; a larger one is no song to watch.
constexpr std::size_t kLargestSong = 64 * 1024 * 1024;
// How often a wait looks for a terminating signal.
constexpr std::chrono::milliseconds kSignalLook{50};
// How long a port's wait lasts when nothing comes (a signal ends it sooner),
// for an input that cannot be interrupted; one that can waits until
// something comes, a signal or a change of the thru port interrupting it.
constexpr std::chrono::milliseconds kIdleLook{1000};
constexpr std::chrono::milliseconds kLongWait{3600 * 1000};

// The input the log loop waits on, which a terminating signal interrupts.
std::atomic<midi::MidiInput*> gListened{nullptr};

void InterruptListened() {
  if (midi::MidiInput* const input = gListened.load()) input->Interrupt();
}

using Clock = std::chrono::steady_clock;

void PrintLine(std::FILE* out, const std::string& line) {
  std::fputs(line.c_str(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

std::string RulesNamed(monitor::UnitGeneration generation) {
  return "MT-32 rules of the " + std::string(monitor::GenerationName(generation));
}

std::string ThruNamed(const std::string& name, const MonitorOptions& options) {
  if (name.empty()) return "";
  return "; forwarding to " + name + ", SysEx " + std::to_string(options.intervalMs) + " ms apart";
}

std::string ThruNamed(const ThruForwarder* thru, const MonitorOptions& options) {
  return ThruNamed(thru ? thru->output().Name() : std::string(), options);
}

// --thru to a JACK port from a JACK input is done in the input's process
// callback; nullptr when it is not asked for or cannot be.
std::optional<midi::InputThru> ThruInTheInput(const MonitorOptions& options) {
  if (options.thru.empty() || !midi::NamesJackPort(options.thru)) return std::nullopt;
  for (const std::string& source : options.from)
    if (!midi::NamesJackPort(source)) return std::nullopt;
  return midi::InputThru{options.thru, std::chrono::milliseconds(options.intervalMs)};
}

// Waits until `until`; false when a terminating signal came first.
bool WaitUntil(Clock::time_point until, const SaveSignals& signals) {
  while (!signals.Caught()) {
    const Clock::time_point now = Clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kSignalLook));
  }
  return false;
}

// --thru: the forwarder to its port; nullptr without --thru. Sets `failed`
// after one line on `errors` when the port cannot be opened.
std::unique_ptr<ThruForwarder> OpenThru(const MonitorOptions& options, std::FILE* errors, bool& failed) {
  failed = false;
  if (options.thru.empty()) return nullptr;
  // The forwarder paces; a destination that comes back is used again.
  const midi::OutputSettings settings{.spacing = {}, .followReturn = true, .jackClientName = "glowpad-thru"};
  std::unique_ptr<midi::MidiOutput> output = OpenPortOrSayWhy(options.thru, settings, errors);
  if (!output) {
    failed = true;
    return nullptr;
  }
  return std::make_unique<ThruForwarder>(std::move(output), std::chrono::milliseconds(options.intervalMs));
}

// Plays the song's events in song time, `speed` times faster, into the log
// and the capture; returns the exit status.
int PlaySong(const MonitorOptions& options, const std::string& path, std::FILE* out, std::FILE* errors,
             const MonitorScreen& screen) {
  const WholeFile file = ReadWholeFile(path, kLargestSong);
  if (!file.bytes) {
    std::fprintf(errors, "glowpad: %s: %s\n", path.c_str(),
                 file.tooLarge ? "too large for a song" : std::strerror(file.error));
    return 1;
  }
  const monitor::SongEvents song = monitor::EventsOfSong(*file.bytes);
  if (!song.error.empty()) {
    std::fprintf(errors, "glowpad: %s: %s\n", path.c_str(), song.error.c_str());
    return 1;
  }
  bool thruFailed = false;
  const std::unique_ptr<ThruForwarder> forwarder = OpenThru(options, errors, thruFailed);
  if (thruFailed) return 1;
  ThruForwarder* const thru = forwarder.get();
  CaptureFile capture;
  if (!options.capture.empty()) {
    if (std::string problem = capture.Open(options.capture, options.force); !problem.empty()) {
      std::fprintf(errors, "%s\n", problem.c_str());
      return 1;
    }
  }
  int status = 0;
  auto capturing = [&](const monitor::MidiEvent& event) {
    if (thru) thru->Forward(event.bytes);
    if (event.kind != monitor::EventKind::kSysex) return;
    if (std::string problem = capture.Write(event.at, event.bytes); !problem.empty()) {
      std::fprintf(errors, "%s\n", problem.c_str());
      status = 1;
    }
  };
  if (screen && !options.log && isatty(fileno(out)) == 1) {
    const int screenStatus = screen({path, &song.events, nullptr, capturing});
    if (std::string problem = capture.Close(); !problem.empty()) {
      std::fprintf(errors, "%s\n", problem.c_str());
      status = 1;
    }
    return screenStatus != 0 ? screenStatus : status;
  }
  const SaveSignals signals;
  PrintLine(out, "# listening to " + path + " (a song, at " + std::to_string(options.speed) + "x); " +
                     RulesNamed(options.generation) + ThruNamed(thru, options));
  monitor::MonitorStream stream(options.generation);
  const Clock::time_point start = Clock::now();
  for (const monitor::MidiEvent& event : song.events) {
    if (!WaitUntil(start + event.at / options.speed, signals)) break;
    if (auto entry = stream.OnEvent(event, path)) PrintLine(out, monitor::LogLine(*entry));
    capturing(event);
  }
  if (std::string problem = capture.Close(); !problem.empty()) {
    std::fprintf(errors, "%s\n", problem.c_str());
    status = 1;
  }
  return status;
}

// The log's lines for what changed in the forwarding an input does itself:
// the destination gone or back, bytes refused.
void ReportThru(const midi::ThruState& now, midi::ThruState& told, std::FILE* out) {
  if (now.lost != told.lost) {
    PrintLine(out, "# " + now.name +
                       (now.lost ? " is gone: what comes waits while there is room" : " is back: forwarding again"));
  }
  if (now.refusedBytes != told.refusedBytes) {
    PrintLine(out, "# " + std::to_string(now.refusedBytes) + " bytes found the thru queue full and were dropped");
  }
  told = now;
}

// Listens on the input port (and the source connected to it) until SIGINT
// or SIGTERM; returns the exit status.
int ListenToPort(const MonitorOptions& options, std::FILE* out, std::FILE* errors, const MonitorScreen& screen) {
  std::string why;
  const std::optional<midi::InputThru> inputThru = ThruInTheInput(options);
  const std::unique_ptr<midi::MidiInput> input =
      midi::OpenMidiInput(options.from, &why, inputThru ? &*inputThru : nullptr);
  if (!input) {
    std::fprintf(errors, "glowpad: %s\n", why.c_str());
    return 1;
  }
  // Opened after the input, whose port the sources may already be connecting to.
  bool thruFailed = false;
  const bool inputForwards = input->Thru().forwarding;
  const std::unique_ptr<ThruForwarder> forwarder = inputForwards ? nullptr : OpenThru(options, errors, thruFailed);
  if (thruFailed) return 1;
  ThruForwarder* const thru = forwarder.get();
  CaptureFile capture;
  if (!options.capture.empty()) {
    if (std::string problem = capture.Open(options.capture, options.force); !problem.empty()) {
      std::fprintf(errors, "%s\n", problem.c_str());
      return 1;
    }
  }
  // The sources by their arguments, for the status row and the log.
  std::string source;
  for (const std::string& from : options.from) source += (source.empty() ? "" : ", ") + from;
  int status = 0;
  if (screen && !options.log && isatty(fileno(out)) == 1) {
    auto capturing = [&](const monitor::MidiEvent& event) {
      if (thru) thru->Forward(event.bytes);
      if (event.kind != monitor::EventKind::kSysex) return;
      if (std::string problem = capture.Write(event.at, event.bytes); !problem.empty()) {
        std::fprintf(errors, "%s\n", problem.c_str());
        status = 1;
      }
    };
    const int screenStatus = screen({source, nullptr, input.get(), capturing});
    if (std::string problem = capture.Close(); !problem.empty()) {
      std::fprintf(errors, "%s\n", problem.c_str());
      status = 1;
    }
    return screenStatus != 0 ? screenStatus : status;
  }
  gListened = input.get();
  struct Unlisten {
    ~Unlisten() { gListened = nullptr; }
  } unlisten;
  const SaveSignals signals(InterruptListened);
  const std::chrono::milliseconds look = input->Interruptible() ? kLongWait : kIdleLook;
  if (thru && input->Interruptible()) thru->OnOutputChange([&input] { input->Interrupt(); });
  const std::string from = source.empty() ? input->where() : source;
  PrintLine(out, "# listening on " + input->where() + (source.empty() ? "" : ", connected to " + source) + "; " +
                     RulesNamed(options.generation) +
                     (inputForwards ? ThruNamed(input->Thru().name, options) : ThruNamed(thru, options)));
  monitor::MonitorStream stream(options.generation);
  monitor::EventJoiner joiner;
  std::vector<midi::InputPiece> pieces;
  std::vector<monitor::MidiEvent> events;
  bool gone = false;
  bool thruLost = false;
  midi::ThruState told = input->Thru();
  std::uint64_t dropped = 0;
  std::uint64_t overruns = 0;
  while (!signals.Caught()) {
    input->Wait(look);
    pieces.clear();
    events.clear();
    input->Take(pieces);
    for (const midi::InputPiece& piece : pieces) joiner.Feed(piece.bytes, piece.at, events);
    for (const monitor::MidiEvent& event : events) {
      if (auto entry = stream.OnEvent(event, from)) PrintLine(out, monitor::LogLine(*entry));
      if (thru) thru->Forward(event.bytes);
      if (event.kind != monitor::EventKind::kSysex) continue;
      if (std::string problem = capture.Write(event.at, event.bytes); !problem.empty()) {
        std::fprintf(errors, "%s\n", problem.c_str());
        status = 1;
      }
    }
    if (input->SourceGone() != gone) {
      gone = !gone;
      PrintLine(out, "# " + from + (gone ? " is gone" : " is back"));
    }
    if (thru && thru->output().Lost() != thruLost) {
      thruLost = !thruLost;
      PrintLine(out, "# " + thru->output().Name() +
                         (thruLost ? " is gone: what comes is not forwarded" : " is back: forwarding again"));
    }
    if (inputForwards) ReportThru(input->Thru(), told, out);
    if (input->Overruns() != overruns) {
      overruns = input->Overruns();
      PrintLine(out, "# the sequencer found no room for events before they were read (" + std::to_string(overruns) +
                         (overruns == 1 ? " time)" : " times)"));
    }
    if (input->Dropped() != dropped) {
      dropped = input->Dropped();
      PrintLine(out, "# " + std::to_string(dropped) + " bytes found no room and were dropped");
    }
  }
  if (std::string problem = capture.Close(); !problem.empty()) {
    std::fprintf(errors, "%s\n", problem.c_str());
    status = 1;
  }
  return status;
}

}  // namespace

int RunMonitor(const MonitorOptions& options, std::FILE* out, std::FILE* errors, const MonitorScreen& screen) {
  if (options.from.size() == 1 && sysex::IsMidiFileName(options.from.front()))
    return PlaySong(options, options.from.front(), out, errors, screen);
  return ListenToPort(options, out, errors, screen);
}

}  // namespace glowpad::cli
