// SPDX-License-Identifier: MIT
// Adds System Exclusive messages to the start of an existing Standard MIDI
// File (format 0 or 1), leaving every other byte of it as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sysex/display_message.h"

namespace glowpad::sysex {

struct SongInsertion {
  Bytes song;         // the song with the messages in it
  std::string error;  // why the song cannot take them; empty when it could
};

// The messages (each starting with F0) go into the first track: the first at
// tick 0 before every other event, each next one `intervalMs` later in song
// time, by the tempo in effect there. Only the delta times the new events
// split change, a channel event that relied on running status across a new
// event gets its status byte, and the track's chunk length grows to match.
SongInsertion AddMessagesToSong(std::span<const std::uint8_t> song, const std::vector<Bytes>& messages,
                                unsigned intervalMs);

}  // namespace glowpad::sysex
