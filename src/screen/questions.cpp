// SPDX-License-Identifier: MIT
#include "screen/questions.h"

#include <optional>

namespace glowpad::screen {

namespace {

// The answer a key gives: Y or N in either case; no answer for any other key.
std::optional<bool> YesNoAnswer(KeyCode key) {
  switch (key) {
    case 'Y':
    case 'y': return true;
    case 'N':
    case 'n': return false;
    default: return std::nullopt;
  }
}

}  // namespace

bool WaitForYesNo(Console& console) {
  for (;;) {
    if (const std::optional<bool> answer = YesNoAnswer(console.WaitKey())) return *answer;
  }
}

bool AskQuit(Console& console) {
  console.Tone(1000, 0.2f);
  console.Tone(300, 0.2f);
  console.MoveCursor(25, 1);
  console.SetColors(0, 7);
  console.WriteText("Do you want to quit? ");
  console.SetColors(7, 0);
  return WaitForYesNo(console);
}

bool AskOverwrite(Console& console) {
  console.Tone(1000, 0.5f);
  console.Tone(800, 0.1f);
  console.MoveCursor(25, 1);
  console.WriteText("Overwrite existing file? ");
  return WaitForYesNo(console);
}

}  // namespace glowpad::screen
