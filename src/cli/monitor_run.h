// SPDX-License-Identifier: MIT
// glowpad --monitor: listens, draws what the units show, logs every SysEx
// message (one tab-separated line each) and captures them to a file.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "midi/midi_input.h"
#include "monitor/event_joiner.h"
#include "monitor/mt32_display.h"

namespace glowpad::cli {

struct MonitorOptions {
  bool on = false;                                                        // --monitor
  std::vector<std::string> from;                                          // --from PORT or SONG.MID, as given
  monitor::UnitGeneration generation = monitor::UnitGeneration::kSecond;  // --unit-generation
  bool log = false;                                                       // --log
  std::string capture;                                                    // --capture FILE; empty: none
  bool force = false;                                                     // -f: replace the capture file
  unsigned speed = 1;                                                     // --speed N, for a song
  std::string thru;                                                       // --thru PORT; empty: none
  unsigned intervalMs = 40;                                               // -i: between SysEx messages on the thru port

  bool operator==(const MonitorOptions&) const = default;
};

inline constexpr unsigned kFastestSpeed = 1000;

// What the full screen shows: a song's events, or what arrives at a port.
struct MonitorScreenRun {
  std::string source;                                       // the song, or what --from named
  const std::vector<monitor::MidiEvent>* song = nullptr;    // a song's events, or
  midi::MidiInput* input = nullptr;                         // the port
  std::function<void(const monitor::MidiEvent&)> received;  // sees each event
};

// The full screen, which the program gives; returns the exit status.
using MonitorScreen = std::function<int(const MonitorScreenRun& run)>;

// The run; returns the exit status (0 after SIGINT or SIGTERM too). With a
// terminal on `out` and no --log it runs `screen`, when there is one.
int RunMonitor(const MonitorOptions& options, std::FILE* out, std::FILE* errors, const MonitorScreen& screen = {});

}  // namespace glowpad::cli
