// SPDX-License-Identifier: MIT
#include "cli/monitor_capture.h"

#include <cerrno>
#include <cstring>

#include "sysex/midi_file.h"

namespace glowpad::cli {

// Writes a capture through one stream, as raw messages or as a MIDI song whose track length is
// rewritten in place. A null file_ means there is nothing to write to: Write and Close then return
// "", as they do before Open and after a failure or a Close.
std::string CaptureFile::Open(const std::string& path, bool replace) {
  // An existing file is not replaced unless asked.
  if (!replace) {
    if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
      std::fclose(existing);
      return "glowpad: " + path + " exists; add -f to replace it";
    }
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return "glowpad: cannot create " + path + ": " + std::strerror(errno);
  path_ = path;
  song_ = sysex::IsMidiFileName(path);
  if (song_ && !Put(capture_.Start())) return Failed();
  return "";
}

std::string CaptureFile::Write(monitor::Millis at, std::span<const std::uint8_t> message) {
  if (file_ == nullptr) return "";
  if (!song_) return Put(message) ? "" : Failed();
  // The length first: a run killed while the event is written leaves a
  // track that ends inside it, which a reader reports, never one that hides it.
  const sysex::Bytes event = capture_.Event(at, message);
  // The second seek returns to the end, where this event and later ones are appended; without it
  // the event would overwrite the track's start.
  if (std::fseek(file_, monitor::MidiCapture::kTrackLengthOffset, SEEK_SET) != 0 || !Put(capture_.TrackLength()) ||
      std::fseek(file_, 0, SEEK_END) != 0 || !Put(event)) {
    return Failed();
  }
  return "";
}

std::string CaptureFile::Close() {
  if (file_ == nullptr) return "";
  std::string problem;
  if (song_) {
    // End goes first, at the end of the file, so that the length written after it can count it.
    if (!Put(capture_.End()) || std::fseek(file_, monitor::MidiCapture::kTrackLengthOffset, SEEK_SET) != 0 ||
        !Put(capture_.TrackLength())) {
      problem = Failed();
    }
  }
  // Failed has already closed the stream and cleared file_, so a second fclose must be avoided.
  if (file_ != nullptr && std::fclose(file_) != 0 && problem.empty()) {
    problem = "glowpad: writing " + path_ + ": " + std::strerror(errno);
  }
  file_ = nullptr;
  return problem;
}

bool CaptureFile::Put(std::span<const std::uint8_t> bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() && std::fflush(file_) == 0;
}

std::string CaptureFile::Failed() {
  // Built before fclose, which may change errno.
  const std::string why = "glowpad: writing " + path_ + ": " + std::strerror(errno) + "; the capture stops here";
  std::fclose(file_);
  file_ = nullptr;
  return why;
}

}  // namespace glowpad::cli
