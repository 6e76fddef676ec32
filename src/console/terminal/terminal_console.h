// SPDX-License-Identifier: MIT
// The console on a real terminal: the screen drawn at the top-left of the
// controlling terminal's normal screen, keys decoded from its input, the clock
// from the system, and every wait a blocking poll() on the terminal, the
// session's signal pipe and the console's own wake-up descriptor (Post).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/host_console.h"
#include "console/terminal/key_decoder.h"
#include "console/terminal/terminal_renderer.h"
#include "console/terminal/terminal_session.h"

namespace glowpad {

class TerminalConsole : public HostConsole {
 public:
  // Opens /dev/tty, enters raw mode, clears the terminal. nullptr and a
  // one-line reason when there is no terminal.
  static std::unique_ptr<TerminalConsole> Open(std::string* error);
  ~TerminalConsole() override;

  // Draws the last frame and hands the terminal back: its modes restored, the
  // cursor below where the program's cursor stood. Idempotent.
  void Restore() override;
  // The terminating signal that arrived (SIGTERM, SIGQUIT, ...), or 0.
  int TerminationSignal() const override;

  bool StandardInputIsConsole() const override;
  bool StandardOutputIsConsole() const override;
  void Present() override;

 protected:
  KeyCode TakeKey() override;
  void WaitForInput() override;
  void DropTypeahead() override;
  bool MonochromeAdapter() const override { return monochrome_; }
  bool WriteRedirectedOutput(std::string_view text) override;
  void WriteStandardError(std::string_view text) override;

 private:
  TerminalConsole(std::unique_ptr<TerminalSession> session, TerminalTraits traits);

  void ReadInput() override;
  // Acts on the resizes, stops and continues recorded since the last frame.
  void ApplySignalEvents();
  // Hands the terminal back, stops until continued, then takes it again.
  void Suspend();
  // Raw mode again and a full redraw: the terminal's modes and contents are unknown.
  void Resume();
  // Appends the current frame and the bells rung since the last one.
  void AppendFrame(std::string& out);
  void SendLastFrame();
  // Blocks until the terminal has input, a signal arrives or the deadline passes.
  void AwaitEvents(std::optional<double> deadline) override;
  void Send(std::string_view bytes);

  std::unique_ptr<TerminalSession> session_;
  TerminalRenderer renderer_;
  KeyDecoder decoder_;
  bool monochrome_;            // a terminal of fewer than 8 colours
  int wakeFd_;                 // an eventfd that Post writes to; -1 if none could be made
  std::string pendingOutput_;  // bells rung since the last frame
  bool restored_ = false;
};

}  // namespace glowpad
