// State of the main module, alive for the whole run and shared by its phases.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "editor/field_editor.h"

namespace glowpad {

class FileSystem;

// The MT-32 display message frame, read in order: the eight numbers before the
// text, then the one after the checksum.
inline constexpr std::array<int, 9> sysexFrame{240, 65, 16, 22, 18, 32, 0, 0, 247};

struct ProgramState {
  std::string messageText;
  std::string fileName;
  KeyCode lastKey = 0;
  int fieldLeft = 28;
  int fieldRight = 47;

  int checksum = 0;
  std::string hexView;
  std::size_t frameReadPosition = 0;  // read position in sysexFrame

  int probeError = 0;
  bool trapArmed = false;  // armed by the first probe, never disarmed

  EditorState editor;
  FileSystem* fileSystem = nullptr;  // nullptr: the host's own
};

// Reads the next number of sysexFrame.
int ReadFrameNumber(ProgramState& state);

}  // namespace glowpad
