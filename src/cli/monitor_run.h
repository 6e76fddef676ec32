// SPDX-License-Identifier: MIT
// glowpad --monitor: listens, draws what the units show, logs every SysEx
// message (one tab-separated line each) and captures them to a file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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

// The run; returns the exit status (0 after SIGINT or SIGTERM too).
int RunMonitor(const MonitorOptions& options, std::FILE* out, std::FILE* errors);

}  // namespace glowpad::cli
