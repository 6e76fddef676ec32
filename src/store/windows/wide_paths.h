// SPDX-License-Identifier: MIT
// UTF-8, the program's own text, and UTF-16, what Windows' file and console
// calls take.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glowpad::store {

// nullopt for bytes that are no UTF-8.
std::optional<std::wstring> WideFromUtf8(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// The errno value for a Win32 error code, for the file seam's callers.
int ErrnoForWin32Error(unsigned long error);

}  // namespace glowpad::store
