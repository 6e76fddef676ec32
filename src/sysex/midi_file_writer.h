// SPDX-License-Identifier: MIT
// Writing Standard MIDI Files: the events of System Exclusive messages, and a
// whole file of a sequence of them. Pure: bytes in, bytes out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sysex/display_message.h"

namespace glowpad::sysex {

// A format 0 file with one track: a tempo, each message (each starting with
// F0) as a SysEx event, `intervalMs` apart, the first at 0, then the end of
// the track. One tick is one millisecond.
Bytes SysexSequenceFile(const std::vector<Bytes>& messages, unsigned intervalMs);

// Appends `message` (which starts with F0) as the body of a SysEx event:
// F0, the length of the rest, the rest.
void AppendSysexEvent(Bytes& out, std::span<const std::uint8_t> message);

// Appends `value` as a variable-length quantity; a value above 0FFFFFFFh
// (more than four bytes hold) is a caller's error.
void AppendVariableLength(Bytes& out, std::uint32_t value);

}  // namespace glowpad::sysex
