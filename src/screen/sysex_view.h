// SPDX-License-Identifier: MIT
// The MT-32 display System Exclusive message for the current text, its Roland
// checksum and its hexadecimal view on rows 14..17.
#pragma once

#include "console/console.h"
#include "screen/program_state.h"
#include "sysex/display_message.h"

namespace glowpad::screen {

// The message for the state's text (padded to 20 characters when asked) and
// device: the bytes the view shows and the file store saves.
sysex::Bytes MessageBytes(const ProgramState& state);

// From messageText, sets checksum and hexView.
void BuildSysexView(ProgramState& state);

// Builds the view and shows it; leaves the text region at rows 14..24.
void ShowSysexView(Console& console, ProgramState& state);

}  // namespace glowpad::screen
