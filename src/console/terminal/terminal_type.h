// SPDX-License-Identifier: MIT
// What kind of terminal TERM names, from its terminfo entry: whether it can
// place the cursor at all, and whether it has colours.
#pragma once

#include <optional>
#include <string>

#include "console/terminal/terminal_renderer.h"

namespace glowpad {

// The traits of the terminal type `term` (TERM's value, or nullptr when it
// is not set), as far as they follow from the type; `fd` is the terminal
// (or -1). nullopt and a one-line reason for a terminal that cannot show a
// full screen: no cursor addressing, or a type that terminfo does not know
// and that is not of a family taking the xterm sequences.
std::optional<TerminalTraits> ReadTerminalType(const char* term, int fd, std::string* error);

}  // namespace glowpad
