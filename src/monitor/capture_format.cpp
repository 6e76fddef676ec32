// SPDX-License-Identifier: MIT
#include "monitor/capture_format.h"

#include <algorithm>

#include "sysex/midi_file.h"
#include "sysex/midi_file_writer.h"

namespace glowpad::monitor {
namespace {

// 500 ticks a quarter at 120 a minute is a tick a millisecond.
constexpr std::uint8_t kMillisecondFileStart[] = {
    'M',  'T',  'h',  'd',  0,    0,    0,    6, 0, 0, 0, 1, 0x01, 0xF4,  // format 0, one track, division 500
    'M',  'T',  'r',  'k',  0,    0,    0,    0,                          // the track's length, given later
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,                             // tempo: 120 a minute
};
// Delta time 00, then FF 51 03 and three tempo bytes: seven in all. It must change with the array
// above, because the track's length starts from it.
constexpr std::uint32_t kTempoEventBytes = 7;
constexpr std::uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};

}  // namespace

sysex::Bytes MidiCapture::Start() {
  // The length counts only what follows the track's chunk header, so the first 22 bytes of the
  // file stay out of it.
  trackLength_ = kTempoEventBytes;
  last_ = Millis{0};
  return sysex::Bytes(std::begin(kMillisecondFileStart), std::end(kMillisecondFileStart));
}

sysex::Bytes MidiCapture::Event(Millis at, std::span<const std::uint8_t> message) {
  const auto delta = std::clamp<Millis::rep>((at - last_).count(), 0, Millis::rep{sysex::kLargestVariableLength});
  // Never moves back, so a late time cannot stretch the song: arrivals at 100, 90 and 120 give
  // deltas 100, 0 and 20.
  last_ = std::max(last_, at);
  sysex::Bytes bytes;
  sysex::AppendVariableLength(bytes, static_cast<std::uint32_t>(delta));
  sysex::AppendSysexEvent(bytes, message);
  // Counted as soon as the bytes exist, so TrackLength() already covers this event before it is
  // written.
  trackLength_ += static_cast<std::uint32_t>(bytes.size());
  return bytes;
}

sysex::Bytes MidiCapture::End() {
  trackLength_ += sizeof kEndOfTrack;
  return sysex::Bytes(std::begin(kEndOfTrack), std::end(kEndOfTrack));
}

// MIDI files store numbers high byte first: a length of 300 (12Ch) gives 00 00 01 2C.
std::array<std::uint8_t, 4> MidiCapture::TrackLength() const {
  return {static_cast<std::uint8_t>(trackLength_ >> 24), static_cast<std::uint8_t>(trackLength_ >> 16),
          static_cast<std::uint8_t>(trackLength_ >> 8), static_cast<std::uint8_t>(trackLength_)};
}

}  // namespace glowpad::monitor
