// SPDX-License-Identifier: MIT
// The console on Windows: the screen drawn into the console window's cells,
// keys from its key events, and every wait a blocking wait on the console's
// input, the session's wake-up event (control events, Post) and the deadline.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/host_console.h"
#include "console/windows/console_renderer.h"
#include "console/windows/console_session.h"

namespace glowpad {

class WindowsConsole : public HostConsole {
 public:
  // Opens CONIN$ and CONOUT$, enters raw mode, clears the window. nullptr
  // and a one-line reason when there is no console.
  static std::unique_ptr<WindowsConsole> Open(std::string* error);
  ~WindowsConsole() override;

  void Restore() override;
  int TerminationSignal() const override;

  bool StandardInputIsConsole() const override;
  bool StandardOutputIsConsole() const override;
  void Present() override;

 protected:
  KeyCode TakeKey() override;
  void WaitForInput() override;
  void DropTypeahead() override;
  bool WriteRedirectedOutput(std::string_view text) override;
  void WriteStandardError(std::string_view text) override;

 private:
  explicit WindowsConsole(std::unique_ptr<ConsoleSession> session);

  void ReadInput() override;
  void Resize(TerminalSize size);
  void HoldPreciseTimer(bool hold);
  void DrawFrame();
  // Blocks until input arrives, the session is woken or the deadline passes.
  void AwaitEvents(std::optional<double> deadline) override;

  std::unique_ptr<ConsoleSession> session_;
  ConsoleRenderer renderer_;
  std::deque<KeyCode> keys_;
  int pendingBells_ = 0;  // rung since the last frame
  bool restored_ = false;
  bool preciseTimer_ = false;  // timeBeginPeriod(1) in force
};

}  // namespace glowpad
