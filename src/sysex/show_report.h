// SPDX-License-Identifier: MIT
// What the System Exclusive messages of a file are, as text for the user: of
// a Standard MIDI File's SysEx events when the file starts with "MThd", of
// the bytes hex text spells when it is that, of a raw .syx file otherwise. Fed the file in pieces of any size, it gives the
// text as it goes, so a file of any size takes bounded memory. Pure: bytes
// in, text out.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sysex/hex_text.h"
#include "sysex/midi_file_reader.h"
#include "sysex/report_writer.h"
#include "sysex/sysex_stream.h"

namespace glowpad::sysex {

// Why `message` is not valid, as the report says it ("checksum bad (expected
// 6C)"); "" when it is valid. `midi`: it was read from a MIDI file's events.
// Besides a message that is cut, has a byte above 7Fh or a bad checksum, a
// display text with no data where the unit needs some, and a reset or 7Dh
// command of wrong length or value, are not valid.
std::string InvalidReason(const ParsedMessage& message, bool midi);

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
    kUndecided,  // its first bytes have not all come
    kRaw,
    kHexText,
    kMidi,
    kRefused,  // named as a MIDI file, and not one
  };

  void Decide(ReportText& text);
  void FeedReader(std::span<const std::uint8_t> bytes, ReportText& text);
  void TakeMidiItems(ReportText& text);
  void OnMessage(const ParsedMessage& message) override;
  void OnJunk(const JunkRun& junk) override;
  void Heading(ReportText& text);
  bool Decided() const;
  void MessageText(const ParsedMessage& message, std::uint64_t offset, const MidiSysex* inSong, ReportText& text);
  void JunkText(const JunkRun& junk, const MidiJunk* inSong, ReportText& text);
  void Summary(ReportText& text);

  std::string name_;
  bool namedMidi_;
  Kind kind_ = Kind::kUndecided;
  Bytes start_;  // the first bytes, until the kind is decided
  SysexStreamParser stream_;
  HexTextDecoder hexText_;
  Bytes hexBytes_;  // what the hex text of the last piece spelled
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
    bool valid = false;
  };
  std::array<KnownBody, 8> knownBodies_;
  bool valid_ = false;
  std::string fault_;
};

}  // namespace glowpad::sysex
