// SPDX-License-Identifier: MIT
// The failure report: what a failure that ends the run writes.
#pragma once

#include <string>
#include <string_view>

#include "base/failure.h"
#include "console/console.h"

namespace glowpad::screen {

// The fixed text of a failure number ("Bad file name", ...).
std::string_view FailureText(int number);

// "\r\n<text> in line 0 of module GLOWPAD  at address SSSS:OOOO\r\n".
std::string FailureReportText(const Failure& failure);

// Writes the report through standard output and, when standard input and
// output are both the console, waits for a key after
// "Hit any key to return to system".
void WriteFailureReport(Console& console, const Failure& failure);

}  // namespace glowpad::screen
