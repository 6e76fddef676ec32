// SPDX-License-Identifier: MIT
#include "monitor/wide_displays.h"

namespace glowpad::monitor {
namespace {

// Keeps a wide display's text, with a blank in each cell the latest message leaves out or fills
// with a code outside 0x20 to 0x7F.
constexpr std::uint8_t kBlank = 0x20;

}  // namespace

WideCells WideDisplay::BlankCells() {
  WideCells cells;
  cells.fill(kBlank);
  return cells;
}

void WideDisplay::OnText(std::span<const std::uint8_t> data, std::size_t offset) {
  text_ = BlankCells();
  // Letters past the last cell are dropped: from offset 30 only two fit.
  for (std::size_t i = 0; i < data.size() && offset + i < kWideCells; ++i) {
    const std::uint8_t code = data[i];
    text_[offset + i] = code >= 0x20 && code <= 0x7F ? code : kBlank;
  }
  hasText_ = true;
}

}  // namespace glowpad::monitor
