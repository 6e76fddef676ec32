// SPDX-License-Identifier: MIT
// What a received System Exclusive message is to the monitor: which display
// it writes and where (from the table of display kinds), or which other
// message the units act on. The one place that recognises messages for the
// monitor. Pure.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sysex/display_kinds.h"
#include "sysex/sysex_stream.h"

namespace glowpad::monitor {

enum class Kind {
  kOther,             // nothing the displays act on
  kMt32Text,          // MT-32 DT1 to 20 00 xx: display text from cell xx
  kMt32DisplayReset,  // MT-32 DT1 to 20 01 00
  kMt32MasterVolume,  // MT-32 DT1 whose data covers 10 00 16
  kSc55Text,          // SC-55 display DT1 to 10 00 xx
  kSc55Picture,       // SC-55 display DT1 to 10 01 00
  kXgLetters,         // XG parameter change to 06 00 xx
  kXgPicture,         // XG parameter change to 07 00 00
  kControl,           // a reset or a 7Dh synth command
};

struct Recognised {
  Kind kind = Kind::kOther;
  // The text's first cell (text kinds), or the index of the master volume in
  // the data (kMt32MasterVolume).
  std::size_t offset = 0;
  // The message's data bytes, inside ParsedMessage::head.
  std::span<const std::uint8_t> data;
  // The table's row of a display kind; nullptr for the rest.
  const sysex::DisplayRow* row = nullptr;
  // A control message's name, and what is wrong with it ("" when right).
  std::string controlName;
  std::string controlProblem;
};

// `message` must keep its head (every display message fits in it).
Recognised Recognise(const sysex::ParsedMessage& message);

// The name the log gives a message: the table's ("MT-32 display text",
// "GS reset"), "Roland DT1 to 10 00 16, 1 byte" for a Roland data set it
// has no name for.
std::string KindName(const sysex::ParsedMessage& message, const Recognised& recognised);

// "valid", "bad checksum (expected 6Ch)", "cut short", ...
std::string Verdict(const sysex::ParsedMessage& message, const Recognised& recognised);

}  // namespace glowpad::monitor
