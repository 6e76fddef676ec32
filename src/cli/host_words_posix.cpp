// SPDX-License-Identifier: MIT
#include "cli/host_words.h"

namespace glowpad::cli {

const HostWords& TheHostWords() {
  static constexpr HostWords kWords{
      "send to a MIDI port (client:port, a client name, or\n"
      "jack:NAME)",
      "",
      "needs a terminal of at least 80x25 (it opens\n"
      "/dev/tty).\n"
      "See glowpad(1) for the screen, the .SYX format and the exit status.\n"};
  return kWords;
}

}  // namespace glowpad::cli
