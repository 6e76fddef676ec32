// SPDX-License-Identifier: MIT
#include "sysex/show_vocabulary.h"

#include <array>

namespace glowpad::sysex {

namespace {

// Turns the maker, model and command bytes of a message into names, and display bytes into UTF-8
// cells. The name tables go out as spans for NameOf to search; CellsOf picks one of two cell
// tables built at compile time. Nothing here changes at run time, so calls may come in any order.
constexpr std::array<ByteName, 5> kMakers{{
    {kRoland, "Roland (41h)"},
    {kYamaha, "Yamaha (43h)"},
    {0x7D, "non-commercial (7Dh)"},
    {0x7E, "universal non-real-time (7Eh)"},
    {0x7F, "universal real-time (7Fh)"},
}};

constexpr std::array<ByteName, 3> kRolandModels{{
    {kMt32, "MT-32 (16h)"},
    {0x42, "GS (42h)"},
    {kSc55Display, "SC-55 display (45h)"},
}};

constexpr std::array<ByteName, 1> kYamahaModels{{{kXg, "XG (4Ch)"}}};

constexpr std::array<ByteName, 2> kCommands{{{0x12, "DT1 (12h)"}, {0x11, "RQ1 (11h)"}}};

// The MT-32's signs of its own; the other cells of its character set are
// ASCII from 20h to 7Fh.
constexpr std::array<ByteName, 4> kMt32Signs{{
    {0x5C, "\u00A5"},  // yen sign
    {0x7C, "\u00A6"},  // broken bar
    {0x7E, "\u2192"},  // right arrow
    {0x7F, "\u2190"},  // left arrow
}};

constexpr std::string_view kUnknownCell = "\u00B7";

constexpr ShortText Short(std::string_view text) {
  ShortText shortText;
  for (std::size_t i = 0; i < text.size() && i < shortText.bytes.size(); ++i) shortText.bytes[i] = text[i];
  shortText.size = static_cast<std::uint8_t>(text.size());
  return shortText;
}

// ASCII from 20h to 7Eh, anything else unknown.
constexpr Cells AsciiCells() {
  Cells cells{};
  // An int counter, because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    // The view of c lasts only for this pass, so Short copies the byte out.
    cells[byte] = byte < 0x20 || byte > 0x7E ? Short(kUnknownCell) : Short(std::string_view(&c, 1));
  }
  return cells;
}

constexpr Cells Mt32Cells() {
  Cells cells = AsciiCells();
  // Overrides come after the ASCII fill: 7Fh, unknown there, becomes the left arrow.
  for (const ByteName& sign : kMt32Signs) cells[sign.byte] = Short(sign.name);
  return cells;
}

}  // namespace

std::string_view NameOf(std::span<const ByteName> table, std::uint8_t byte) {
  for (const ByteName& entry : table) {
    if (entry.byte == byte) return entry.name;
  }
  return {};
}

std::span<const ByteName> MakerNames() { return kMakers; }

std::span<const ByteName> ModelNames(std::uint8_t maker) {
  if (maker == kRoland) return kRolandModels;
  if (maker == kYamaha) return kYamahaModels;
  // With an empty table NameOf finds nothing and gives "".
  return {};
}

std::span<const ByteName> CommandNames() { return kCommands; }

const Cells& CellsOf(Glyphs glyphs) {
  // Static, so the returned reference stays valid after the call.
  static constexpr Cells kAsciiCells = AsciiCells();
  static constexpr Cells kMt32Cells = Mt32Cells();
  return glyphs == Glyphs::kMt32 ? kMt32Cells : kAsciiCells;
}

}  // namespace glowpad::sysex
