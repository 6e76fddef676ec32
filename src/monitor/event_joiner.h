// SPDX-License-Identifier: MIT
// Turns the MIDI bytes one source delivers, in pieces of any size (the ALSA
// sequencer splits long SysEx, WinMM hands over buffers), into whole events:
// a SysEx message joined from its pieces, a channel message (running status
// included), a system common or realtime message. A realtime byte inside a
// SysEx is passed on in its place in the order of arrival. Pure.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "sysex/display_message.h"

namespace glowpad::monitor {

enum class EventKind {
  kSysex,    // F0 .. F7, or cut short (no F7) by a status byte or the length bound
  kChannel,  // 8n..En and their data bytes
  kSystem,   // F1..F6 and the realtime bytes F8..FF
};

struct MidiEvent {
  std::chrono::milliseconds at{0};  // when its last byte arrived
  EventKind kind = EventKind::kChannel;
  sysex::Bytes bytes;

  bool operator==(const MidiEvent&) const = default;
};

// The longest SysEx kept; a longer one is passed on cut at this length and
// the rest up to its F7 is dropped.
inline constexpr std::size_t kLongestSysex = 64 * 1024;

class EventJoiner {
 public:
  // Appends the events that end in `piece` to `out`.
  void Feed(std::span<const std::uint8_t> piece, std::chrono::milliseconds at, std::vector<MidiEvent>& out);

 private:
  void Status(std::uint8_t byte, std::chrono::milliseconds at, std::vector<MidiEvent>& out);
  void Data(std::uint8_t byte, std::chrono::milliseconds at, std::vector<MidiEvent>& out);
  void EndSysex(std::chrono::milliseconds at, std::vector<MidiEvent>& out);

  bool inSysex_ = false;
  bool sysexOverlong_ = false;
  sysex::Bytes sysex_;
  std::uint8_t runningStatus_ = 0;  // 0: none
  sysex::Bytes message_;            // the channel or common message being read
  std::size_t needed_ = 0;          // its length with its status byte
};

}  // namespace glowpad::monitor
