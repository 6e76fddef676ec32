// SPDX-License-Identifier: MIT
#include "console/windows/console_session.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/windows/console_keys.h"
#include "system/windows/windows_error.h"

namespace glowpad {

namespace {

// No processed input: Ctrl-C arrives as character 3, as the PC keyboard
// gives it. Window size events for the size notice; quick edit off, so a
// mouse click does not hold the program's output.
constexpr DWORD kRawInputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
// A closed window ends the process once the handler returns, and at the
// latest after 5 s: this long the handler waits for the console's hand-back.
constexpr DWORD kCloseGraceMilliseconds = 3000;
constexpr DWORD kEventsPerRead = 64;

// The terminal's own cursor shape (DECSCUSR 0).
constexpr std::wstring_view kDefaultCursor = L"\x1b[0 q";

// Shared with the control handler's thread and the crash handlers; one
// session at a time owns it, and Open resets it.
struct SessionState {
  std::atomic<int> termination{0};
  HANDLE wake = nullptr;      // auto-reset: a control event or Wake
  HANDLE restored = nullptr;  // manual-reset: the console is handed back
  // The crash handlers' console, mode and cursor, prepared in advance.
  std::atomic<bool> crashRestoreArmed{false};
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  std::atomic<bool> cursorShaped{false};  // a DECSCUSR shape was set
  CONSOLE_CURSOR_INFO cursor{};
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
  void (*previousAbortHandler)(int) = SIG_DFL;
  bool open = false;
};

SessionState gSession;

// Only calls that are safe where the process may be broken: the console's
// input mode and cursor back.
void WriteSequence(HANDLE output, std::wstring_view sequence) {
  DWORD written = 0;
  WriteConsoleW(output, sequence.data(), static_cast<DWORD>(sequence.size()), &written, nullptr);
}

void RestoreForCrash() {
  if (!gSession.crashRestoreArmed.exchange(false)) return;
  SetConsoleMode(gSession.input, gSession.inputMode);
  SetConsoleCursorInfo(gSession.output, &gSession.cursor);
  if (gSession.cursorShaped.exchange(false)) WriteSequence(gSession.output, kDefaultCursor);
  SetConsoleMode(gSession.output, gSession.outputMode);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  RestoreForCrash();
  if (gSession.previousFilter != nullptr) return gSession.previousFilter(exception);
  return EXCEPTION_CONTINUE_SEARCH;
}

// abort(), and so std::terminate: restore, then abort as the runtime would.
void OnAbort(int signal) {
  RestoreForCrash();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

int SignalFor(DWORD controlEvent) {
  switch (controlEvent) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGBREAK;
    // The window closed. A log-off or shutdown is told only to programs
    // without user32, which WinMM and shell32 load: the system ends this one.
    default: return SIGTERM;
  }
}

// Runs on a thread of its own. Ctrl-C typed is a key (no processed input),
// so a CTRL_C_EVENT comes from another program, as SIGINT does on Linux.
// Ctrl-Break is ignored, as the PC's Ctrl-Break is by the program.
BOOL WINAPI OnControlEvent(DWORD controlEvent) {
  if (controlEvent == CTRL_BREAK_EVENT) return TRUE;
  int none = 0;
  gSession.termination.compare_exchange_strong(none, SignalFor(controlEvent));
  SetEvent(gSession.wake);
  if (controlEvent != CTRL_C_EVENT) {
    // The system ends the process when this returns.
    WaitForSingleObject(gSession.restored, kCloseGraceMilliseconds);
  }
  return TRUE;
}

std::string Describe(const char* what) {
  return std::string("no console to run in: ") + what + ": " + host::WindowsErrorText(GetLastError());
}

HANDLE OpenConsoleFile(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

ConsoleKeyEvent KeyEventOf(const KEY_EVENT_RECORD& record) {
  ConsoleKeyEvent event;
  event.down = record.bKeyDown != FALSE;
  event.repeat = record.wRepeatCount;
  event.virtualKey = record.wVirtualKeyCode;
  event.scanCode = record.wVirtualScanCode;
  event.character = static_cast<char16_t>(record.uChar.UnicodeChar);
  event.controlState = record.dwControlKeyState;
  return event;
}

}  // namespace

std::unique_ptr<ConsoleSession> ConsoleSession::Open(std::string* error) {
  if (gSession.open) {
    *error = "the console is already in use";
    return nullptr;
  }
  // CONIN$ and CONOUT$ are the console whatever standard input and output are.
  const HANDLE input = OpenConsoleFile(L"CONIN$");
  if (input == INVALID_HANDLE_VALUE) {
    *error = Describe("cannot open CONIN$");
    return nullptr;
  }
  const HANDLE output = OpenConsoleFile(L"CONOUT$");
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  if (output == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &inputMode) || !GetConsoleMode(output, &outputMode) ||
      !GetConsoleCursorInfo(output, &cursor)) {
    *error = Describe("cannot read the console's modes");
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    CloseHandle(input);
    return nullptr;
  }
  gSession.termination = 0;
  gSession.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  gSession.restored = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  gSession.input = input;
  gSession.output = output;
  gSession.inputMode = inputMode;
  gSession.outputMode = outputMode;
  gSession.cursorShaped = false;
  gSession.cursor = cursor;
  gSession.open = true;
  return std::unique_ptr<ConsoleSession>(new ConsoleSession(input, output, inputMode, outputMode, cursor));
}

ConsoleSession::ConsoleSession(HANDLE input, HANDLE output, DWORD inputMode, DWORD outputMode,
                               CONSOLE_CURSOR_INFO cursor)
    : input_(input), output_(output), savedInputMode_(inputMode), savedOutputMode_(outputMode), savedCursor_(cursor) {}

ConsoleSession::~ConsoleSession() {
  LeaveRawMode();
  UninstallHandlers();
  NoteRestored();
  CloseHandle(output_);
  CloseHandle(input_);
  CloseHandle(gSession.wake);
  CloseHandle(gSession.restored);
  gSession.wake = nullptr;
  gSession.restored = nullptr;
  gSession.open = false;
}

void ConsoleSession::Start() {
  EnterRawMode();
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  gSession.previousFilter = SetUnhandledExceptionFilter(OnUnhandledException);
  gSession.previousAbortHandler = std::signal(SIGABRT, OnAbort);
  handlersInstalled_ = true;
}

// Some consoles take the VT mode yet store a sequence in the cells as text
// (wine's does): the cursor then moves on, which a terminal's does not. The
// probe sets the shape the end sets anyway; the window is cleared next.
bool ConsoleSession::SequencesLeaveTheCursor() {
  CONSOLE_SCREEN_BUFFER_INFO before{};
  CONSOLE_SCREEN_BUFFER_INFO after{};
  if (!GetConsoleScreenBufferInfo(output_, &before)) return false;
  WriteSequence(output_, kDefaultCursor);
  if (!GetConsoleScreenBufferInfo(output_, &after)) return false;
  if (after.dwCursorPosition.X == before.dwCursorPosition.X && after.dwCursorPosition.Y == before.dwCursorPosition.Y) {
    return true;
  }
  SetConsoleCursorPosition(output_, before.dwCursorPosition);
  return false;
}

void ConsoleSession::EnterRawMode() {
  SetConsoleMode(input_, kRawInputMode);
  // Where the console takes no escape sequences, the cursor's height alone
  // shows the shape.
  takesSequences_ = SetConsoleMode(output_, savedOutputMode_ | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  if (takesSequences_ && !SequencesLeaveTheCursor()) {
    SetConsoleMode(output_, savedOutputMode_);
    takesSequences_ = false;
  }
  raw_ = true;
  gSession.crashRestoreArmed = true;
}

void ConsoleSession::LeaveRawMode() {
  if (!raw_) return;
  gSession.crashRestoreArmed = false;
  SetConsoleMode(input_, savedInputMode_);
  SetConsoleCursorInfo(output_, &savedCursor_);
  if (const std::wstring_view reset = cursorShapes_.Reset(); !reset.empty()) WriteSequence(output_, reset);
  gSession.cursorShaped = false;
  if (takesSequences_) SetConsoleMode(output_, savedOutputMode_);
  takesSequences_ = false;
  raw_ = false;
}

TerminalSize ConsoleSession::QuerySize() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output_, &info)) return TerminalSize{kScreenRows, kScreenColumns};
  return TerminalSize{info.srWindow.Bottom - info.srWindow.Top + 1, info.srWindow.Right - info.srWindow.Left + 1};
}

void ConsoleSession::AnchorToWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  origin_ = GetConsoleScreenBufferInfo(output_, &info) ? COORD{info.srWindow.Left, info.srWindow.Top} : COORD{0, 0};
}

void ConsoleSession::WriteCells(int row, int column, std::span<const ConsoleCell> cells) {
  if (cells.empty()) return;
  std::vector<CHAR_INFO> infos(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    infos[i].Char.UnicodeChar = static_cast<WCHAR>(cells[i].character);
    infos[i].Attributes = cells[i].attribute;
  }
  const SHORT left = static_cast<SHORT>(origin_.X + column - 1);
  const SHORT top = static_cast<SHORT>(origin_.Y + row - 1);
  SMALL_RECT area{left, top, static_cast<SHORT>(left + cells.size() - 1), top};
  WriteConsoleOutputW(output_, infos.data(), COORD{static_cast<SHORT>(cells.size()), 1}, COORD{0, 0}, &area);
}

void ConsoleSession::PlaceCursor(const ConsoleCursor& cursor) {
  const CONSOLE_CURSOR_INFO info{static_cast<DWORD>(cursor.percent), cursor.visible ? TRUE : FALSE};
  SetConsoleCursorInfo(output_, &info);
  if (takesSequences_) {
    if (const std::wstring_view shape = cursorShapes_.For(cursor.percent); !shape.empty()) {
      gSession.cursorShaped = true;
      WriteSequence(output_, shape);
    }
  }
  SetConsoleCursorPosition(
      output_,
      COORD { static_cast<SHORT>(origin_.X + cursor.column - 1), static_cast<SHORT>(origin_.Y + cursor.row - 1) });
}

void ConsoleSession::ClearWindow() {
  AnchorToWindow();
  const TerminalSize size = QuerySize();
  for (int row = 0; row < size.rows; ++row) {
    const COORD start {
      origin_.X
      , static_cast<SHORT>(origin_.Y + row)
    };
    DWORD written = 0;
    FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(size.columns), start, &written);
    FillConsoleOutputAttribute(output_, 0x07, static_cast<DWORD>(size.columns), start, &written);
  }
}

void ConsoleSession::MoveBelow(const ConsoleCursor& cursor) {
  SetConsoleCursorPosition(
      output_,
      COORD { static_cast<SHORT>(origin_.X + cursor.column - 1), static_cast<SHORT>(origin_.Y + cursor.row - 1) });
  // Written as text, the line end scrolls the window at its last row.
  DWORD written = 0;
  WriteConsoleW(output_, L"\r\n", 2, &written, nullptr);
}

void ConsoleSession::RingBell() {
  DWORD written = 0;
  WriteConsoleW(output_, L"\a", 1, &written, nullptr);
}

ConsoleInput ConsoleSession::ReadAvailable() {
  ConsoleInput input;
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) return input;
    INPUT_RECORD records[kEventsPerRead];
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, records, kEventsPerRead, &count)) return input;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType == KEY_EVENT) {
        const std::vector<KeyCode> keys = PcKeysFor(KeyEventOf(records[i].Event.KeyEvent));
        input.keys.insert(input.keys.end(), keys.begin(), keys.end());
      } else if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        input.resized = true;
      }
    }
  }
}

void ConsoleSession::DiscardInput() { FlushConsoleInputBuffer(input_); }

HANDLE ConsoleSession::WakeHandle() const { return gSession.wake; }

void ConsoleSession::Wake() const { SetEvent(gSession.wake); }

int ConsoleSession::TerminationSignal() const { return gSession.termination; }

void ConsoleSession::NoteRestored() {
  if (gSession.restored != nullptr) SetEvent(gSession.restored);
}

void ConsoleSession::UninstallHandlers() {
  if (!handlersInstalled_) return;
  gSession.crashRestoreArmed = false;
  SetConsoleCtrlHandler(OnControlEvent, FALSE);
  SetUnhandledExceptionFilter(gSession.previousFilter);
  std::signal(SIGABRT, gSession.previousAbortHandler);
  handlersInstalled_ = false;
}

}  // namespace glowpad
