// SPDX-License-Identifier: MIT
// A Windows error as a user reads it: the system's own text and the number.
#pragma once

#include <string>

namespace glowpad::host {

// "Access is denied (Windows error 5)": the text of a Win32 error code, or
// of an NTSTATUS (0xC...) code, which some layers pass on as it is; just
// "Windows error 0xC00000CB" where the system has no text for it.
std::string WindowsErrorText(unsigned long code);

}  // namespace glowpad::host
