// SPDX-License-Identifier: MIT
// The text of the --show report and the writer that puts text at its end:
// every write makes sure of its room first, so no piece of text can run
// past it, whatever its length. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace glowpad::sysex {

// The text of a report, written at its end. Its room grows and is kept:
// cleared after each piece is written, it is not allocated again.
class ReportText {
 public:
  std::string_view view() const { return {data_.data(), size_}; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }

  void Append(std::string_view text);

 private:
  friend class ReportWriter;
  // Room for at least `most` more characters after the text.
  void Reserve(std::size_t most);
  char* end() { return data_.data() + size_; }
  char* roomEnd() { return data_.data() + data_.size(); }

  std::vector<char> data_;  // its size is the room, size_ the text
  std::size_t size_ = 0;
};

// A text of one to three bytes (a character in UTF-8), copied whole.
struct ShortText {
  std::array<char, 3> bytes{};
  std::uint8_t size = 0;
};

// A short text for each value of a byte.
using ShortTexts = std::array<ShortText, 256>;

// Writes at the end of a ReportText. The text is the report's as it goes;
// Done (or the writer's end) settles its length.
class ReportWriter {
 public:
  explicit ReportWriter(ReportText& text);
  ~ReportWriter() { Done(); }
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  // The writes of a few characters, in line: the report makes millions.
  void Put(std::string_view text) {
    if (text.empty()) return;  // an empty view may have no data to copy from
    Ensure(text.size());
    std::memcpy(p_, text.data(), text.size());
    p_ += text.size();
  }
  void Put(char c) {
    Ensure(1);
    *p_++ = c;
  }
  void Put(const ShortText& text) {
    Ensure(text.bytes.size());
    std::memcpy(p_, text.bytes.data(), text.bytes.size());
    p_ += text.size;
  }
  // The text of each byte, in one write.
  void PutEach(std::span<const std::uint8_t> bytes, const ShortTexts& texts) {
    Ensure(bytes.size() * ShortText{}.bytes.size());
    char* p = p_;  // a local the stores cannot alias
    for (std::uint8_t byte : bytes) {
      std::memcpy(p, texts[byte].bytes.data(), ShortText{}.bytes.size());
      p += texts[byte].size;
    }
    p_ = p;
  }
  void PutRepeated(char c, std::size_t count) {
    Ensure(count);
    std::memset(p_, c, count);
    p_ += count;
  }
  // In decimal, two digits at a time from the right.
  void PutNumber(std::uint64_t n) {
    char digits[20];
    char* end = digits + sizeof digits;
    char* q = end;
    while (n >= 100) {
      q -= 2;
      std::memcpy(q, &kDigitPairs[2 * (n % 100)], 2);
      n /= 100;
    }
    if (n >= 10) {
      q -= 2;
      std::memcpy(q, &kDigitPairs[2 * n], 2);
    } else {
      *--q = static_cast<char>('0' + n);
    }
    Put(std::string_view(q, static_cast<std::size_t>(end - q)));
  }
  // Two upper-case digits a byte, a space between bytes: written four
  // characters a byte, the last space taken back.
  void PutHex(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    Ensure(bytes.size() * 3 + 1);
    char* p = p_;  // a local the stores cannot alias
    for (std::uint8_t byte : bytes) {
      std::memcpy(p, kHexCells[byte].data(), 4);
      p += 3;
    }
    p_ = p - 1;
  }
  // "6Ch".
  void PutHexByte(std::uint8_t byte) {
    PutHex(std::span(&byte, 1));
    Put('h');
  }
  // Seconds with three decimals: "1.250".
  void PutSeconds(double seconds);

  // Where the report's text is now; the text written since a mark.
  std::size_t Mark() const { return static_cast<std::size_t>(p_ - text_.data_.data()); }
  std::string_view Since(std::size_t mark) const { return {text_.data_.data() + mark, Mark() - mark}; }

  void Done();

 private:
  static constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  static constexpr std::array<std::array<char, 4>, 256> kHexCells = [] {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<std::array<char, 4>, 256> cells{};
    for (int i = 0; i < 256; ++i) cells[i] = {kDigits[i >> 4], kDigits[i & 0x0F], ' ', ' '};
    return cells;
  }();

  // Room for `size` more characters at p_.
  void Ensure(std::size_t size) {
    if (static_cast<std::size_t>(end_ - p_) < size) [[unlikely]] {
      Grow(size);
    }
  }
  void Grow(std::size_t size);

  ReportText& text_;
  char* p_;
  char* end_;
};

}  // namespace glowpad::sysex
