// SPDX-License-Identifier: MIT
// System Exclusive written as hexadecimal text, as people paste it and as
// MIDI dump tools print it: "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7",
// pairs of digits apart or together, with blanks, commas, line ends, 0x
// prefixes and # comments. Pure: text in, bytes out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sysex/display_message.h"

namespace glowpad::sysex {

// A file whose content is hex text rather than bytes: it begins (after
// blanks and comments) with a hexadecimal digit or 0x, and its first bytes
// are text. `start` is the file's first bytes (any number; a few suffice).
bool LooksLikeHexText(std::span<const std::uint8_t> start);

// Where hex text is wrong and how; line and column count from 1.
struct HexTextError {
  std::size_t line = 1;
  std::size_t column = 1;
  std::string what;

  // "line 3, column 7: 'G' is not a hexadecimal digit"
  std::string Line() const;
  bool operator==(const HexTextError&) const = default;
};

// Turns hex text into bytes as it is fed, in pieces of any size.
class HexTextDecoder {
 public:
  // The bytes `text` completes are appended to `bytes`. False at the first
  // fault (see error()); nothing more is taken after it.
  bool Feed(std::span<const std::uint8_t> text, Bytes& bytes);
  // The text ended: the byte it ends with goes to `bytes`; false when it
  // ends inside one.
  bool Finish(Bytes& bytes);
  const std::optional<HexTextError>& error() const { return error_; }

 private:
  enum class State : std::uint8_t { kBetween, kHighDigit, kZero, kPrefix, kComment };
  bool Fail(std::string what);
  // A byte of one digit: the fault is where that digit stands.
  bool FailOneDigit();
  // The end of 0x and its digit: the byte to `bytes`, or a fault without one.
  bool EndPrefixed(Bytes& bytes);
  void Advance(std::uint8_t byte);

  State state_ = State::kBetween;
  std::uint8_t high_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 1;
  std::size_t digitLine_ = 1;  // where the byte being read started
  std::size_t digitColumn_ = 1;
  std::optional<HexTextError> error_;
};

struct HexTextReading {
  std::optional<Bytes> bytes;
  HexTextError error;  // when there are no bytes
};

HexTextReading ReadHexText(std::span<const std::uint8_t> text);

}  // namespace glowpad::sysex
