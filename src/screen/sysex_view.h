// SPDX-License-Identifier: MIT
// The accepted message's hexadecimal view on rows 14..17.
#pragma once

#include "console/console.h"
#include "screen/program_state.h"
#include "sysex/display_message.h"

namespace glowpad::screen {

// Shows the message's view; leaves the text region at rows 14..24.
void ShowSysexView(Console& console, const ProgramState& state, const sysex::Message& message);

}  // namespace glowpad::screen
