// SPDX-License-Identifier: MIT
// The System Exclusive messages of a whole file, each with all its bytes, for
// sending them: the SysEx events of a Standard MIDI File, the messages hex
// text spells or those of a raw file, told apart by the content, read by the readers that --show uses.
// Pure: bytes in, messages out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sysex/sysex_stream.h"

namespace glowpad::sysex {

// A Standard MIDI File begins with its header chunk's ID, "MThd", whatever
// the file's name.
bool IsStandardMidiFile(std::span<const std::uint8_t> bytes);

struct FileMessages {
  bool midi = false;                    // read as a Standard MIDI File
  bool hexText = false;                 // read as hex text (see hex_text.h)
  std::vector<ParsedMessage> messages;  // in file order, each with its `whole`
  // Why a MIDI file cannot be read (further), or where hex text is wrong
  // ("line 2, column 5: ..."); empty when it could be read.
  std::string error;
};

FileMessages ReadFileMessages(std::span<const std::uint8_t> bytes);

}  // namespace glowpad::sysex
