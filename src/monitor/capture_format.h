// SPDX-License-Identifier: MIT
// The bytes of a capture song: a format 0 MIDI file of one track at one tick
// a millisecond, each SysEx message received an event at its time of
// arrival. Made to be written as it grows: the track's length in the chunk
// header is given again before each event is written, so a file cut off at
// any point holds every event before the one being written, and its track
// says that one is cut short. Pure.
#pragma once

#include <cstdint>
#include <span>

#include "monitor/mt32_display.h"
#include "sysex/display_message.h"

namespace glowpad::monitor {

class MidiCapture {
 public:
  // Where the track's length stands in the file.
  static constexpr std::size_t kTrackLengthOffset = 18;

  // The header, the track's chunk header and a tempo event.
  sysex::Bytes Start();
  // The event of `message` (F0 first; it may lack its F7) arriving at `at`.
  sysex::Bytes Event(Millis at, std::span<const std::uint8_t> message);
  // The end of the track.
  sysex::Bytes End();
  // The four bytes of the track's length so far, for kTrackLengthOffset.
  std::array<std::uint8_t, 4> TrackLength() const;

 private:
  std::uint32_t trackLength_ = 0;
  Millis last_{0};
};

}  // namespace glowpad::monitor
