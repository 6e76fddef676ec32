// SPDX-License-Identifier: MIT
#include "sysex/midi_file_writer.h"

#include <cassert>

#include "sysex/midi_file.h"

namespace glowpad::sysex {

namespace {

// The sequence files: 500 ticks a quarter at 120 a minute is a tick a millisecond.
constexpr std::uint16_t kMillisecondDivision = 500;

void AppendWord(Bytes& out, std::uint32_t value, unsigned bytes);
void AppendChunk(Bytes& out, std::uint32_t id, const Bytes& body);

}  // namespace

Bytes SysexSequenceFile(const std::vector<Bytes>& messages, unsigned intervalMs) {
  Bytes track{0x00, kMetaEvent, kMetaTempo, 0x03};
  AppendWord(track, kDefaultTempo, 3);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // Delta times count from the previous event, so the interval goes in unchanged: with 20, the
    // messages fall at ticks 0, 20 and 40.
    AppendVariableLength(track, i == 0 ? 0 : intervalMs);
    AppendSysexEvent(track, messages[i]);
  }
  // A delta of 0 ends the track on the last message's own tick.
  track.insert(track.end(), {0x00, kMetaEvent, kMetaEndOfTrack, 0x00});

  Bytes header;
  AppendWord(header, 0, 2);  // format 0
  AppendWord(header, 1, 2);  // one track
  AppendWord(header, kMillisecondDivision, 2);
  Bytes file;
  AppendChunk(file, kHeaderId, header);
  AppendChunk(file, kTrackId, track);
  return file;
}

void AppendSysexEvent(Bytes& out, std::span<const std::uint8_t> message) {
  out.push_back(kStartOfExclusive);
  // F0 is already written as the status byte, so the length leaves it out: F0 41 F7 becomes F0 02
  // 41 F7. An empty `message` would break subspan's precondition.
  const std::span<const std::uint8_t> rest = message.subspan(1);
  AppendVariableLength(out, static_cast<std::uint32_t>(rest.size()));
  out.insert(out.end(), rest.begin(), rest.end());
}

void AppendVariableLength(Bytes& out, std::uint32_t value) {
  assert(value <= kLargestVariableLength && "a variable-length quantity holds at most 28 bits");
  // Starting at one group makes 0 still write a byte, 00.
  unsigned groups = 1;
  while (groups < kLongestVariableLength && (value >> (7 * groups)) != 0) ++groups;
  // Highest group first; bit 7 marks every byte but the last: 200 gives 81 48.
  for (unsigned i = groups; i-- > 0;) {
    const auto group = static_cast<std::uint8_t>((value >> (7 * i)) & 0x7F);
    out.push_back(i > 0 ? group | 0x80 : group);
  }
}

namespace {

void AppendWord(Bytes& out, std::uint32_t value, unsigned bytes) {
  // Big-endian, the low `bytes` bytes only: 500 in two is 01 F4.
  for (unsigned i = bytes; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendChunk(Bytes& out, std::uint32_t id, const Bytes& body) {
  AppendWord(out, id, 4);
  // The length counts the body alone, without the eight bytes before it, so the body must be
  // complete by now.
  AppendWord(out, static_cast<std::uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

}  // namespace glowpad::sysex
