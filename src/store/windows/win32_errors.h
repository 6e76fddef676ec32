// SPDX-License-Identifier: MIT
// Win32 error codes as the errno values the file seam's callers take.
#pragma once

namespace glowpad::store {

// The errno value for a Win32 error code.
int ErrnoForWin32Error(unsigned long error);

}  // namespace glowpad::store
