// SPDX-License-Identifier: MIT
// Adds System Exclusive messages to the start of an existing Standard MIDI
// File (format 0 or 1) in place of the display messages that stood there,
// leaving every other event of it as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sysex/display_message.h"

namespace glowpad::sysex {

struct SongInsertion {
  Bytes song;                // the song with the messages in it
  std::string error;         // why the song cannot take them; empty when it could
  std::size_t replaced = 0;  // display messages of the song left out for them
};

// The messages (each starting with F0) go into the first track. The song's
// start is what plays before its first note (all tracks merged, by tick and
// then by track). The display messages of the first track's start (any
// device ID) of the models that `messages` has display messages for are left
// out; the other models' stay. So are those of the first track's SysEx events
// that follow the start each within `intervalMs` of the one before, in the
// first second after the first note (an earlier run's, in a song whose first
// note is at tick 0). Resets among `messages` go first, at tick 0 before
// every other event, in their order, except a reset whose kind the song's
// start has already (it is kept and not sent twice): a reset given after
// such a one goes after it. The first of the
// other messages goes right after the last SysEx event that stays at the
// song's start (a reset, settings), or at tick 0 before every other event when
// there is none. Each next message follows at least `intervalMs` later in song
// time, by the tempo map of the first track, and none goes between the
// packets of a SysEx that the track sends in pieces (an F0 event without its
// F7, continued by F7 events). Only the delta times around new and left-out
// events change, a channel event that relied on running status across a new
// event gets its status byte, and the track's chunk length changes to match.
SongInsertion AddMessagesToSong(std::span<const std::uint8_t> song, const std::vector<Bytes>& messages,
                                unsigned intervalMs);

}  // namespace glowpad::sysex
