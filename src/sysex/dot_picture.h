// SPDX-License-Identifier: MIT
// The 16 x 16 dot picture of the SC-55 and of XG units: read from a file (16
// lines of 16 characters, or a 16 x 16 PBM, plain P1 or raw P4), laid out in
// the data bytes of its message (64 for the SC-55, 48 for XG), and read back
// from them. Pure: bytes in, bytes out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sysex/display_message.h"

namespace glowpad::sysex {

inline constexpr std::size_t kPictureSide = 16;
inline constexpr std::size_t kPictureBytes = 64;
inline constexpr std::size_t kXgPictureBytes = 48;

// Rows top first, dots left first; true: the dot is on.
using DotPicture = std::array<std::array<bool, kPictureSide>, kPictureSide>;
using PictureData = std::array<std::uint8_t, kPictureBytes>;
using XgPictureData = std::array<std::uint8_t, kXgPictureBytes>;

// Where a picture file is wrong, and how: line and column count from 1, the
// column in bytes.
struct PictureError {
  std::size_t line = 1;
  std::size_t column = 1;
  std::string what;

  bool operator==(const PictureError&) const = default;
};

struct PictureReading {
  std::optional<DotPicture> picture;
  PictureError error;  // when there is no picture
};

// A file starting with "P" is a PBM; any other is the text form, where
// # X * @ are dots on and . - space dots off. Line ends are LF or CR LF. A
// PNG, GIF or JPEG file is refused with how to make a PBM of it.
PictureReading ReadDotPicture(std::span<const std::uint8_t> file);

// Five dots a byte, bit 4 the leftmost: bytes 0..15 hold rows 0..15 of
// columns 0..4, bytes 16..31 columns 5..9, bytes 32..47 columns 10..14 and
// bytes 48..63 column 15 (in bit 4).
PictureData LaidOutDots(const DotPicture& picture);
// The picture 64 data bytes show; the bits outside the layout are ignored.
DotPicture DotsOf(std::span<const std::uint8_t, kPictureBytes> data);

// Seven dots a byte, bit 6 the leftmost: bytes 0..15 hold rows 0..15 of
// columns 0..6, bytes 16..31 columns 7..13, bytes 32..47 columns 14 and 15
// (in bits 6 and 5).
XgPictureData LaidOutXgDots(const DotPicture& picture);
DotPicture XgDotsOf(std::span<const std::uint8_t, kXgPictureBytes> data);

// The message that makes the model's unit show it: for the SC-55 the data
// set to 10 01 00, for XG the parameter change to 07 00 00 (`deviceId` as
// for its text: the device number in the low four bits). The MT-32 has no
// picture: nullopt.
std::optional<Bytes> PictureMessageFor(Model model, const DotPicture& picture,
                                       std::uint8_t deviceId = kFactoryDeviceId);
// The SC-55's.
Bytes PictureMessage(const DotPicture& picture, std::uint8_t deviceId = kFactoryDeviceId);

}  // namespace glowpad::sysex
