// SPDX-License-Identifier: MIT
#include "sysex/hex_text.h"

namespace glowpad::sysex {

namespace {

// Recognises hexadecimal text and turns it into bytes with a small state machine that sees one
// character at a time, so a byte may be split between two calls of Feed. The position moves on
// after a character has been handled, which makes a fault point at the character that caused it.
// The first fault is kept in the decoder, and Feed and Finish then refuse further work.
constexpr bool IsSeparator(std::uint8_t byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == ',' || byte == '\v' || byte == '\f';
}

constexpr int DigitValue(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// The byte as the user sees it in an error.
std::string Shown(std::uint8_t byte) {
  if (byte >= 0x21 && byte <= 0x7E) return "'" + std::string(1, static_cast<char>(byte)) + "'";
  return "byte " + HexByte(byte);
}

}  // namespace

// The first byte outside blanks and comments decides: "# dump", a line end and "F0" give true, a
// raw F0h byte gives false. Text with nothing but blanks and comments gives false.
bool LooksLikeHexText(std::span<const std::uint8_t> start) {
  bool comment = false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    const std::uint8_t byte = start[i];
    if (byte == '\n') comment = false;
    if (comment) {
      // Bytes from 80h up are let through, so comments may hold accented letters.
      if (byte < 0x09 || byte == 0x7F) return false;  // no text
      continue;
    }
    if (IsSeparator(byte)) continue;
    if (byte == '#') {
      comment = true;
      continue;
    }
    return DigitValue(byte) >= 0;  // "0x" starts with a digit too
  }
  return false;
}

std::string HexTextError::Line() const {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
}

bool HexTextDecoder::Fail(std::string what) {
  error_ = HexTextError{line_, column_, std::move(what)};
  return false;
}

// The position goes back to the digit, since the fault shows only at the character after it. For
// "F 41" the error names column 1 and suggests 0F.
bool HexTextDecoder::FailOneDigit() {
  line_ = digitLine_;
  column_ = digitColumn_;
  return Fail("a byte has two digits; write 0" + std::string(1, "0123456789ABCDEF"[high_]));
}

bool HexTextDecoder::EndPrefixed(Bytes& bytes) {
  // FFh stands for "no digit yet"; a real digit is at most 0Fh, so the two cannot be confused.
  if (high_ == 0xFF) return Fail("0x without a digit after it");
  bytes.push_back(high_);
  state_ = State::kBetween;
  return true;
}

void HexTextDecoder::Advance(std::uint8_t byte) {
  if (byte == '\n') {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
}

// Between bytes: separators and comments. A byte is two digits, or 0x and
// one or two digits; digits may follow one another without blanks, two to a
// byte.
bool HexTextDecoder::Feed(std::span<const std::uint8_t> text, Bytes& bytes) {
  if (error_) return false;
  for (std::uint8_t byte : text) {
    const int digit = DigitValue(byte);
    switch (state_) {
      case State::kComment:
        if (byte == '\n') state_ = State::kBetween;
        break;
      case State::kBetween:
        if (byte == '#') {
          state_ = State::kComment;
        } else if (digit >= 0) {
          high_ = static_cast<std::uint8_t>(digit);
          digitLine_ = line_;
          digitColumn_ = column_;
          // A zero may be the high digit of a byte or the start of 0x; the next character tells.
          state_ = digit == 0 ? State::kZero : State::kHighDigit;
        } else if (!IsSeparator(byte)) {
          return Fail(Shown(byte) + " is not a hexadecimal digit");
        }
        break;
      case State::kZero:
        if (byte == 'x' || byte == 'X') {
          state_ = State::kPrefix;
          high_ = 0xFF;  // no digit yet
          break;
        }
        [[fallthrough]];
      case State::kHighDigit:
        if (digit < 0) {
          if (IsSeparator(byte) || byte == '#') return FailOneDigit();
          return Fail(Shown(byte) + " is not a hexadecimal digit");
        }
        // "4" then "1" gives 4 << 4 | 1 = 41h.
        bytes.push_back(static_cast<std::uint8_t>(high_ << 4 | digit));
        state_ = State::kBetween;
        break;
      case State::kPrefix:
        if (digit >= 0) {
          if (high_ == 0xFF) {
            high_ = static_cast<std::uint8_t>(digit);
          } else {
            bytes.push_back(static_cast<std::uint8_t>(high_ << 4 | digit));
            // Two digits complete a prefixed byte at once, so "0x4142" reads as 41h and then 42h.
            state_ = State::kBetween;
          }
        } else if (IsSeparator(byte) || byte == '#') {
          if (!EndPrefixed(bytes)) return false;
          if (byte == '#') state_ = State::kComment;
        } else {
          return Fail(Shown(byte) + " is not a hexadecimal digit");
        }
        break;
    }
    Advance(byte);
  }
  return true;
}

bool HexTextDecoder::Finish(Bytes& bytes) {
  if (error_) return false;
  switch (state_) {
    case State::kZero:
    // A lone digit at the end is a fault, but "0x7" is complete and gives 07h.
    case State::kHighDigit: return FailOneDigit();
    case State::kPrefix: return EndPrefixed(bytes);
    default: return true;
  }
}

HexTextReading ReadHexText(std::span<const std::uint8_t> text) {
  HexTextDecoder decoder;
  Bytes bytes;
  // Feed and Finish return false only with error_ set, so the error can be dereferenced here.
  if (!decoder.Feed(text, bytes) || !decoder.Finish(bytes)) return {std::nullopt, *decoder.error()};
  return {std::move(bytes), {}};
}

}  // namespace glowpad::sysex
