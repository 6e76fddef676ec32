// SPDX-License-Identifier: MIT
// The SC-55's 16 x 16 dot picture: read from a file (16 lines of 16
// characters, or a 16 x 16 PBM, plain P1 or raw P4), laid out in the 64 data
// bytes of its message, and read back from them. Pure: bytes in, bytes out.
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

// Rows top first, dots left first; true: the dot is on.
using DotPicture = std::array<std::array<bool, kPictureSide>, kPictureSide>;
using PictureData = std::array<std::uint8_t, kPictureBytes>;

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
// # X * @ are dots on and . - space dots off. Line ends are LF or CR LF.
PictureReading ReadDotPicture(std::span<const std::uint8_t> file);

// Five dots a byte, bit 4 the leftmost: bytes 0..15 hold rows 0..15 of
// columns 0..4, bytes 16..31 columns 5..9, bytes 32..47 columns 10..14 and
// bytes 48..63 column 15 (in bit 4).
PictureData LaidOutDots(const DotPicture& picture);
// The picture 64 data bytes show; the bits outside the layout are ignored.
DotPicture DotsOf(std::span<const std::uint8_t, kPictureBytes> data);

// The data set to 10 01 00 that makes a GS unit of the SC-55 family show it.
Bytes PictureMessage(const DotPicture& picture, std::uint8_t deviceId = kFactoryDeviceId);

}  // namespace glowpad::sysex
