// SPDX-License-Identifier: MIT
// What the monitor makes of the events it receives: the displays they
// change, a log entry for each SysEx message, and the channel messages
// counted per channel. Pure: events and their times come from outside.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/event_joiner.h"
#include "monitor/unit_displays.h"

namespace glowpad::monitor {

struct LogEntry {
  Millis at{0};         // since the monitor started
  std::string source;   // the port it came from
  std::string kind;     // "MT-32 display text", "GS reset", ...
  std::string verdict;  // "valid", "bad checksum (expected 6Ch)", "valid; not shown: ..."
  std::string text;     // a display message's text, as sent
};

// The entry's fields, tab-separated, without a line end.
std::string LogLine(const LogEntry& entry);

// A display text for a log: printable ASCII as it is, every other code (and
// the backslash) as \xHH, so the line holds no tab or line end.
std::string LoggedText(std::span<const std::uint8_t> data);

inline constexpr std::size_t kChannels = 16;

class MonitorStream {
 public:
  explicit MonitorStream(UnitGeneration generation) : displays_(generation) {}

  // A SysEx event gives its log entry; other events none.
  std::optional<LogEntry> OnEvent(const MidiEvent& event, std::string_view source);
  void AdvanceTo(Millis now) { displays_.AdvanceTo(now); }

  const UnitDisplays& displays() const { return displays_; }
  const std::array<std::uint64_t, kChannels>& channelCounts() const { return channelCounts_; }

 private:
  UnitDisplays displays_;
  std::array<std::uint64_t, kChannels> channelCounts_{};
};

}  // namespace glowpad::monitor
