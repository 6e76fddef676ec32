#include "driver/sysex_view.h"

#include <cstdio>

namespace glowpad {

namespace {

// Sum of the display address bytes 20h 00h 00h, where the checksum starts.
constexpr int kAddressSum = 32;
// The first view line holds exactly 16 bytes, so no byte is split.
constexpr std::size_t kViewLineLength = 48;
constexpr int kViewColumn = 7;

std::string HexByte(int value) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", value & 0xFF);
  return digits;
}

}  // namespace

void BuildSysexView(ProgramState& state) {
  int sum = kAddressSum;
  for (unsigned char c : state.messageText) sum += c;
  state.checksum = (128 - sum % 128) % 128;

  std::string view = "F0 41 10 16 12 20 00 00 ";
  for (unsigned char c : state.messageText) view += HexByte(c) + " ";
  view += HexByte(state.checksum) + " F7";
  state.hexView = std::move(view);
}

void ShowSysexView(Console& console, ProgramState& state) {
  BuildSysexView(state);
  console.SetTextRegion(14, 24);
  console.ConsoleClear();
  console.MoveCursor(std::nullopt, kViewColumn);
  console.WriteLine("The SYSX message is:");
  console.WriteLine("");
  const std::string_view view = state.hexView;
  console.MoveCursor(std::nullopt, kViewColumn);
  console.WriteLine(view.substr(0, kViewLineLength));
  if (view.size() > kViewLineLength) {
    console.MoveCursor(std::nullopt, kViewColumn);
    console.WriteLine(view.substr(kViewLineLength));
  }
}

}  // namespace glowpad
