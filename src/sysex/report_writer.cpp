// SPDX-License-Identifier: MIT
#include "sysex/report_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace glowpad::sysex {

namespace {

// Writers leave this much room at a time, so a few lines need one growth.
constexpr std::size_t kRoomStep = 4096;

}  // namespace

void ReportText::Append(std::string_view text) {
  ReportWriter writer(*this);
  writer.Put(text);
}

void ReportText::Reserve(std::size_t most) {
  if (data_.size() - size_ < most) data_.resize(std::max(data_.size() * 2, size_ + most));
}

ReportWriter::ReportWriter(ReportText& text) : text_(text) {
  text_.Reserve(kRoomStep);
  p_ = text_.end();
  end_ = text_.roomEnd();
}

void ReportWriter::Done() { text_.size_ = Mark(); }

void ReportWriter::Grow(std::size_t size) {
  Done();
  text_.Reserve(std::max(size, kRoomStep));
  p_ = text_.end();
  end_ = text_.roomEnd();
}

void ReportWriter::Put(std::string_view text) {
  if (text.empty()) return;  // an empty view may have no data to copy from
  Ensure(text.size());
  std::memcpy(p_, text.data(), text.size());
  p_ += text.size();
}

void ReportWriter::Put(char c) {
  Ensure(1);
  *p_++ = c;
}

void ReportWriter::PutRepeated(char c, std::size_t count) {
  Ensure(count);
  std::memset(p_, c, count);
  p_ += count;
}

// Two digits at a time, from the right.
void ReportWriter::PutNumber(std::uint64_t n) {
  static constexpr auto kPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  char digits[20];
  char* end = digits + sizeof digits;
  char* q = end;
  while (n >= 100) {
    q -= 2;
    std::memcpy(q, &kPairs[2 * (n % 100)], 2);
    n /= 100;
  }
  if (n >= 10) {
    q -= 2;
    std::memcpy(q, &kPairs[2 * n], 2);
  } else {
    *--q = static_cast<char>('0' + n);
  }
  Put(std::string_view(q, static_cast<std::size_t>(end - q)));
}

// Each byte as its two digits and a space, written four bytes at a time; the
// last space is taken back.
void ReportWriter::PutHex(std::span<const std::uint8_t> bytes) {
  static constexpr auto kCells = [] {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<std::array<char, 4>, 256> cells{};
    for (int i = 0; i < 256; ++i) cells[i] = {kDigits[i >> 4], kDigits[i & 0x0F], ' ', ' '};
    return cells;
  }();
  if (bytes.empty()) return;
  Ensure(bytes.size() * 3 + 1);
  for (std::uint8_t byte : bytes) {
    std::memcpy(p_, kCells[byte].data(), 4);
    p_ += 3;
  }
  --p_;
}

void ReportWriter::PutHexByte(std::uint8_t byte) {
  PutHex(std::span(&byte, 1));
  Put('h');
}

void ReportWriter::PutSeconds(double seconds) {
  constexpr std::size_t kMost = 40;
  char text[kMost];
  const int length = std::snprintf(text, kMost, "%.3f", seconds);
  Put(std::string_view(text, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(kMost) - 1))));
}

}  // namespace glowpad::sysex
