// SPDX-License-Identifier: MIT
// Ownership of the controlling terminal: the /dev/tty descriptor, raw mode and
// its undo, the window size, and the signals that concern the terminal. Signal
// handlers only record the signal and write a byte to a self-pipe; the console
// acts on them between frames.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

#include "console/terminal/terminal_renderer.h"

namespace glowpad {

// What the signal handlers recorded since the last look.
struct SignalEvents {
  bool resized = false;        // SIGWINCH
  bool continued = false;      // SIGCONT
  bool stopRequested = false;  // SIGTSTP
};

// Writes all of `bytes` to `fd`, riding out EINTR, short writes and a full
// non-blocking descriptor; false on any other error.
bool WriteAll(int fd, std::string_view bytes);

class TerminalSession {
 public:
  // Opens /dev/tty and reads its modes, changing nothing. nullptr and a
  // one-line reason when there is no terminal.
  static std::unique_ptr<TerminalSession> Open(std::string* error);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Installs the signal handlers and enters raw mode. `crashReset` is
  // written to the terminal by the crash handler.
  void Start(const std::string& crashReset);

  int Fd() const { return fd_; }
  // Readable whenever a signal arrived; drained by TakeSignalEvents.
  int WakeFd() const;
  unsigned char EraseCharacter() const { return saved_.c_cc[VERASE]; }

  void EnterRawMode();
  void LeaveRawMode();  // the modes from before the start, after pending output is sent
  bool InRawMode() const { return raw_; }
  TerminalSize QuerySize() const;

  // Writes everything, across short writes and interrupts. False when the
  // terminal is gone.
  bool Write(std::string_view bytes);
  // Appends what the terminal has ready, without waiting. False when the
  // terminal cannot be read any more (hung up, or lost to another session).
  bool ReadAvailable(std::string& into);

  SignalEvents TakeSignalEvents();
  // The terminating signal that arrived first (SIGTERM, SIGQUIT, ...), or 0.
  int TerminationSignal() const;
  // The terminal hung up: treated as SIGHUP.
  void NoteHangup();
  // Stops the process as SIGTSTP's default action would; returns once continued.
  void StopProcess();
  // Puts back the signal actions from before Open (idempotent).
  void UninstallSignalHandlers();

 private:
  TerminalSession(int fd, const termios& saved);

  int fd_;
  termios saved_;
  bool raw_ = false;
  bool handlersInstalled_ = false;
};

}  // namespace glowpad
