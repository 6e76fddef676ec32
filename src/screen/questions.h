// SPDX-License-Identifier: MIT
// The yes/no questions on row 25: whether to quit, whether to overwrite.
#pragma once

#include "console/console.h"

namespace glowpad::screen {

// Reads keys until Y or N (either case); true for Y. Every other key, each
// extended key included, is read and dropped.
bool WaitForYesNo(Console& console);

// The quit confirmation: true when the user answers Y.
bool AskQuit(Console& console);

// The overwrite confirmation: true when the user answers Y.
bool AskOverwrite(Console& console);

}  // namespace glowpad::screen
