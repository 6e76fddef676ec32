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
using WideCells = std::array<std::uint8_t, kWideCells>;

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
