// SPDX-License-Identifier: MIT
// The terminating signals while a run without the screen saves a file: each
// is held until the save has stopped and its temporary file is gone, then
// the run ends by it, as it would have without the save.
#pragma once

namespace glowpad::cli {

class SaveSignals {
 public:
  // Catches the terminating signals (those not ignored, as under nohup), and
  // SIGPIPE and SIGXFSZ when another process sends them.
  // `onSignal`, if any, runs in the handler after the signal is recorded
  // (it must be async-signal-safe: writing to a descriptor that a wait
  // polls, so that the wait ends whichever thread the signal came to).
  explicit SaveSignals(void (*onSignal)() = nullptr);
  // Gives each signal its previous action back.
  ~SaveSignals();
  SaveSignals(const SaveSignals&) = delete;
  SaveSignals& operator=(const SaveSignals&) = delete;

  // A terminating signal has come since the constructor.
  bool Caught() const;
  // Ends the process by the signal that came, with its default action; returns
  // at once when none came.
  void EndIfCaught();
};

}  // namespace glowpad::cli
