// SPDX-License-Identifier: MIT
#include "sysex/midi_file.h"

#include <algorithm>
#include <cctype>

#include "sysex/display_message.h"

namespace glowpad::sysex {

// Holds the checks and wording that the MIDI file code has in common: the name test, whether a
// division gives time, the tempo in a meta event, and the texts for files that cannot be read. The
// functions keep no state; positions and counts come from the caller.
bool IsMidiFileName(std::string_view name) {
  const auto endsWith = [name](std::string_view suffix) {
    // The size is compared first, as a name shorter than the suffix would put the start before the
    // name.
    return name.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  };
  return endsWith(".mid") || endsWith(".midi");
}

bool UsableDivision(std::uint16_t division) {
  // With the top bit set only the ticks per frame are tested: E728h (25 frames, 40 ticks) passes,
  // E700h does not.
  return (division & kTimeCodeDivision) ? (division & 0xFF) != 0 : division != 0;
}

std::optional<std::uint32_t> TempoOf(std::uint8_t status, std::uint8_t metaType, std::span<const std::uint8_t> data) {
  if (status != kMetaEvent || metaType != kMetaTempo || data.size() != 3) return std::nullopt;
  // Highest byte first: 07 A1 20 gives 500000 microseconds, which is 120 quarter notes a minute.
  return static_cast<std::uint32_t>(data[0] << 16 | data[1] << 8 | data[2]);
}

namespace fault {

namespace {

std::string AtOffset(std::uint64_t offset) { return " at byte " + std::to_string(offset); }

}  // namespace

std::string TooShort(std::uint64_t size) {
  return size == 0 ? "the file is empty" : "not a Standard MIDI File: it is too short";
}

std::string NotMidi() { return "not a Standard MIDI File: it does not start with \"MThd\""; }

std::string HeaderLength(std::uint32_t length) {
  return "its header is " + std::to_string(length) + " bytes long, not 6";
}

std::string EndsInHeader() { return "the file ends inside its header"; }

std::string UnusableHeader(const MidiHeader& header) {
  // The format is tested first, so a format 2 file is refused for its format whatever its
  // division.
  if (header.format > 1) {
    return "it is a format " + std::to_string(header.format) + " file; only formats 0 and 1 are read";
  }
  if (!UsableDivision(header.division)) return "its header gives no time division";
  return "";
}

std::string EndsBetweenTracks(std::size_t started, std::size_t tracks) {
  return "the file ends after " + std::to_string(started) + " of its " + std::to_string(tracks) + " tracks";
}

std::string EventPastTrack(std::size_t track) { return "an event runs past the end of track " + std::to_string(track); }

std::string EndsInTrack(std::size_t track) { return "the file ends inside track " + std::to_string(track); }

std::string HighChannelData(std::uint64_t offset) {
  return "a channel event has a data byte above 7Fh" + AtOffset(offset);
}

std::string NoRunningStatus(std::uint64_t offset) {
  return "a data byte has no status byte before it" + AtOffset(offset);
}

std::string LongNumber(std::uint64_t offset) {
  return "a variable-length number is longer than 4 bytes" + AtOffset(offset);
}

std::string NotAnEvent(std::uint8_t byte, std::uint64_t offset) {
  return "byte " + HexByte(byte) + AtOffset(offset) + " is not an event";
}

}  // namespace fault

}  // namespace glowpad::sysex
