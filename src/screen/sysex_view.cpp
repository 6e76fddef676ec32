// SPDX-License-Identifier: MIT
#include "screen/sysex_view.h"

#include <string_view>

#include "screen/live_display.h"

namespace glowpad::screen {

namespace {

// The first view line holds exactly 16 bytes, so no byte is split.
constexpr std::size_t kViewLineLength = 48;
constexpr int kViewColumn = 7;

}  // namespace

void ShowSysexView(Console& console, const ProgramState& state, const sysex::Message& message) {
  console.SetTextRegion(14, 24);
  console.ConsoleClear();
  RedrawStatusLine(state);
  console.MoveCursor(std::nullopt, kViewColumn);
  console.WriteLine("The SYSX message is:");
  console.WriteLine("");
  const std::string_view view = message.hex();
  console.MoveCursor(std::nullopt, kViewColumn);
  console.WriteLine(view.substr(0, kViewLineLength));
  if (view.size() > kViewLineLength) {
    console.MoveCursor(std::nullopt, kViewColumn);
    console.WriteLine(view.substr(kViewLineLength));
  }
}

}  // namespace glowpad::screen
