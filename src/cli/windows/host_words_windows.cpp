// SPDX-License-Identifier: MIT
#include "cli/host_words.h"

namespace glowpad::cli {

// Holds the wording that is particular to Windows, such as port naming, the extra help switch and
// the console's needs, and hands out a reference to a single constant.
const HostWords& TheHostWords() {
  // The strings are matched to the fields of HostWords by position, so their order must follow its
  // declaration. Being static, the object outlives the call and the returned reference stays
  // valid.
  static constexpr HostWords kWords{
      "send to a WinMM MIDI output: its number as -l lists\n"
      "it (-p 0), or a unique beginning of its name (-p mt32)",
      "watch what software puts on the displays: full\n"
      "screen in a console, else one line per System\n"
      "Exclusive message (time in ms, source, kind,\n"
      "verdict, text), tab-separated; it listens on\n"
      "the first WinMM MIDI input device",
      "with --monitor: a WinMM MIDI input device, its\n"
      "number as -l lists it (--from 0) or a unique\n"
      "beginning of its name; or SONG.MID, played in\n"
      "song time without sound",
      ", /?",
      "needs a console window of at least 80x25 (it\n"
      "opens CONIN$ and CONOUT$).\n"
      "README.txt beside glowpad.exe tells more; the full manual is README.md and\n"
      "doc/windows.md in Glowpad's sources.\n"};
  return kWords;
}

}  // namespace glowpad::cli
