// SPDX-License-Identifier: MIT
#include "sysex/file_messages.h"

#include <algorithm>
#include <array>

#include "sysex/hex_text.h"
#include "sysex/midi_file_reader.h"

namespace glowpad::sysex {

// Tells what kind of file it has from the content alone and collects the SysEx messages in file
// order. A Standard MIDI File goes through MidiFileReader; hex text is decoded to bytes first, and
// those bytes, like a raw file's, go through the stream parser.
bool IsStandardMidiFile(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::uint8_t, 4> kHeaderId{'M', 'T', 'h', 'd'};
  return bytes.size() >= kHeaderId.size() && std::equal(kHeaderId.begin(), kHeaderId.end(), bytes.begin());
}

namespace {

// Finish comes before TakeItems so that what is still open at the last byte is handed over too.
// Items other than messages are dropped.
std::vector<ParsedMessage> RawFileMessages(std::span<const std::uint8_t> bytes) {
  SysexStreamParser parser;
  parser.KeepWholeMessages();
  parser.Feed(bytes);
  parser.Finish();
  std::vector<ParsedMessage> messages;
  for (StreamItem& item : parser.TakeItems()) {
    if (auto* message = std::get_if<ParsedMessage>(&item)) messages.push_back(std::move(*message));
  }
  return messages;
}

}  // namespace

FileMessages ReadFileMessages(std::span<const std::uint8_t> bytes) {
  FileMessages file;
  file.midi = IsStandardMidiFile(bytes);
  if (file.midi) {
    MidiFileReader reader;
    reader.KeepWholeMessages();
    reader.Feed(bytes);
    reader.Finish();
    for (MidiItem& item : reader.TakeItems()) {
      if (auto* sysex = std::get_if<MidiSysex>(&item)) file.messages.push_back(std::move(sysex->message));
    }
    // Messages read before a fault stay in the list beside the error.
    file.error = reader.error();
  } else if (LooksLikeHexText(bytes)) {
    file.hexText = true;
    const HexTextReading reading = ReadHexText(bytes);
    // A fault in hex text gives no messages, not even those spelled before it.
    if (!reading.bytes) {
      file.error = reading.error.Line();
      return file;
    }
    file.messages = RawFileMessages(*reading.bytes);
  } else {
    file.messages = RawFileMessages(bytes);
  }
  return file;
}

}  // namespace glowpad::sysex
