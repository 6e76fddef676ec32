// SPDX-License-Identifier: MIT
// A host call that a signal interrupted (EINTR) is simply made again: the
// program's handlers only set flags, so nothing is lost by retrying.
#pragma once

#include <cerrno>

namespace glowpad::host {

// Calls `call` until it returns something other than -1 with errno EINTR,
// and returns that.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

}  // namespace glowpad::host
