// SPDX-License-Identifier: MIT
// What the writer and the readers of Standard MIDI Files share: the file's
// names and numbers, its header and track chunks, and the words in which a
// file that cannot be read is refused, so both readers say the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace glowpad::sysex {

inline constexpr std::uint32_t kHeaderId = 0x4D546864;  // "MThd"
inline constexpr std::uint32_t kTrackId = 0x4D54726B;   // "MTrk"
inline constexpr std::size_t kChunkHeaderSize = 8;      // the ID and the length
inline constexpr std::size_t kHeaderFields = 6;         // format, tracks, division
inline constexpr unsigned kLongestVariableLength = 4;   // bytes
inline constexpr std::uint32_t kLargestVariableLength = 0x0FFFFFFF;

inline constexpr std::uint8_t kMetaEvent = 0xFF;
inline constexpr std::uint8_t kMetaTempo = 0x51;
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
// The tempo a file has until its first tempo event: 120 quarter notes a minute.
inline constexpr std::uint32_t kDefaultTempo = 500000;

// Standard MIDI Files are named *.mid or *.midi (in any case).
bool IsMidiFileName(std::string_view name);

struct MidiHeader {
  std::uint16_t format = 0;
  std::uint16_t tracks = 0;
  std::uint16_t division = 0;
};

// The header's division with its top bit set counts frames per second
// (negated, in the high byte) and ticks per frame; without, ticks per quarter note.
inline constexpr std::uint16_t kTimeCodeDivision = 0x8000;
// A division that gives time: no zero ticks per quarter note or per frame.
bool UsableDivision(std::uint16_t division);

// A track chunk begins.
struct TrackStart {
  std::size_t track = 0;     // 0 for the first
  std::uint64_t offset = 0;  // of its "MTrk"
  std::uint32_t length = 0;  // of its data, as the chunk header says

  bool operator==(const TrackStart&) const = default;
};

// A point of a song: its tick and the seconds from the start.
struct SongTime {
  std::uint64_t tick = 0;
  double seconds = 0;

  bool operator==(const SongTime&) const = default;
};

// Where an event stands in its track and what kind it is, as both readers
// give it.
struct EventPlace {
  std::size_t track = 0;
  std::uint64_t offset = 0;      // of its delta time
  std::uint64_t bodyOffset = 0;  // just past its delta time
  std::uint64_t end = 0;         // just past its last byte
  std::uint8_t status = 0;       // channel 80h..EFh, F0h, F7h or meta FFh
  bool runningStatus = false;    // a channel event without its status byte
  std::uint8_t metaType = 0;

  bool IsEndOfTrack() const { return status == kMetaEvent && metaType == kMetaEndOfTrack; }
  bool operator==(const EventPlace&) const = default;
};

inline bool IsChannelStatus(std::uint8_t byte) { return byte >= 0x80 && byte < 0xF0; }
// The data bytes after a channel event's status: one or two.
inline std::uint64_t ChannelDataBytes(std::uint8_t status) {
  const std::uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// The microseconds a quarter note of a tempo event (meta 51h with three
// bytes of data), or nullopt for any other event. `data`: the bytes after
// the event's length.
std::optional<std::uint32_t> TempoOf(std::uint8_t status, std::uint8_t metaType, std::span<const std::uint8_t> data);

// Why a file cannot be read, in the words both readers use.
namespace fault {
// The file ends before its first four bytes.
std::string TooShort(std::uint64_t size);
std::string NotMidi();
std::string HeaderLength(std::uint32_t length);
std::string EndsInHeader();
// The header's format or division, "" when the file can be read.
std::string UnusableHeader(const MidiHeader& header);
std::string EndsBetweenTracks(std::size_t started, std::size_t tracks);
// `track` counts from 1, as the user does.
std::string EventPastTrack(std::size_t track);
std::string EndsInTrack(std::size_t track);
std::string HighChannelData(std::uint64_t offset);
std::string NoRunningStatus(std::uint64_t offset);
std::string LongNumber(std::uint64_t offset);
std::string NotAnEvent(std::uint8_t byte, std::uint64_t offset);
}  // namespace fault

}  // namespace glowpad::sysex
