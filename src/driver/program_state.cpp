/*
 * Reads sysexFrame one number per call, starting over after the ninth.
 */
#include "driver/program_state.h"

namespace glowpad {

int ReadFrameNumber(ProgramState& state) {
  const int number = sysexFrame[state.frameReadPosition % sysexFrame.size()];
  ++state.frameReadPosition;
  return number;
}

}  // namespace glowpad
