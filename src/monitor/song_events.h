// SPDX-License-Identifier: MIT
// A Standard MIDI File as the events a port would deliver while it plays:
// its SysEx, channel and system messages, every track merged, each at its
// song time. Pure: bytes in, events out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "monitor/event_joiner.h"

namespace glowpad::monitor {

struct SongEvents {
  std::vector<MidiEvent> events;  // in order of their times (file order among equal times)
  std::string error;              // why the song cannot be read; empty when it can
};

SongEvents EventsOfSong(std::span<const std::uint8_t> song);

}  // namespace glowpad::monitor
