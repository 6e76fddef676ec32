// SPDX-License-Identifier: MIT
// Ownership of the Windows console: the CONIN$ and CONOUT$ handles, the input
// mode and cursor it had and their undo, the window and its cells, and the ways
// the run can end from outside (Ctrl-C and Ctrl-Break as signals, the window
// closed, a log-off) or by a crash, each of which restores the console.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/windows/console_renderer.h"

namespace glowpad {

// What the input held since the last look.
struct ConsoleInput {
  std::vector<KeyCode> keys;
  bool resized = false;
};

class ConsoleSession : public ConsoleSurface {
 public:
  // Opens the console and reads its modes, changing nothing. nullptr and a
  // one-line reason when there is no console.
  static std::unique_ptr<ConsoleSession> Open(std::string* error);
  ~ConsoleSession() override;
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  // Installs the control and crash handlers and enters raw mode.
  void Start();

  // Raw input: Ctrl-C a key, no echo, window size events.
  void EnterRawMode();
  // The input and output modes and the cursor (its height, and its shape
  // where the console takes escape sequences) from before the start.
  void LeaveRawMode();
  bool InRawMode() const { return raw_; }
  // The window's size.
  TerminalSize QuerySize() const;

  // The drawing stays where the window was when this was last called (by
  // ClearWindow at the start, and after a resize): a window the user scrolls
  // meanwhile does not tear it, and the cursor's next move brings it back.
  void AnchorToWindow();
  // The cells of the anchored window, from its top-left corner.
  void WriteCells(int row, int column, std::span<const ConsoleCell> cells) override;
  void PlaceCursor(const ConsoleCursor& cursor) override;
  // Anchors to the window and blanks it in light grey on black.
  void ClearWindow();
  // The cursor at the start of the line below `cursor`, the window scrolled
  // if that is past its end: where the shell's prompt goes next.
  void MoveBelow(const ConsoleCursor& cursor);
  void RingBell();
  // Takes every waiting input event, without waiting.
  ConsoleInput ReadAvailable();
  // Forgets the waiting input events.
  void DiscardInput();
  // Signalled while input events wait.
  HANDLE InputHandle() const { return input_; }
  // Signalled when a control event arrived (TerminationSignal) or Wake was called.
  HANDLE WakeHandle() const;
  void Wake() const;

  // The control event that ends the run, as a signal number (SIGINT for
  // Ctrl-C, SIGBREAK for Ctrl-Break, SIGTERM for the window closed or the
  // session ending), or 0.
  int TerminationSignal() const;
  // The console is handed back: a handler waiting for that may return.
  void NoteRestored();
  // Takes the handlers away again (idempotent).
  void UninstallHandlers();

 private:
  ConsoleSession(HANDLE input, HANDLE output, DWORD inputMode, DWORD outputMode, CONSOLE_CURSOR_INFO cursor);
  // Escape sequences are taken, not written into the cells.
  bool SequencesLeaveTheCursor();

  HANDLE input_;
  HANDLE output_;
  DWORD savedInputMode_;
  DWORD savedOutputMode_;
  CONSOLE_CURSOR_INFO savedCursor_;
  bool raw_ = false;
  bool takesSequences_ = false;  // the output's VT mode is on while raw
  CursorShapeSequences cursorShapes_;
  COORD origin_{0, 0};  // the anchored window's top-left cell in the buffer
  bool handlersInstalled_ = false;
};

}  // namespace glowpad
