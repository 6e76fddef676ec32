// SPDX-License-Identifier: MIT
// Win32 error codes as the errno values the file seam's callers take.
#pragma once

namespace glowpad::store {

// The errno value for a Win32 error code. A code with no errno of its own
// comes back as a value of its own beyond the runtime's, which HostErrorText
// turns into the system's text and the number.
int ErrnoForWin32Error(unsigned long error);

// The Windows code ErrnoForWin32Error kept in `error`, or 0.
unsigned long Win32ErrorOfErrno(int error);

}  // namespace glowpad::store
