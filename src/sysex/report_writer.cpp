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
  // At least doubling keeps repeated growth cheap: 4000 characters in a room of 4096, asked for
  // 4096 more, get max(8192, 8096) = 8192.
  if (data_.size() - size_ < most) data_.resize(std::max(data_.size() * 2, size_ + most));
}

ReportWriter::ReportWriter(ReportText& text) : text_(text) {
  text_.Reserve(kRoomStep);
  p_ = text_.end();
  end_ = text_.roomEnd();
}

void ReportWriter::Done() { text_.size_ = Mark(); }

void ReportWriter::Grow(std::size_t size) {
  // Settles size_ first: Reserve measures from it and end() returns to it, so unsettled text would
  // be overwritten.
  Done();
  text_.Reserve(std::max(size, kRoomStep));
  // The resize may have moved the buffer.
  p_ = text_.end();
  end_ = text_.roomEnd();
}

void ReportWriter::PutSeconds(double seconds) {
  constexpr std::size_t kMost = 40;
  char text[kMost];
  const int length = std::snprintf(text, kMost, "%.3f", seconds);
  // snprintf returns the length it wanted, negative on failure; the clamp keeps the view within
  // the 39 characters stored.
  Put(std::string_view(text, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(kMost) - 1))));
}

}  // namespace glowpad::sysex
