// SPDX-License-Identifier: MIT
// Results written to a stream with every write checked, as the command-line
// runs need: a full disk or a reader that went away must not pass for
// success, and nothing more is written after the first failure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

namespace glowpad::cli {

class CheckedOutput {
 public:
  explicit CheckedOutput(std::FILE* out) : out_(out) {}

  // Writes `text` unless an earlier write failed; false once one has.
  bool Write(std::string_view text);
  bool Write(std::span<const std::uint8_t> bytes);
  bool Failed() const { return error_ != 0; }
  // Hands what was written so far to the system, so that a line on another
  // stream comes after it; a failure counts as a failed write.
  void Flush();

  // Flushes the stream. 0 when everything got there; otherwise 1, after one
  // line on `errors` saying why. A reader that went away (EPIPE) gets no
  // line: nobody wants the rest, and a pipeline such as `| head -1` should
  // not print an error for what it cut off.
  int Finish(std::FILE* errors);

 private:
  bool WriteBytes(const void* data, std::size_t size);

  std::FILE* out_;
  int error_ = 0;  // errno of the first failed write or flush
};

}  // namespace glowpad::cli
