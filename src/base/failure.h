// SPDX-License-Identifier: MIT
// A run-time failure: a numbered error that ends the run with the failure report
// (unless the file probe's trap passes it over). Thrown, never returned as a code.
#pragma once

#include <cstdint>

namespace glowpad {

// Where a failure arose, shown in the report as SEGMENT:OFFSET in hexadecimal.
struct FailureAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool operator==(const FailureAddress&) const = default;
};

// Where each console operation reports "Illegal function call" for an
// argument out of range.
inline constexpr FailureAddress kSetTextRegionAddress{0x1A2F, 0x0040};
inline constexpr FailureAddress kMoveCursorAddress{0x1A2F, 0x0058};
inline constexpr FailureAddress kShowCursorAddress{0x1A2F, 0x0070};
inline constexpr FailureAddress kSetCursorLinesAddress{0x1A2F, 0x0088};
inline constexpr FailureAddress kSetColorsAddress{0x1A2F, 0x00A0};
inline constexpr FailureAddress kToneAddress{0x1A2F, 0x00B8};

struct Failure {
  int number = 0;
  FailureAddress address{};
};

inline constexpr int kIllegalFunctionCall = 5;

}  // namespace glowpad
