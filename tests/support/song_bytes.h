// SPDX-License-Identifier: MIT
// Literal bytes for the tests of the SysEx and MIDI file readers and writers:
// two display messages and the pieces of a Standard MIDI File.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "sysex/display_message.h"

namespace glowpad::sysex {

// The display messages for HELLO and HI (device 10h).
inline const Bytes kHello{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x6C, 0xF7};
inline const Bytes kHi{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x48, 0x49, 0x4F, 0xF7};

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// "F0 41 ..." as bytes.
inline Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 3) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16)));
  }
  return bytes;
}

inline Bytes Word(std::uint32_t value, unsigned bytes) {
  Bytes out;
  for (unsigned i = bytes; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return out;
}

// A chunk: four letters, the body's length, the body.
inline Bytes Chunk(const std::string& id, const Bytes& body) {
  return Join({Bytes(id.begin(), id.end()), Word(static_cast<std::uint32_t>(body.size()), 4), body});
}

inline Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
  return Chunk("MThd", Join({Word(format, 2), Word(tracks, 2), Word(division, 2)}));
}

inline Bytes Track(const Bytes& events) { return Chunk("MTrk", events); }

inline const Bytes kEndOfTrack{0x00, 0xFF, 0x2F, 0x00};

}  // namespace glowpad::sysex
