// SPDX-License-Identifier: MIT
// The file-name phase: asks for a name, makes it a .SYX name, asks before an
// existing file is overwritten, saves, and confirms.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "screen/program_state.h"
#include "sysex/display_message.h"
#include "screen/questions.h"  // AskOverwrite, the question this phase asks

namespace glowpad::screen {

// Returns true when the next pass is to begin, false when the user quit.
// `message` is what a save writes.
bool RunNamePhase(Console& console, ProgramState& state, const sysex::Message& message);

// Waits `seconds` without using the CPU; typed keys stay buffered.
void Pause(Console& console, float seconds);

// The typed name cut before its first "." (a name starting with "." becomes
// empty).
std::string CutAtFirstDot(std::string_view name);

}  // namespace glowpad::screen
