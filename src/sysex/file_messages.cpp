// SPDX-License-Identifier: MIT
#include "sysex/file_messages.h"

#include <algorithm>
#include <array>

#include "sysex/midi_file_reader.h"

namespace glowpad::sysex {

// Collects the complete SysEx messages of a file held in memory, choosing the MIDI file reader or
// the raw stream parser by the first four bytes.
bool IsStandardMidiFile(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::uint8_t, 4> kHeaderId{'M', 'T', 'h', 'd'};
  return bytes.size() >= kHeaderId.size() && std::equal(kHeaderId.begin(), kHeaderId.end(), bytes.begin());
}

FileMessages ReadFileMessages(std::span<const std::uint8_t> bytes) {
  FileMessages file;
  file.midi = IsStandardMidiFile(bytes);
  if (file.midi) {
    MidiFileReader reader;
    reader.KeepWholeMessages();
    reader.Feed(bytes);
    reader.Finish();
    // Track starts, other events and junk are dropped here.
    for (MidiItem& item : reader.TakeItems()) {
      if (auto* sysex = std::get_if<MidiSysex>(&item)) file.messages.push_back(std::move(sysex->message));
    }
    // Read after Finish, which can still report a file that ends too early. Messages found before
    // the error stay in the result.
    file.error = reader.error();
  } else {
    SysexStreamParser parser;
    parser.KeepWholeMessages();
    parser.Feed(bytes);
    parser.Finish();
    for (StreamItem& item : parser.TakeItems()) {
      if (auto* message = std::get_if<ParsedMessage>(&item)) file.messages.push_back(std::move(*message));
    }
  }
  return file;
}

}  // namespace glowpad::sysex
