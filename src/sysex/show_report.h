// SPDX-License-Identifier: MIT
// What the System Exclusive messages of a file are, as text for the user: of
// a Standard MIDI File's SysEx events when the file starts with "MThd", of a
// raw .syx file otherwise. Fed the file in pieces of any size, it gives the
// text as it goes, so a file of any size takes bounded memory. Pure: bytes
// in, text out.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sysex/midi_file_reader.h"
#include "sysex/sysex_stream.h"

namespace glowpad::sysex {

// Why `message` is not valid, as the report says it ("checksum bad (expected
// 6C)"); "" when it is valid. `midi`: it was read from a MIDI file's events.
std::string InvalidReason(const ParsedMessage& message, bool midi);

// The text of a report, written at its end. Its room grows and is kept:
// cleared after each piece is written, it is not allocated again.
class ReportText {
 public:
  std::string_view view() const { return {data_.data(), size_}; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

  void Append(std::string_view text);
  // Where up to `most` characters can be written next; Advance to the end
  // of what was written.
  char* Room(std::size_t most);
  void Advance(const char* end) { size_ = static_cast<std::size_t>(end - data_.data()); }

 private:
  std::vector<char> data_;  // its size is the room, size_ the text
  std::size_t size_ = 0;
};

class ShowReport : private StreamSink {
 public:
  // `name` as the user typed it: it heads the report. A name that says MIDI
  // file (*.mid, *.midi) claims the file is one.
  explicit ShowReport(std::string name);

  // The next bytes of the file; the text for what they completed is
  // appended to `text`.
  void Feed(std::span<const std::uint8_t> bytes, ReportText& text);
  // False once the rest of the file can change nothing: a MIDI file read to
  // its last track or to a fault, or a file that is not what it claims.
  bool WantsMore() const;
  // The file ended (or the report wants no more): appends the rest of the
  // text and the summary line.
  void Finish(ReportText& text);
  // The file could not be opened or read on (the caller says why): appends
  // the summary of what was read, nothing when nothing was. Instead of Finish.
  void Interrupted(ReportText& text);

  // After Finish or Interrupted: every message valid, and the file read whole.
  bool valid() const { return valid_; }
  // The System Exclusive messages read, and how many of them are not valid.
  std::uint64_t messages() const { return messages_; }
  std::uint64_t invalidMessages() const { return invalid_; }
  // After Finish: why the file cannot be read as what it is, for one line on
  // standard error; empty when it could be.
  const std::string& fault() const { return fault_; }

 private:
  enum class Kind {
    kUndecided,  // its first four bytes have not all come
    kRaw,
    kMidi,
    kRefused,  // named as a MIDI file, and not one
  };

  void Decide(ReportText& text);
  void FeedReader(std::span<const std::uint8_t> bytes, ReportText& text);
  void TakeMidiItems(ReportText& text);
  void OnMessage(const ParsedMessage& message) override;
  void OnJunk(const JunkRun& junk) override;
  void Heading(ReportText& text);
  void MessageText(const ParsedMessage& message, std::uint64_t offset, const MidiSysex* inSong, ReportText& text);
  void JunkText(const JunkRun& junk, const MidiJunk* inSong, ReportText& text);
  void Summary(ReportText& text);

  std::string name_;
  bool namedMidi_;
  Kind kind_ = Kind::kUndecided;
  Bytes start_;  // the first bytes, until the kind is decided
  SysexStreamParser stream_;
  MidiFileReader midiReader_{MidiFileReader::Events::kLeftOut};
  ReportText* text_ = nullptr;  // where the stream's findings go while it is fed
  bool headed_ = false;
  std::uint64_t messages_ = 0;
  std::uint64_t invalid_ = 0;
  std::uint64_t junkBytes_ = 0;
  // The texts of recent whole messages after their first lines, by their
  // bytes: files repeat a message, or a few of them, many times.
  struct KnownBody {
    Bytes bytes;
    std::string text;
  };
  std::array<KnownBody, 8> knownBodies_;
  bool valid_ = false;
  std::string fault_;
};

}  // namespace glowpad::sysex
