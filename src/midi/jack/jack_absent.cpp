// SPDX-License-Identifier: MIT
// A build without JACK: no entry for it.
#include "midi/port_backends.h"

namespace glowpad::midi {

const JackBackend kJackBackend{nullptr, nullptr, nullptr};

}  // namespace glowpad::midi
