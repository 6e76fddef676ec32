// SPDX-License-Identifier: MIT
// What the System Exclusive messages of a file are, as text for the user: of
// a raw .syx file, or of the SysEx events of a Standard MIDI File. Fed the
// file in pieces of any size, it gives the text as it goes, so a file of any
// size takes bounded memory. Pure: bytes in, text out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sysex/midi_file_reader.h"
#include "sysex/sysex_stream.h"

namespace glowpad::sysex {

// Why `message` is not valid, as the report says it ("checksum bad (expected
// 6C)"); "" when it is valid. `midi`: it was read from a MIDI file's events.
std::string InvalidReason(const ParsedMessage& message, bool midi);

class ShowReport {
 public:
  // `name` as the user typed it; it decides how the bytes are read.
  explicit ShowReport(std::string name);

  // The next bytes of the file; returns the text for what they completed.
  std::string Feed(std::span<const std::uint8_t> bytes);
  // The file ended; returns the rest of the text and the summary line.
  std::string Finish();
  // The file could not be opened or read on (the caller says why): returns
  // the summary of what was read, nothing when nothing was. Instead of Finish.
  std::string Interrupted();

  // After Finish or Interrupted: every message valid, and the file read whole.
  bool valid() const { return valid_; }

 private:
  std::string Heading();
  // The MIDI reader's reason why the file cannot be read (further).
  std::string CannotRead(std::string_view reason);
  std::string TextFor(const StreamItem& item);
  std::string TextFor(MidiItem& item);
  std::string MessageText(const ParsedMessage& message, const std::string& where);
  std::string Summary();

  std::string name_;
  bool midi_;
  SysexStreamParser stream_;
  MidiFileReader midiReader_;
  bool headed_ = false;
  std::uint64_t messages_ = 0;
  std::uint64_t invalid_ = 0;
  bool valid_ = false;
};

}  // namespace glowpad::sysex
