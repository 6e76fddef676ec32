// SPDX-License-Identifier: MIT
// Shared by the file-format fuzzers: a failed check aborts with its reason,
// and the readers are fed the data in pieces whose size the data chooses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace glowpad::fuzz {

inline void Require(bool condition, const char* fuzzer, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s: %s\n", fuzzer, what);
  std::abort();
}

// `bytes` cut into pieces of `size % 64 + 1` bytes.
inline std::vector<std::span<const std::uint8_t>> Pieces(std::span<const std::uint8_t> bytes, std::uint8_t size) {
  const std::size_t pieceSize = size % 64 + 1;
  std::vector<std::span<const std::uint8_t>> pieces;
  for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
    pieces.push_back(bytes.subspan(at, std::min(pieceSize, bytes.size() - at)));
  }
  return pieces;
}

}  // namespace glowpad::fuzz
