// SPDX-License-Identifier: MIT
// The console of the machine the program runs on: the controlling terminal on
// Linux, the console window on Windows. The build compiles one backend, and
// with it the two functions below.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"

namespace glowpad {

class HostConsole : public Console {
 public:
  using Console::Console;

  // Draws the last frame and hands the console back as it was: its modes
  // restored, the cursor below where the program's cursor stood. Idempotent.
  virtual void Restore() = 0;
  // What ended the run from outside (a terminating signal's number, a
  // console control event), or 0.
  virtual int TerminationSignal() const = 0;
};

// Takes over the console. nullptr and a one-line reason when there is none
// the program can run in.
std::unique_ptr<HostConsole> OpenHostConsole(std::string* error);

// Ends the process the way the termination `signal` (a TerminationSignal
// value) ends a program: on Linux the signal is raised again.
[[noreturn]] void EndByTermination(int signal);

}  // namespace glowpad
