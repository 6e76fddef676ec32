// The MT-32 display System Exclusive message for the current text, its Roland
// checksum and its hexadecimal view on rows 14..17.
#pragma once

#include "console/console.h"
#include "driver/program_state.h"

namespace glowpad {

// From messageText, sets checksum and hexView.
void BuildSysexView(ProgramState& state);

// Builds the view and shows it; leaves the text region at rows 14..24.
void ShowSysexView(Console& console, ProgramState& state);

}  // namespace glowpad
