// SPDX-License-Identifier: MIT
// What python3-mido reads in a MIDI file (tests/support/mido_dump.py), for
// checking the files Glowpad writes with a reader that is not its own.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_directory.h"
#include "sysex/display_message.h"

namespace glowpad {

// The first Python that has mido: Debian's package installs it for the
// system's python3, which need not be the first on PATH.
inline std::string PythonWithMido() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(python) + " -c 'import mido' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return "";
}

// The script's output for `file`, or a line starting with "error:".
inline std::string DumpWithMido(const sysex::Bytes& file) {
  const std::string python = PythonWithMido();
  if (python.empty()) return "error: no python3 with mido (install python3-mido)";
  ScratchDirectory scratch("/tmp/gpmidoXXXXXX");
  const std::filesystem::path path = scratch.path() / "song.mid";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const std::filesystem::path script = std::filesystem::path(GLOWPAD_TESTS_DIR) / "support" / "mido_dump.py";
  const std::string command = python + " '" + script.string() + "' '" + path.string() + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "error: popen";
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (pclose(pipe) != 0) return "error: " + output;
  return output;
}

}  // namespace glowpad
