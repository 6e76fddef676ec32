/*
 * Runs the program as repeated passes over one ProgramState: edit the message, show its bytes,
 * then name and save the file. The texts stay in the state, so a new pass starts from the previous
 * ones. A phase that returns false ends the loop with exit code 0, a Failure gives 1, and a
 * TerminationRequest gives 128 plus the signal number.
 */
#include "driver/program_driver.h"

#include <optional>

#include "driver/failure_report.h"
#include "driver/name_phase.h"
#include "driver/sysex_view.h"

namespace glowpad {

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
  console.HideKeyLine();
  console.ConsoleClear();
  ShowBanner(console);
}

// Blanks rows 14..25; the banner and the message prompts stay.
void ClearWorkArea(Console& console) {
  console.SetTextRegion(14, 24);
  console.ConsoleClear();
  // The region is lifted before the message prompts are written on rows 11 and 12, which lie
  // outside it.
  console.ResetTextRegion();
}

void ShowMessagePrompts(Console& console) {
  console.MoveCursor(11, 7);
  console.WriteText("Enter or edit");
  console.MoveCursor(std::nullopt, 50);
  console.WriteText("Press ENTER or PgDn to accept");
  console.MoveCursor(12, 10);
  console.WriteText("your message - ->");
  console.MoveCursor(std::nullopt, 50);
  console.WriteLine("Press ESC to quit");
}

// False when the user quit.
bool RunMessagePhase(Console& console, ProgramState& state) {
  ShowMessagePrompts(console);
  console.SetColors(0, 7);
  // These bounds stay in the state and also serve the file name field: columns 28 to 47, 20
  // characters.
  state.fieldLeft = 28;
  state.fieldRight = 47;
  console.MoveCursor(12, 28);
  do {
    EditField(console, state.editor, state.messageText, state.fieldLeft, state.fieldRight,
              state.lastKey, kSevenBitCharacters);
  } while (state.lastKey != kKeyEnter && state.lastKey != kKeyEsc && state.lastKey != kKeyPgDn);
  // N goes on with the message as edited so far.
  if (state.lastKey == kKeyEsc && AskQuit(console)) return false;
  console.SetColors(7, 0);
  return true;
}

// One pass; false when the user quit.
bool RunPass(Console& console, ProgramState& state) {
  ClearWorkArea(console);
  // The message comes first because the view is built from the text it stores.
  if (!RunMessagePhase(console, state)) return false;
  ShowSysexView(console, state);
  return RunNamePhase(console, state);
}

// The answer a key gives: Y or N in either case; no answer for any other key.
std::optional<bool> YesNoAnswer(KeyCode key) {
  switch (key) {
    case 'Y': case 'y': return true;
    case 'N': case 'n': return false;
    default: return std::nullopt;
  }
}

}  // namespace

// Other keys are ignored. The condition tests whether there is an answer, not its value, so N also
// ends the wait, returning false.
bool WaitForYesNo(Console& console) {
  for (;;) {
    if (const std::optional<bool> answer = YesNoAnswer(console.WaitKey())) return *answer;
  }
}

// True means quit. The colors are back to normal before the wait, so callers need not restore them
// after either answer.
bool AskQuit(Console& console) {
  console.Tone(1000, 0.2f);
  console.Tone(300, 0.2f);
  console.MoveCursor(25, 1);
  console.SetColors(0, 7);
  console.WriteText("Do you want to quit? ");
  console.SetColors(7, 0);
  return WaitForYesNo(console);
}

int RunProgram(Console& console) {
  ProgramState state;
  return RunProgram(console, state);
}

int RunProgram(Console& console, ProgramState& state) {
  try {
    // A handler does not cover its sibling handlers, so the outer try is what catches a
    // termination request raised while the failure report is being written.
    try {
      StartUp(console);
      while (RunPass(console, state)) {
      }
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

}  // namespace glowpad
