// SPDX-License-Identifier: MIT
// Text helpers for matching a PORT argument against port names: ASCII
// case-insensitive comparisons, whole decimal numbers and the error texts the
// port tables share.
#pragma once

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace glowpad::midi {

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool BeginsIgnoringCase(std::string_view text, std::string_view beginning);
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

// A whole decimal number, or nullopt (also when it does not fit `Int`).
template <typename Int>
std::optional<Int> WholeNumber(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  Int value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// `text` in double quotes.
std::string Quoted(std::string_view text);

// The error when no port matches `argument`.
std::string NoMatch(std::string_view argument);

// The error when several ports match `argument`: each of `candidates` as the
// table names it.
std::string Ambiguous(std::string_view argument, std::span<const std::string> candidates);

}  // namespace glowpad::midi
