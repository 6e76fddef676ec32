// SPDX-License-Identifier: MIT
#include "console/terminal/terminal_console.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/sound/sound_choice.h"
#include "console/terminal/terminal_type.h"

namespace glowpad {

namespace {

// Longest single ppoll() timeout; longer waits simply poll again.
constexpr double kLongestPollSeconds = 3600.0;

// Asks the user's locale whether the terminal takes UTF-8, leaving the
// program's own locale as it was.
bool LocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

// ppoll's timeout: none (wait for an event) or the remaining time to the
// nanosecond, so short tone hand-overs are not rounded up to whole milliseconds.
std::optional<timespec> PollTimeout(std::optional<double> remaining) {
  if (!remaining) return std::nullopt;
  const double seconds = std::clamp(*remaining, 0.0, kLongestPollSeconds);
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(seconds);
  timeout.tv_nsec = static_cast<long>((seconds - static_cast<double>(timeout.tv_sec)) * 1e9);
  return timeout;
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::Open(std::string* error) {
  std::unique_ptr<TerminalSession> session = TerminalSession::Open(error);
  if (!session) return nullptr;
  // Before anything is sent: a terminal that cannot show the screen is left
  // as it was.
  std::optional<TerminalTraits> traits = ReadTerminalType(std::getenv("TERM"), session->Fd(), error);
  if (!traits) return nullptr;
  traits->utf8 = LocaleIsUtf8();
  session->Start(ModeResetSequence(*traits) + "\r\n");
  std::unique_ptr<TerminalConsole> console(new TerminalConsole(std::move(session), *traits));
  std::string clear;
  console->renderer_.AppendClear(clear);
  console->Send(clear);
  return console;
}

TerminalConsole::TerminalConsole(std::unique_ptr<TerminalSession> session, TerminalTraits traits)
    : HostConsole(nullptr),
      session_(std::move(session)),
      renderer_(traits, session_->QuerySize()),
      decoder_(session_->EraseCharacter()),
      monochrome_(traits.monochrome),
      // Without it, posted work waits for the next key or signal.
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (wakeFd_ >= 0) {
    SetWaker([fd = wakeFd_] {
      const std::uint64_t one = 1;
      // A full counter already holds a wake-up.
      (void)!write(fd, &one, sizeof one);
    });
  }
  // The sound output's thread hands its work to this thread through Post:
  // the bell writes into this console's output.
  SetSoundOutput(OpenSoundOutput(
      session_->Fd(), [this] { pendingOutput_ += '\a'; },
      [this](std::function<void()> work) { Post(std::move(work)); }));
}

TerminalConsole::~TerminalConsole() {
  Restore();
  SetWaker({});
  if (wakeFd_ >= 0) close(wakeFd_);
}

void TerminalConsole::Restore() {
  if (restored_) return;
  restored_ = true;
  SendLastFrame();
  session_->LeaveRawMode();
  session_->UninstallSignalHandlers();
}

int TerminalConsole::TerminationSignal() const { return session_->TerminationSignal(); }

bool TerminalConsole::StandardInputIsConsole() const { return isatty(STDIN_FILENO) == 1; }

bool TerminalConsole::StandardOutputIsConsole() const { return isatty(STDOUT_FILENO) == 1; }

void TerminalConsole::Present() {
  if (restored_) return;
  ApplySignalEvents();
  std::string out;
  AppendFrame(out);
  Send(out);
}

void TerminalConsole::ApplySignalEvents() {
  const SignalEvents events = session_->TakeSignalEvents();
  if (events.stopRequested) {
    Suspend();
  } else if (events.continued) {
    Resume();
  } else if (events.resized) {
    renderer_.Resize(session_->QuerySize());
  }
}

void TerminalConsole::AppendFrame(std::string& out) {
  renderer_.Render(screen(), out);
  out += pendingOutput_;
  pendingOutput_.clear();
}

// The current frame, then the terminal's own modes back.
void TerminalConsole::SendLastFrame() {
  std::string out;
  AppendFrame(out);
  renderer_.AppendRestore(out);
  Send(out);
}

void TerminalConsole::Suspend() {
  SendLastFrame();
  session_->LeaveRawMode();
  session_->StopProcess();
  session_->TakeSignalEvents();  // the SIGCONT that woke us needs nothing more
  Resume();
}

void TerminalConsole::Resume() {
  session_->EnterRawMode();
  renderer_.Invalidate();
  renderer_.Resize(session_->QuerySize());
}

KeyCode TerminalConsole::TakeKey() {
  ReadInput();
  decoder_.Advance(Now());
  for (;;) {
    const KeyCode key = decoder_.TakeKey();
    if (key == kNoKey || !renderer_.TooSmall() || AnswersSizeNotice(key)) return key;
  }
}

void TerminalConsole::WaitForInput() {
  for (;;) {
    const std::optional<double> background = BeginWaitTurn();
    decoder_.Advance(Now());
    if (decoder_.HasKey()) return;
    // A deadline only while an ESC or a partial sequence waits to be
    // settled, or background work asks for one.
    AwaitEvents(Earlier(decoder_.Deadline(), background));
  }
}

void TerminalConsole::AwaitEvents(std::optional<double> deadline) {
  std::optional<double> remaining;
  if (deadline) remaining = *deadline - Now();
  // poll() skips a negative descriptor: wakeFd_ when there is none.
  pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {session_->WakeFd(), POLLIN, 0}, {session_->Fd(), POLLIN, 0}};
  const nfds_t count = session_->InRawMode() ? 3 : 2;
  const std::optional<timespec> timeout = PollTimeout(remaining);
  if (ppoll(fds, count, timeout ? &*timeout : nullptr, nullptr) <= 0) return;
  // Emptied before the work is taken, so a Post after this wakes the next poll.
  std::uint64_t posts = 0;
  if ((fds[0].revents & POLLIN) != 0) (void)!read(wakeFd_, &posts, sizeof posts);
  if ((fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) session_->NoteHangup();
}

void TerminalConsole::ReadInput() {
  if (!session_->InRawMode()) return;  // after Restore a read would wait for a line
  std::string bytes;
  if (!session_->ReadAvailable(bytes)) session_->NoteHangup();
  if (!bytes.empty()) decoder_.Feed(bytes, Now());
}

void TerminalConsole::DropTypeahead() {
  ReadInput();
  decoder_.Advance(Now());
  while (decoder_.TakeKey() != kNoKey) {}
}

// A failed write (EPIPE: the reader went away; ENOSPC) means nobody reads
// standard output: the run goes on to its end.
bool TerminalConsole::WriteRedirectedOutput(std::string_view text) { return WriteAll(STDOUT_FILENO, text); }

void TerminalConsole::WriteStandardError(std::string_view text) {
  if (!WriteAll(STDERR_FILENO, text)) {
    // Nowhere else to say it.
  }
}

std::unique_ptr<HostConsole> OpenHostConsole(std::string* error) { return TerminalConsole::Open(error); }

void EndByTermination(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);  // a signal that the process may not be ended by
}

void TerminalConsole::Send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!session_->Write(bytes)) session_->NoteHangup();
}

}  // namespace glowpad
