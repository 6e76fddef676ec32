// SPDX-License-Identifier: MIT
// A build without WinMM: no entry for it.
#include "midi/port_backends.h"

namespace glowpad::midi {

const WinmmBackend kWinmmBackend{nullptr, nullptr, nullptr};

}  // namespace glowpad::midi
