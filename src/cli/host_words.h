// SPDX-License-Identifier: MIT
// The words of --help that name the host's own things: its MIDI ports, what
// the full screen runs in and where the manual is. The build compiles one of
// the two definitions (host_words_posix.cpp, windows/host_words_windows.cpp).
#pragma once

#include <string_view>

namespace glowpad::cli {

struct HostWords {
  std::string_view portOption;  // the -p entry of the options, each line ended
  std::string_view helpOption;  // the -h entry
  std::string_view fullScreen;  // the end of "Glowpad runs full screen and ..."
};

const HostWords& TheHostWords();

}  // namespace glowpad::cli
