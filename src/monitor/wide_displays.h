// SPDX-License-Identifier: MIT
// The SC-55's and the XG units' displays: a text of 32 letters (the SC-55 in
// one line, XG in 2 lines of 16) and a 16 x 16 dot picture. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "sysex/dot_picture.h"

namespace glowpad::monitor {

inline constexpr std::size_t kWideCells = 32;
inline constexpr std::size_t kXgColumns = 16;
inline constexpr std::size_t kXgPictureBytes = 48;
using WideCells = std::array<std::uint8_t, kWideCells>;

// The picture 48 data bytes of an XG display bitmap show: bytes 0..15 are
// rows 0..15 of columns 0..6 (bit 6 the leftmost), bytes 16..31 columns
// 7..13, bytes 32..47 columns 14 and 15 in bits 6 and 5.
sysex::DotPicture XgDotsOf(std::span<const std::uint8_t, kXgPictureBytes> data);

// A text and a picture, each replaced whole by the next message.
class WideDisplay {
 public:
  // The letters from cell `offset` on; the other cells are blank.
  void OnText(std::span<const std::uint8_t> data, std::size_t offset);
  void OnPicture(const sysex::DotPicture& picture) { picture_ = picture; }

  const WideCells& text() const { return text_; }
  bool hasText() const { return hasText_; }
  const std::optional<sysex::DotPicture>& picture() const { return picture_; }

 private:
  WideCells text_ = BlankCells();
  bool hasText_ = false;
  std::optional<sysex::DotPicture> picture_;

  static WideCells BlankCells();
};

}  // namespace glowpad::monitor
