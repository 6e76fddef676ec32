// SPDX-License-Identifier: MIT
// The console of the machine the program runs on: the controlling terminal on
// Linux, the console window on Windows. The build compiles one backend, and
// with it the two functions below.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/keys.h"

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

 protected:
  // std::chrono::steady_clock, the clock the sound outputs' threads time the
  // tones by.
  double Now() override;
  // Keys read meanwhile stay buffered, stamped with the time they came.
  void WaitUntil(double monotonic) final;
  // How each turn of a wait begins: throws TerminationRequest once the run was
  // ended from outside, runs the background work that is due, presents the
  // frame and reads the input that came. Returns the background work's
  // next deadline.
  std::optional<double> BeginWaitTurn();
  // Reads the input that came, without blocking.
  virtual void ReadInput() = 0;
  // Blocks until input comes, the console is woken or `deadline` passes.
  virtual void AwaitEvents(std::optional<double> deadline) = 0;
};

// Takes over the console. nullptr and a one-line reason when there is none
// the program can run in.
std::unique_ptr<HostConsole> OpenHostConsole(std::string* error);

// Ends the process the way the termination `signal` (a TerminationSignal
// value) ends a program: on Linux the signal is raised again.
[[noreturn]] void EndByTermination(int signal);

// The same on every host (host_console.cpp):

// The earlier of two deadlines; none stands for no deadline.
std::optional<double> Earlier(std::optional<double> a, std::optional<double> b);

// While the size notice hides the screen only the keys it names get through:
// Esc and the answers to the quit question. Anything else would be typed into
// a field nobody can see.
bool AnswersSizeNotice(KeyCode key);

}  // namespace glowpad
