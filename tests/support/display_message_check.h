// SPDX-License-Identifier: MIT
// Reads a live display message back in a test: the 20 characters it shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace glowpad::midi {

// The 20 characters `message` shows; fails the test unless it is a whole
// display message for device 10h whose checksum is right.
inline std::string DisplayedText(const std::vector<std::uint8_t>& message) {
  const std::vector<std::uint8_t> head = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00};
  EXPECT_EQ(message.size(), 30u);
  if (message.size() != 30u) return "";
  EXPECT_EQ(std::vector<std::uint8_t>(message.begin(), message.begin() + 8), head);
  EXPECT_EQ(message.back(), 0xF7);
  unsigned sum = 0;  // address, text and checksum add up to a multiple of 128
  for (std::size_t i = 5; i < 29; ++i) sum += message[i];
  EXPECT_EQ(sum % 128, 0u);
  return std::string(message.begin() + 8, message.begin() + 28);
}

}  // namespace glowpad::midi
