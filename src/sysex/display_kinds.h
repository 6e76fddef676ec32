// SPDX-License-Identifier: MIT
// The display messages the units take, one row each: who makes the unit,
// where the message writes, how much it holds and how the unit shows it.
// The writer, the readers, the --show report and song insertion all read
// this table; a new display is one more row.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glowpad::sysex {

using Address = std::array<std::uint8_t, 3>;

inline constexpr std::uint8_t kRoland = 0x41;
inline constexpr std::uint8_t kYamaha = 0x43;
inline constexpr std::uint8_t kMt32 = 0x16;
inline constexpr std::uint8_t kSc55Display = 0x45;  // the SC-55 family's display
inline constexpr std::uint8_t kXg = 0x4C;

// The units whose display a message is for (what --model names).
enum class Model : std::uint8_t { kMt32, kSc55, kXg };

// The display messages there are; kNone for any other message.
enum class DisplayKind : std::uint8_t {
  kNone,
  kMt32Text,     // MT-32 DT1 to 20 00 00
  kSc55Text,     // SC-55 display DT1 to 10 00 00
  kSc55Picture,  // SC-55 display DT1 to 10 01 00
  kXgText,       // XG parameter change to 06 00 00
  kXgPicture,    // XG parameter change to 07 00 00
};

// How the unit draws the data bytes.
enum class Glyphs : std::uint8_t {
  kMt32,   // ASCII with the MT-32's own signs at 5Ch, 7Ch, 7Eh, 7Fh
  kAscii,  // ASCII, anything else unknown
  kDots,   // a 16 x 16 picture of dots
};

struct DisplayRow {
  DisplayKind kind;
  Model model;
  std::uint8_t maker;      // kRoland or kYamaha
  std::uint8_t modelByte;  // the byte after the device byte
  Address address;
  // A text: the most characters the message holds, and what --pad pads to.
  // A picture: the data bytes it must have.
  std::size_t width;
  std::size_t lines;
  std::size_t columns;
  bool rolandChecksum;  // a Roland DT1 with its checksum; else no checksum
  // A text with no character has no data: receivers refuse it unless the
  // unit clears its display for it.
  bool emptyAllowed;
  // The padding rule of the live display: true, every text it sends is
  // padded to `width` (units with control ROM 2.x keep the rest of a shorter
  // one); false, padded only with --pad (receivers that scroll a full text
  // off blank the display).
  bool alwaysPaddedLive;
  std::string_view name;  // for help and errors: "SC-55 dot picture"
  // What --show calls the part of the display the address writes, after
  // the address: "20 00 00 (display text)".
  std::string_view shownAs;
  Glyphs glyphs;

  bool picture() const { return glyphs == Glyphs::kDots; }
};

// clang-format off
inline constexpr std::array<DisplayRow, 5> kDisplayRows{{
    {DisplayKind::kMt32Text, Model::kMt32, kRoland, kMt32, {0x20, 0x00, 0x00}, 20, 1, 20, true, true, true,
     "MT-32 display text", "display text", Glyphs::kMt32},
    {DisplayKind::kSc55Text, Model::kSc55, kRoland, kSc55Display, {0x10, 0x00, 0x00}, 32, 1, 32, true, false, false,
     "SC-55 display text", "display text", Glyphs::kAscii},
    {DisplayKind::kSc55Picture, Model::kSc55, kRoland, kSc55Display, {0x10, 0x01, 0x00}, 64, 16, 16, true, false, false,
     "SC-55 dot picture", "dot picture", Glyphs::kDots},
    {DisplayKind::kXgText, Model::kXg, kYamaha, kXg, {0x06, 0x00, 0x00}, 32, 2, 16, false, false, false,
     "XG display letters", "display letters", Glyphs::kAscii},
    {DisplayKind::kXgPicture, Model::kXg, kYamaha, kXg, {0x07, 0x00, 0x00}, 48, 16, 16, false, false, false,
     "XG display bitmap", "display bitmap", Glyphs::kDots},
}};
// clang-format on

// The row of a message by maker, model byte and address; nullptr when no
// display message has them.
constexpr const DisplayRow* DisplayRowAt(std::uint8_t maker, std::uint8_t modelByte, const Address& address) {
  for (const DisplayRow& row : kDisplayRows) {
    if (row.maker == maker && row.modelByte == modelByte && row.address == address) return &row;
  }
  return nullptr;
}

// The row of a kind; nullptr for kNone.
constexpr const DisplayRow* DisplayRowOf(DisplayKind kind) {
  for (const DisplayRow& row : kDisplayRows) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

// The model's text row (every model has one) and picture row (nullptr for
// the MT-32, which has none).
const DisplayRow& TextRow(Model model);
const DisplayRow* PictureRow(Model model);

// The name --model takes for the model ("mt32", "sc55", "xg").
std::string_view ModelName(Model model);
// The model a name stands for, in any case and the usual spellings: MT32,
// mt-32, SC-55, sc55, XG.
std::optional<Model> ModelNamed(std::string_view name);
// Models named one after the other with commas: "mt32,sc55,xg". nullopt
// when one is no model, is given twice or the list is empty.
std::optional<std::vector<Model>> ModelsNamed(std::string_view names);
// The names of the models for an error: "mt32, sc55 or xg".
std::string ModelNames();

// The characters a model's text message holds at most, and --pad pads to.
std::size_t TextWidth(Model model);

}  // namespace glowpad::sysex
