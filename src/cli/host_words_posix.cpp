// SPDX-License-Identifier: MIT
#include "cli/host_words.h"

namespace glowpad::cli {

const HostWords& TheHostWords() {
  // The option table's own help texts name this host's ports and sources.
  static constexpr HostWords kWords{"", "", "", "",
                                    "needs a terminal of at least 80x25 (it opens\n"
                                    "/dev/tty).\n"
                                    "See glowpad(1) for the screen, the .SYX format and the exit status.\n"};
  return kWords;
}

}  // namespace glowpad::cli
