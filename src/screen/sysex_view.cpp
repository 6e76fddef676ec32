// SPDX-License-Identifier: MIT
#include "screen/sysex_view.h"

#include <string_view>

#include "screen/live_display.h"

namespace glowpad::screen {

namespace {

// A view line holds exactly 16 bytes, so no byte is split. The MT-32's
// message takes two lines at most; the longer ones take a third.
constexpr std::size_t kViewLineLength = 48;
constexpr int kViewColumn = 7;

}  // namespace

void ShowSysexView(Console& console, const ProgramState& state, const sysex::Message& message) {
  console.SetTextRegion(14, 24);
  console.ConsoleClear();
  RedrawStatusLine(console, state);
  console.MoveCursor(std::nullopt, kViewColumn);
  console.WriteLine("The SYSX message is:");
  console.WriteLine("");
  const std::string_view view = message.hex();
  std::size_t at = 0;
  do {
    console.MoveCursor(std::nullopt, kViewColumn);
    console.WriteLine(view.substr(at, kViewLineLength));
    at += kViewLineLength;
  } while (at < view.size());
}

}  // namespace glowpad::screen
