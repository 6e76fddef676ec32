// SPDX-License-Identifier: MIT
// The Windows console's key events as PC keys. Pure: an event in, key codes
// out, so the mapping is tested without a console.
#pragma once

#include <vector>

#include "console/keys.h"

namespace glowpad {

// One KEY_EVENT_RECORD, field for field.
struct ConsoleKeyEvent {
  bool down = true;
  unsigned repeat = 1;
  unsigned virtualKey = 0;  // VK_...
  unsigned scanCode = 0;
  char16_t character = 0;     // a UTF-16 unit, 0 for none
  unsigned controlState = 0;  // ..._PRESSED and ENHANCED_KEY bits
};

// The PC keys the event types, `repeat` times over: a character 1..255 in
// code page 437, or the extended key for the virtual-key code with the
// modifiers held. Nothing for a release, a modifier key alone, a key the PC
// keyboard lacks, a character code page 437 lacks, and the keypad keys that
// Alt holds for typing a character code (which comes with Alt's release).
std::vector<KeyCode> PcKeysFor(const ConsoleKeyEvent& event);

}  // namespace glowpad
