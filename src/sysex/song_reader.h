// SPDX-License-Identifier: MIT
// A pull reader of a Standard MIDI File held whole in memory (formats 0 and
// 1): each call gives the next track start or event, the event's bytes seen
// in place. It refuses what the streaming reader refuses, in the same words.
// Pure: it reads the bytes it is given and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "sysex/midi_file.h"

namespace glowpad::sysex {

// An event of a track, as it stands in the file.
struct SongEvent : EventPlace {
  std::uint64_t tick = 0;
  std::span<const std::uint8_t> data;  // after the status (and meta type and length)
};

using SongItem = std::variant<TrackStart, SongEvent>;

class SongReader {
 public:
  explicit SongReader(std::span<const std::uint8_t> song) : song_(song) {}

  // The next track start or event in file order; nullopt once the last track
  // has been read, and at a fault (error() then says what it is).
  std::optional<SongItem> Next();

  // Once the header has been read.
  const std::optional<MidiHeader>& header() const { return header_; }
  const std::string& error() const { return error_; }

 private:
  std::optional<MidiHeader> ReadHeader();
  std::optional<TrackStart> NextTrackChunk();
  std::optional<SongItem> NextEvent();
  // The byte at `at_` of the track being read, moving past it.
  std::optional<std::uint8_t> TrackByte();
  std::optional<std::uint32_t> VariableLength();
  std::optional<SongItem> ChannelEvent(SongEvent& event);
  std::optional<SongItem> LengthEvent(SongEvent& event);
  std::uint32_t WordAt(std::uint64_t at, unsigned bytes) const;
  std::nullopt_t Fail(std::string why);

  std::span<const std::uint8_t> song_;
  std::uint64_t at_ = 0;
  std::optional<MidiHeader> header_;
  std::string error_;
  std::size_t tracksStarted_ = 0;

  // The track being read.
  bool inTrack_ = false;
  std::uint64_t trackEnd_ = 0;  // as its chunk header says; may lie past the file's end
  std::uint64_t tick_ = 0;
  std::uint8_t runningStatus_ = 0;  // 0: none in effect
};

}  // namespace glowpad::sysex
