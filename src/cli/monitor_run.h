// SPDX-License-Identifier: MIT
// glowpad --monitor: listens, draws what the units show, logs every SysEx
// message (one tab-separated line each) and captures them to a file.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "monitor/event_joiner.h"
#include "monitor/mt32_display.h"

namespace glowpad::cli {

struct MonitorOptions {
  bool on = false;                // --monitor
  std::vector<std::string> from;  // --from PORT or SONG.MID, as given
  monitor::UnitGeneration generation = monitor::UnitGeneration::kSecond;  // --unit-generation
  bool log = false;               // --log
  std::string capture;            // --capture FILE; empty: none
  bool force = false;             // -f: replace the capture file
  unsigned speed = 1;             // --speed N, for a song

  bool operator==(const MonitorOptions&) const = default;
};

inline constexpr unsigned kFastestSpeed = 1000;

// The full screen, which the program gives: shows the song's events from
// `source` as they come, hands each to `received`, returns the exit status.
using MonitorScreen = std::function<int(const std::string& source, const std::vector<monitor::MidiEvent>& events,
                                        const std::function<void(const monitor::MidiEvent&)>& received)>;

// The run; returns the exit status (0 after SIGINT or SIGTERM too). With a
// terminal on `out` and no --log it runs `screen`, when there is one.
int RunMonitor(const MonitorOptions& options, std::FILE* out, std::FILE* errors, const MonitorScreen& screen = {});

}  // namespace glowpad::cli
