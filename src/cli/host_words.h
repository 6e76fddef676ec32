// SPDX-License-Identifier: MIT
// The words of --help that name the host's own things: its MIDI ports, the
// other spelling of --help, what the full screen runs in and where the
// manual is. The build compiles one of the two definitions
// (host_words_posix.cpp, windows/host_words_windows.cpp).
#pragma once

#include <string_view>

namespace glowpad::cli {

// An empty help text leaves the option table's own.
struct HostWords {
  std::string_view portHelp;     // -p's help text, lines apart by '\n'
  std::string_view monitorHelp;  // --monitor's, where it listens
  std::string_view fromHelp;     // --from's, the sources it takes
  std::string_view helpAlias;    // after "-h, --help" in its entry ("" for none)
  std::string_view fullScreen;   // the end of "Glowpad runs full screen and ...", each line ended
};

const HostWords& TheHostWords();

}  // namespace glowpad::cli
