// SPDX-License-Identifier: MIT
// A build without the ALSA sequencer: no entry for it.
#include "midi/port_backends.h"

namespace glowpad::midi {

const AlsaBackend kAlsaBackend{nullptr, nullptr};

}  // namespace glowpad::midi
