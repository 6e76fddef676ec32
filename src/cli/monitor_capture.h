// SPDX-License-Identifier: MIT
// --capture FILE: every SysEx message received, written as it arrives and
// flushed, as raw bytes (.syx) or as a song of their arrival times (.mid,
// whose track length is brought up to date before every message).
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "monitor/capture_format.h"

namespace glowpad::cli {

class CaptureFile {
 public:
  CaptureFile() = default;
  ~CaptureFile() { Close(); }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  // Creates `path` (an existing file only when `replace`); "" or why not.
  std::string Open(const std::string& path, bool replace);
  // "" or why the write failed; after a failure nothing more is written.
  std::string Write(monitor::Millis at, std::span<const std::uint8_t> message);
  // Ends the song's track; "" or why that failed.
  std::string Close();

 private:
  bool Put(std::span<const std::uint8_t> bytes);
  std::string Failed();

  std::FILE* file_ = nullptr;
  std::string path_;
  bool song_ = false;
  monitor::MidiCapture capture_;
};

}  // namespace glowpad::cli
