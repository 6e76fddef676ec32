// SPDX-License-Identifier: MIT
// The words of the --show report: what the bytes of a message are called,
// as tables. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "sysex/display_kinds.h"
#include "sysex/report_writer.h"

namespace glowpad::sysex {

// A byte's name, or "" for one the table does not know.
struct ByteName {
  std::uint8_t byte;
  std::string_view name;
};

std::string_view NameOf(std::span<const ByteName> table, std::uint8_t byte);

// One-byte maker IDs: "Roland (41h)".
std::span<const ByteName> MakerNames();
// Model bytes by maker: "MT-32 (16h)", "XG (4Ch)"; an empty table for another maker.
std::span<const ByteName> ModelNames(std::uint8_t maker);
// Roland commands: "DT1 (12h)".
std::span<const ByteName> CommandNames();

// Every display cell as the unit draws it, in UTF-8 (at most 3 bytes), by
// the byte.
using Cells = ShortTexts;
const Cells& CellsOf(Glyphs glyphs);

}  // namespace glowpad::sysex
