// SPDX-License-Identifier: MIT
#include "screen/name_phase.h"

#include "store/dos_store.h"
#include "screen/input_phase.h"
#include "screen/live_display.h"
#include "screen/questions.h"
#include "base/cp437.h"

namespace glowpad::screen {

namespace {

constexpr float kDeclinedPauseSeconds = 0.2f;

constexpr PromptLine kNamePrompts[] = {
    {19, 7, "Enter or edit", false},
    {std::nullopt, 50, "Press ENTER to accept", true},
    {20, 10, "file name - - - >", false},
    {std::nullopt, 50, "Press ESC to quit", true},
    {21, 50, "or PgUp to re-edit message", false},
};

KeyCode EditFileName(Console& console, ProgramState& state) {
  console.SetColors(0, 7);
  console.MoveCursor(20, kFieldLeft);
  const KeyCode key = EditUntil(console, state, state.fileName, kAnyCharacters, {kKeyEnter, kKeyEsc, kKeyPgUp});
  console.SetColors(7, 0);
  return key;
}

}  // namespace

// Without a dot, find gives npos and substr keeps the whole name.
std::string CutAtFirstDot(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

void Pause(Console& console, float seconds) { console.Sleep(seconds); }

bool RunNamePhase(Console& console, ProgramState& state, const sysex::Message& message) {
  for (;;) {
    WritePrompts(console, kNamePrompts);
    const KeyCode key = EditFileName(console, state);
    // AskQuit is true for Y, hence the inversion; N starts the next pass instead of returning to
    // this field.
    if (key == kKeyEsc) return !AskQuit(console);

    // Cutting first makes ".SYX" count as no name, and turns a "SONG.SYX" kept from an earlier
    // pass into "SONG", so the suffix is not doubled.
    state.fileName = CutAtFirstDot(state.fileName);
    if (state.fileName.empty() || key == kKeyPgUp) return true;
    state.fileName += ".SYX";

    // The probe also arms the trap, so a failure in the write below is recorded there too.
    if (store::FileExists(*state.fileSystem, state.trap, state.fileName) && !AskOverwrite(console)) {
      // Starting at row 19 leaves the SysEx view above on screen while the name is asked again.
      console.SetTextRegion(19, 25);
      console.ConsoleClear();
      RedrawStatusLine(console, state);
      Pause(console, kDeclinedPauseSeconds);
      continue;
    }
    // A failed save throws Failure to RunProgram, so the confirmation below appears only after a
    // successful write.
    store::WriteSysexFile(*state.fileSystem, state.trap, state.fileName, message.bytes());

    console.MoveCursor(23, 1);
    console.WriteText("Your message is saved in the file ");
    console.WriteLine(UpperCase(state.fileName));
    console.MoveCursor(25, 1);
    console.WriteText("Press a key to continue....");
    console.WaitKey();
    return true;
  }
}

}  // namespace glowpad::screen
