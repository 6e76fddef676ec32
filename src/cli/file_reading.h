// SPDX-License-Identifier: MIT
// Reading the files named on the command line: piece by piece, so a file of
// any size takes bounded memory, or whole, up to a size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "sysex/display_message.h"

namespace glowpad::cli {

// Hands the file's bytes ("-": standard input's) to `take` piece by piece, until the end of the file
// or until `take` returns false. Returns 0, or the errno of the open or read
// that failed.
int ReadInPieces(const std::string& path, const std::function<bool(std::span<const std::uint8_t>)>& take);

struct WholeFile {
  std::optional<sysex::Bytes> bytes;  // nullopt when it could not be had
  int error = 0;                      // errno of the open or read that failed
  bool tooLarge = false;              // larger than it may be
};

// The whole file when it holds at most `largest` bytes.
WholeFile ReadWholeFile(const std::string& path, std::size_t largest);

}  // namespace glowpad::cli
