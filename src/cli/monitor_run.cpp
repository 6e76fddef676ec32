// SPDX-License-Identifier: MIT
#include "cli/monitor_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "cli/file_reading.h"
#include "cli/monitor_capture.h"
#include "cli/save_signals.h"
#include "monitor/monitor_stream.h"
#include "monitor/song_events.h"
#include "sysex/midi_file.h"

namespace glowpad::cli {
namespace {

// A song is read whole; a larger one is no song to watch.
constexpr std::size_t kLargestSong = 64 * 1024 * 1024;
// How often a wait looks for a terminating signal.
constexpr std::chrono::milliseconds kSignalLook{50};

using Clock = std::chrono::steady_clock;

void PrintLine(std::FILE* out, const std::string& line) {
  std::fputs(line.c_str(), out);
  std::fputc('\n', out);
  std::fflush(out);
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
  CaptureFile capture;
  if (!options.capture.empty()) {
    if (std::string problem = capture.Open(options.capture, options.force); !problem.empty()) {
      std::fprintf(errors, "%s\n", problem.c_str());
      return 1;
    }
  }
  int status = 0;
  auto capturing = [&](const monitor::MidiEvent& event) {
    if (event.kind != monitor::EventKind::kSysex) return;
    if (std::string problem = capture.Write(event.at, event.bytes); !problem.empty()) {
      std::fprintf(errors, "%s\n", problem.c_str());
      status = 1;
    }
  };
  if (screen && !options.log && isatty(fileno(out)) == 1) {
    const int screenStatus = screen(path, song.events, capturing);
    if (std::string problem = capture.Close(); !problem.empty()) {
      std::fprintf(errors, "%s\n", problem.c_str());
      status = 1;
    }
    return screenStatus != 0 ? screenStatus : status;
  }
  const SaveSignals signals;
  PrintLine(out, "# listening to " + path + " (a song, at " + std::to_string(options.speed) + "x); MT-32 rules of the " +
                     std::string(monitor::GenerationName(options.generation)));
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

}  // namespace

int RunMonitor(const MonitorOptions& options, std::FILE* out, std::FILE* errors, const MonitorScreen& screen) {
  if (options.from.empty()) {
    std::fprintf(errors, "glowpad: no MIDI input to listen on; give --from SONG.MID\n");
    return 1;
  }
  const std::string& source = options.from.front();
  if (!sysex::IsMidiFileName(source)) {
    std::fprintf(errors, "glowpad: --from %s: this build listens to songs (.mid) only, not to ports\n",
                 source.c_str());
    return 1;
  }
  return PlaySong(options, source, out, errors, screen);
}

}  // namespace glowpad::cli
