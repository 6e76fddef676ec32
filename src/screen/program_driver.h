// SPDX-License-Identifier: MIT
// The program's flow: start-up, the banner, and one pass after another
// (message, SysEx view, file name) until the user quits.
#pragma once

#include "console/console.h"
#include "screen/program_state.h"
#include "screen/questions.h"  // AskQuit, the question both input phases ask

namespace glowpad::screen {

// Runs the whole program on `console` and hands back the exit status: 0 after
// a Y answer to the quit question, 1 after a failure report, 128 + signal when
// a termination signal ended the run.
int RunProgram(Console& console, ProgramState& state);

}  // namespace glowpad::screen
