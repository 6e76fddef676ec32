// SPDX-License-Identifier: MIT
// The monitor's full screen (80 x 25, through the console only): a panel per
// display the stream has spoken to, drawn as the unit draws it, the log of
// the last SysEx messages, the channel messages counted per channel, and a
// status row saying what is listened to. Esc then Y quits.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "monitor/monitor_stream.h"

namespace glowpad::screen {

// Rows of the log.
inline constexpr int kMonitorLogTop = 13;
inline constexpr int kMonitorLogRows = 10;

// The screen code (code page 437) an MT-32 character code shows as: the
// unit's yen sign, arrows and broken bar where ASCII has other signs.
std::uint8_t Mt32Glyph(std::uint8_t code);

// Draws the whole screen from the stream and the latest log entries (the
// newest last; those that fit are shown).
void DrawMonitorScreen(Console& console, const monitor::MonitorStream& stream,
                       const std::deque<monitor::LogEntry>& log, const std::string& status);

struct MonitorSong {
  std::string source;                     // as the log names it
  const std::vector<monitor::MidiEvent>* events;  // in order of their times
  unsigned speed = 1;
};

// Plays the song's events on the screen at their times (`speed` times
// faster) until Esc and Y; `received` sees each event as it is taken.
// Returns the exit status.
int RunMonitorScreen(Console& console, const MonitorSong& song, monitor::UnitGeneration generation,
                     const std::function<void(const monitor::MidiEvent&)>& received);

}  // namespace glowpad::screen
