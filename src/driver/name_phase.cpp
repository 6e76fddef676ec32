/*
 * Lets the user edit a file name and saves the message under it. RunNamePhase returns false to end
 * the run and true to start another pass, even when nothing was saved. A declined overwrite goes
 * round again with the name kept in ProgramState. Failures thrown by the store pass through to
 * RunProgram.
 */
#include "driver/name_phase.h"

#include "driver/file_store.h"
#include "driver/program_driver.h"
#include "driver/sysex_view.h"
#include "driver/text.h"

namespace glowpad {

namespace {

constexpr float kDeclinedPauseSeconds = 0.2f;

void ShowNamePrompts(Console& console) {
  console.MoveCursor(19, 7);
  console.WriteText("Enter or edit");
  console.MoveCursor(std::nullopt, 50);
  console.WriteLine("Press ENTER to accept");
  console.MoveCursor(20, 10);
  console.WriteText("file name - - - >");
  console.MoveCursor(std::nullopt, 50);
  console.WriteLine("Press ESC to quit");
  console.MoveCursor(21, 50);
  console.WriteText("or PgUp to re-edit message");
}

// EditField stays on the current row, so the row is set first. It also returns when the cursor
// leaves the field; the loop then resumes with the text stored so far.
void EditFileName(Console& console, ProgramState& state) {
  console.SetColors(0, 7);
  console.MoveCursor(20, state.fieldLeft);
  do {
    EditField(console, state.editor, state.fileName, state.fieldLeft, state.fieldRight,
              state.lastKey, kAnyCharacters);
  } while (state.lastKey != kKeyEnter && state.lastKey != kKeyEsc && state.lastKey != kKeyPgUp);
  console.SetColors(7, 0);
}

}  // namespace

// Without a dot the whole name stays; "A.B.C" gives "A", and ".SYX" gives an empty name.
std::string CutAtFirstDot(std::string_view name) {
  return std::string(name.substr(0, name.find('.')));
}

bool AskOverwrite(Console& console) {
  console.Tone(1000, 0.5f);
  console.Tone(800, 0.1f);
  console.MoveCursor(25, 1);
  console.WriteText("Overwrite existing file? ");
  return WaitForYesNo(console);
}

void Pause(Console& console, float seconds) { console.Sleep(seconds); }

bool RunNamePhase(Console& console, ProgramState& state) {
  for (;;) {
    ShowNamePrompts(console);
    EditFileName(console, state);
    if (state.lastKey == kKeyEsc) return !AskQuit(console);

    // After a declined overwrite or an earlier save the name still ends in ".SYX"; cutting first
    // keeps "SONG.SYX" from becoming "SONG.SYX.SYX".
    state.fileName = CutAtFirstDot(state.fileName);
    if (state.fileName.empty() || state.lastKey == kKeyPgUp) return true;
    state.fileName += ".SYX";

    if (FileExists(*state.fileSystem, state.trap, state.fileName) && !AskOverwrite(console)) {
      console.SetTextRegion(19, 25);
      console.ConsoleClear();
      Pause(console, kDeclinedPauseSeconds);
      continue;
    }
    WriteSysexFile(*state.fileSystem, state.trap, state.fileName, MessageBytes(state));

    console.MoveCursor(23, 1);
    console.WriteText("Your message is saved in the file ");
    console.WriteLine(UpperCase(state.fileName));
    console.MoveCursor(25, 1);
    console.WriteText("Press a key to continue....");
    console.WaitKey();
    return true;
  }
}

}  // namespace glowpad
