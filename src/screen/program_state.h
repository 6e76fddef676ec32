// SPDX-License-Identifier: MIT
// State of the main module, alive for the whole run and shared by its phases.
#pragma once

#include <cstdint>
#include <string>

#include "store/dos_store.h"
#include "editor/field_editor.h"
#include "sysex/display_message.h"

namespace glowpad::midi {
class MidiOutput;
}

namespace glowpad::screen {

class LiveDisplay;

struct ProgramState {
  std::string messageText;
  std::string fileName;

  // The unit the message is for, and whether its text is padded.
  sysex::DisplaySettings display;

  store::FailureTrap trap;

  EditorState editor;
  store::FileSystem* fileSystem = &store::HostFileSystem();

  // --port: the output the message field is shown on, live; nullptr: none.
  midi::MidiOutput* midiOutput = nullptr;
  // While the passes run with an output: the live display sending to it.
  LiveDisplay* liveDisplay = nullptr;
};

}  // namespace glowpad::screen
