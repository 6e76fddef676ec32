// SPDX-License-Identifier: MIT
// UTF-8, the program's own text, and UTF-16, what Windows' calls take and give.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glowpad::host {

// nullopt for bytes that are no UTF-8.
std::optional<std::wstring> WideFromUtf8(std::string_view text);
// Bytes that are no UTF-8 become U+FFFD: for text that is shown.
std::wstring WideFromUtf8Replacing(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

}  // namespace glowpad::host
