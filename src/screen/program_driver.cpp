// SPDX-License-Identifier: MIT
#include "screen/program_driver.h"

#include <optional>

#include "screen/failure_report.h"
#include "screen/input_phase.h"
#include "screen/live_display.h"
#include "screen/name_phase.h"
#include "screen/questions.h"
#include "screen/sysex_view.h"

namespace glowpad::screen {

namespace {

void ShowBanner(Console& console) {
  const std::string rule = std::string(24, ' ') + std::string(28, '=');
  console.WriteLine(rule);
  console.WriteLine(std::string(24, ' ') + "Glowpad");
  console.WriteLine(rule);
  console.WriteLine("");
  console.WriteLine("      This program will create Cakewalk SYSX files that will display");
  console.WriteLine("      messages on the display panel of the Roland MT-32 sound module.");
  console.WriteLine("");
  console.WriteLine("      The SYSX files will be given the file type '.SYX'.");
}

void StartUp(Console& console) {
  console.ConsoleClear();
  ShowBanner(console);
}

// Blanks rows 14..25; the banner and the message prompts stay.
void ClearWorkArea(Console& console, const ProgramState& state) {
  console.SetTextRegion(14, 24);
  console.ConsoleClear();
  console.ResetTextRegion();
  RedrawStatusLine(console, state);
}

constexpr PromptLine kMessagePrompts[] = {
    {11, 7, "Enter or edit", false},
    {std::nullopt, 50, "Press ENTER or PgDn to accept", false},
    {12, 10, "your message - ->", false},
    {std::nullopt, 50, "Press ESC to quit", true},
};

// False when the user quit.
bool RunMessagePhase(Console& console, ProgramState& state) {
  WritePrompts(console, kMessagePrompts);
  console.SetColors(0, 7);
  console.MoveCursor(12, kFieldLeft);
  FieldChanged changed;
  if (LiveDisplay* live = state.liveDisplay) {
    changed = [live](std::string_view text) { live->Offer(text); };
  }
  const KeyCode key =
      EditUntil(console, state, state.messageText, kSevenBitCharacters, {kKeyEnter, kKeyEsc, kKeyPgDn}, changed);
  // N goes on with the message as edited so far, as if it had been accepted.
  if (key == kKeyEsc && AskQuit(console)) return false;
  if (state.liveDisplay != nullptr) state.liveDisplay->Accept(state.messageText);
  console.SetColors(7, 0);
  return true;
}

// One pass; false when the user quit.
bool RunPass(Console& console, ProgramState& state) {
  ClearWorkArea(console, state);
  if (!RunMessagePhase(console, state)) return false;
  const sysex::Message message(state.messageText, state.display);
  ShowSysexView(console, state, message);
  return RunNamePhase(console, state, message);
}

// The passes until the user quits, with the live display while an output is
// open. It ends with them: a failure report never sees it.
void RunPasses(Console& console, ProgramState& state) {
  std::optional<LiveDisplay> live;
  if (state.midiOutput != nullptr) live.emplace(console, *state.midiOutput, state.display);
  struct Forget {
    ProgramState& state;
    ~Forget() { state.liveDisplay = nullptr; }
  } forget{state};
  state.liveDisplay = live ? &*live : nullptr;
  while (RunPass(console, state)) {}
}

}  // namespace

int RunProgram(Console& console, ProgramState& state) {
  try {
    try {
      StartUp(console);
      RunPasses(console, state);
      console.StopTones();
      return 0;
    } catch (const Failure& failure) {
      WriteFailureReport(console, failure);
      console.StopTones();
      return 1;
    }
  } catch (const TerminationRequest& request) {
    console.StopTones();
    return 128 + request.signal;
  }
}

}  // namespace glowpad::screen
