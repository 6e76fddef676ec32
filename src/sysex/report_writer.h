// SPDX-License-Identifier: MIT
// The text of the --show report and the writer that puts text at its end:
// every write makes sure of its room first, so no piece of text can run
// past it, whatever its length. Pure.
#pragma once

#include <cstdint>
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

// Writes at the end of a ReportText. The text is the report's as it goes;
// Done (or the writer's end) settles its length.
class ReportWriter {
 public:
  explicit ReportWriter(ReportText& text);
  ~ReportWriter() { Done(); }
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  void Put(std::string_view text);
  void Put(char c);
  void PutRepeated(char c, std::size_t count);
  // In decimal.
  void PutNumber(std::uint64_t n);
  // Two upper-case digits a byte, a space between bytes.
  void PutHex(std::span<const std::uint8_t> bytes);
  // "6Ch".
  void PutHexByte(std::uint8_t byte);
  // Seconds with three decimals: "1.250".
  void PutSeconds(double seconds);

  // Where the report's text is now; the text written since a mark.
  std::size_t Mark() const { return static_cast<std::size_t>(p_ - text_.data_.data()); }
  std::string_view Since(std::size_t mark) const { return {text_.data_.data() + mark, Mark() - mark}; }

  void Done();

 private:
  // Room for `size` more characters at p_.
  void Ensure(std::size_t size) {
    if (static_cast<std::size_t>(end_ - p_) < size) Grow(size);
  }
  void Grow(std::size_t size);

  ReportText& text_;
  char* p_;
  char* end_;
};

}  // namespace glowpad::sysex
