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

// Location used for "Illegal function call" raised by a console operation.
inline constexpr FailureAddress kConsoleCallAddress{0x1A2F, 0x0040};

struct Failure {
  int number = 0;
  FailureAddress address{};
};

inline constexpr int kIllegalFunctionCall = 5;

}  // namespace glowpad
