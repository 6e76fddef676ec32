// SPDX-License-Identifier: MIT
#include "console/windows/windows_console.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>

#include "console/sound/windows/windows_sound.h"

namespace glowpad {

namespace {

// Longest single wait; longer waits simply wait again.
constexpr double kLongestWaitSeconds = 3600.0;

DWORD WaitMilliseconds(std::optional<double> remaining) {
  if (!remaining) return INFINITE;
  const double seconds = std::clamp(*remaining, 0.0, kLongestWaitSeconds);
  return static_cast<DWORD>(std::ceil(seconds * 1000.0));
}

bool IsConsoleHandle(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

std::unique_ptr<WindowsConsole> WindowsConsole::Open(std::string* error) {
  std::unique_ptr<ConsoleSession> session = ConsoleSession::Open(error);
  if (!session) return nullptr;
  session->Start();
  session->ClearWindow();
  return std::unique_ptr<WindowsConsole>(new WindowsConsole(std::move(session)));
}

WindowsConsole::WindowsConsole(std::unique_ptr<ConsoleSession> session)
    : HostConsole(nullptr), session_(std::move(session)), renderer_(session_->QuerySize()) {
  SetWaker([session = session_.get()] { session->Wake(); });
  // The wave output's thread hands its work to this thread through Post: the
  // bell rings with the next frame.
  SetSoundOutput(OpenWindowsSoundOutput([this] { ++pendingBells_; },
                                        [this](std::function<void()> work) { Post(std::move(work)); }));
}

WindowsConsole::~WindowsConsole() {
  Restore();
  SetWaker({});
  HoldPreciseTimer(false);
}

// Timed waits (the tones being queued, a pause, Esc's wait for a key after
// it) end on the millisecond, not on the default 15.6 ms tick: the wait
// before a tone is queued is a few milliseconds long. A wait for keys alone
// leaves the system its default tick, which costs less power.
void WindowsConsole::HoldPreciseTimer(bool hold) {
  if (hold == preciseTimer_) return;
  if (hold) {
    timeBeginPeriod(1);
  } else {
    timeEndPeriod(1);
  }
  preciseTimer_ = hold;
}

// The last frame, the cursor on the line below the program's, the console's
// own modes.
void WindowsConsole::Restore() {
  if (restored_) return;
  restored_ = true;
  DrawFrame();
  session_->MoveBelow(renderer_.Cursor());
  session_->LeaveRawMode();
  session_->UninstallHandlers();
  session_->NoteRestored();
}

int WindowsConsole::TerminationSignal() const { return session_->TerminationSignal(); }

bool WindowsConsole::StandardInputIsConsole() const { return IsConsoleHandle(STD_INPUT_HANDLE); }

bool WindowsConsole::StandardOutputIsConsole() const { return IsConsoleHandle(STD_OUTPUT_HANDLE); }

void WindowsConsole::Present() {
  if (restored_) return;
  // Not every change of the window's size comes as an event.
  const TerminalSize size = session_->QuerySize();
  if (size != renderer_.Size()) Resize(size);
  DrawFrame();
}

void WindowsConsole::DrawFrame() {
  renderer_.Render(screen(), *session_);
  for (; pendingBells_ > 0; --pendingBells_) session_->RingBell();
}

KeyCode WindowsConsole::TakeKey() {
  ReadInput();
  while (!keys_.empty()) {
    const KeyCode key = keys_.front();
    keys_.pop_front();
    if (!renderer_.TooSmall() || AnswersSizeNotice(key)) return key;
  }
  return kNoKey;
}

void WindowsConsole::WaitForInput() {
  for (;;) {
    const std::optional<double> background = BeginWaitTurn();
    if (!keys_.empty()) return;
    AwaitEvents(background);
  }
}

void WindowsConsole::AwaitEvents(std::optional<double> deadline) {
  std::optional<double> remaining;
  if (deadline) remaining = *deadline - Now();
  HoldPreciseTimer(remaining.has_value());
  const HANDLE handles[] = {session_->WakeHandle(), session_->InputHandle()};
  const DWORD count = session_->InRawMode() ? 2 : 1;
  WaitForMultipleObjects(count, handles, FALSE, WaitMilliseconds(remaining));
}

void WindowsConsole::ReadInput() {
  if (!session_->InRawMode()) return;
  ConsoleInput input = session_->ReadAvailable();
  keys_.insert(keys_.end(), input.keys.begin(), input.keys.end());
  if (input.resized) Resize(session_->QuerySize());
}

// A new size: the drawing moves to where the window is now, drawn whole.
void WindowsConsole::Resize(TerminalSize size) {
  session_->AnchorToWindow();
  renderer_.Resize(size);
}

void WindowsConsole::DropTypeahead() {
  ReadInput();
  session_->DiscardInput();
  keys_.clear();
}

namespace {

bool WriteAllTo(DWORD handle, std::string_view text) {
  const HANDLE output = GetStdHandle(handle);
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

// A failed write means nobody reads standard output.
bool WindowsConsole::WriteRedirectedOutput(std::string_view text) { return WriteAllTo(STD_OUTPUT_HANDLE, text); }

void WindowsConsole::WriteStandardError(std::string_view text) {
  if (!WriteAllTo(STD_ERROR_HANDLE, text)) {
    // Nowhere else to say it.
  }
}

std::unique_ptr<HostConsole> OpenHostConsole(std::string* error) { return WindowsConsole::Open(error); }

// What Windows gives a program that a control event ended.
void EndByTermination(int) { ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT)); }

}  // namespace glowpad
