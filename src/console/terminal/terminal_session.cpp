// SPDX-License-Identifier: MIT
#include "console/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace glowpad {

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free atomics");

// What the program does with each signal it handles.
enum class SignalAction {
  kTerminate,  // unwind at the next wait, restore the terminal, end by the signal
  // SIGPIPE and SIGXFSZ: the kernel raises them for the program's own write
  // to a pipe nobody reads or past the file-size limit; that write then fails
  // with EPIPE or EFBIG and the error is handled where it was made. Sent by
  // another process, they end the run as kTerminate does.
  kTerminateIfSent,
  kResize,    // SIGWINCH: redraw for the new size
  kContinue,  // SIGCONT: raw mode again, redraw
  kStop,      // SIGTSTP: hand the terminal back, then stop
  kCrash,     // restore the terminal from the handler, then die by the signal
};

struct HandledSignal {
  int signal;
  SignalAction action;
};

// Every signal whose default action would end or stop the program with the
// terminal still raw.
constexpr HandledSignal kHandledSignals[] = {
    {SIGTERM, SignalAction::kTerminate},
    {SIGHUP, SignalAction::kTerminate},
    {SIGINT, SignalAction::kTerminate},
    {SIGQUIT, SignalAction::kTerminate},
    {SIGUSR1, SignalAction::kTerminate},
    {SIGUSR2, SignalAction::kTerminate},
    {SIGALRM, SignalAction::kTerminate},
    {SIGVTALRM, SignalAction::kTerminate},
    {SIGPROF, SignalAction::kTerminate},
    {SIGXCPU, SignalAction::kTerminate},
    {SIGPIPE, SignalAction::kTerminateIfSent},
    {SIGXFSZ, SignalAction::kTerminateIfSent},
    {SIGWINCH, SignalAction::kResize},
    {SIGCONT, SignalAction::kContinue},
    {SIGTSTP, SignalAction::kStop},
    // Faults, and a system call the system refuses: stop at once.
    {SIGSEGV, SignalAction::kCrash},
    {SIGBUS, SignalAction::kCrash},
    {SIGFPE, SignalAction::kCrash},
    {SIGILL, SignalAction::kCrash},
    {SIGABRT, SignalAction::kCrash},
    {SIGSYS, SignalAction::kCrash},
};
constexpr int kHandledCount = sizeof(kHandledSignals) / sizeof(kHandledSignals[0]);

// Shared with the signal handler; one session at a time owns it, and Open
// resets it.
struct SignalState {
  std::atomic<int> termination{0};
  std::atomic<int> resized{0};
  std::atomic<int> continued{0};
  std::atomic<int> stopRequested{0};
  int wakeRead = -1;
  int wakeWrite = -1;
  // The crash handler's terminal, modes and bytes, prepared in advance.
  std::atomic<int> crashFd{-1};
  termios crashTermios{};
  char crashReset[128] = {};
  std::size_t crashResetSize = 0;
  struct sigaction previous[kHandledCount] = {};
  bool open = false;
};

SignalState gSignals;

SignalAction ActionFor(int signal) {
  for (const HandledSignal& handled : kHandledSignals) {
    if (handled.signal == signal) return handled.action;
  }
  return SignalAction::kTerminate;
}

void Wake() {
  if (gSignals.wakeWrite >= 0 && write(gSignals.wakeWrite, "!", 1) < 0) {
    // A full pipe already holds a wake-up.
  }
}

// Only async-signal-safe calls: hand the terminal back; the signal then takes
// its default course (SA_RESETHAND already restored the default action).
void RestoreForCrash() {
  const int fd = gSignals.crashFd.exchange(-1);
  if (fd >= 0) {
    if (write(fd, gSignals.crashReset, gSignals.crashResetSize) < 0) {
      // Nothing more can be done for a terminal that is gone.
    }
    tcsetattr(fd, TCSANOW, &gSignals.crashTermios);
  }
}

// The kernel's own signal for a failed write sets the writing process as
// the sender.
bool RaisedForOwnWrite(const siginfo_t* info) {
  return info != nullptr && info->si_code == SI_USER && info->si_pid == getpid();
}

// The one handler: records the signal for the main loop and wakes its poll(),
// keeping errno intact.
void OnSignal(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  switch (ActionFor(signal)) {
    case SignalAction::kTerminateIfSent:
      if (RaisedForOwnWrite(info)) break;
      [[fallthrough]];
    case SignalAction::kTerminate: {
      int none = 0;
      gSignals.termination.compare_exchange_strong(none, signal);
      break;
    }
    case SignalAction::kResize: gSignals.resized = 1; break;
    case SignalAction::kContinue: gSignals.continued = 1; break;
    case SignalAction::kStop: gSignals.stopRequested = 1; break;
    case SignalAction::kCrash:
      RestoreForCrash();
      raise(signal);
      break;
  }
  Wake();
  errno = savedErrno;
}

bool MakeWakePipe() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  for (int fd : fds) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  gSignals.wakeRead = fds[0];
  gSignals.wakeWrite = fds[1];
  return true;
}

void CloseWakePipe() {
  for (int* fd : {&gSignals.wakeRead, &gSignals.wakeWrite}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void InstallHandlers() {
  for (int index = 0; index < kHandledCount; ++index) {
    const HandledSignal& handled = kHandledSignals[index];
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART keeps other code's blocking calls from failing with EINTR;
    // poll() still returns early, and the self-pipe wakes it anyway.
    action.sa_flags = SA_SIGINFO | (handled.action == SignalAction::kCrash ? SA_RESETHAND : SA_RESTART);
    sigaction(handled.signal, &action, &gSignals.previous[index]);
  }
}

std::string Describe(const char* what) {
  return std::string("no terminal to run in: ") + what + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::Open(std::string* error) {
  if (gSignals.open) {
    *error = "the terminal is already in use";
    return nullptr;
  }
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = Describe("cannot open /dev/tty");
    return nullptr;
  }
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    *error = Describe("cannot read the modes of /dev/tty");
    close(fd);
    return nullptr;
  }
  gSignals.termination = 0;
  gSignals.resized = 0;
  gSignals.continued = 0;
  gSignals.stopRequested = 0;
  if (!MakeWakePipe()) {
    *error = Describe("cannot create a pipe");
    close(fd);
    return nullptr;
  }
  gSignals.crashTermios = saved;
  gSignals.open = true;
  return std::unique_ptr<TerminalSession>(new TerminalSession(fd, saved));
}

void TerminalSession::Start(const std::string& crashReset) {
  gSignals.crashResetSize = std::min(crashReset.size(), sizeof(gSignals.crashReset));
  std::memcpy(gSignals.crashReset, crashReset.data(), gSignals.crashResetSize);
  InstallHandlers();
  handlersInstalled_ = true;
  EnterRawMode();
}

TerminalSession::TerminalSession(int fd, const termios& saved) : fd_(fd), saved_(saved) {}

TerminalSession::~TerminalSession() {
  LeaveRawMode();
  UninstallSignalHandlers();
  CloseWakePipe();
  close(fd_);
  gSignals.open = false;
}

int TerminalSession::WakeFd() const { return gSignals.wakeRead; }

void TerminalSession::EnterRawMode() {
  termios raw = saved_;
  // No signals, flow control or CR translation from the keyboard: Ctrl-C,
  // Ctrl-Z, Ctrl-\ and Ctrl-S arrive as characters 3, 26, 28 and 19.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // read() returns what is there, possibly nothing, without waiting.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSADRAIN, &raw);
  raw_ = true;
  gSignals.crashFd = fd_;
}

void TerminalSession::LeaveRawMode() {
  if (!raw_) return;
  gSignals.crashFd = -1;
  tcsetattr(fd_, TCSADRAIN, &saved_);
  raw_ = false;
}

TerminalSize TerminalSession::QuerySize() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    // A terminal that does not know its size is taken to fit the screen.
    return TerminalSize{kScreenRows, kScreenColumns};
  }
  return TerminalSize{size.ws_row, size.ws_col};
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else {
      return false;
    }
  }
  return true;
}

bool TerminalSession::Write(std::string_view bytes) { return WriteAll(fd_, bytes); }

bool TerminalSession::ReadAvailable(std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count > 0) {
      into.append(buffer, static_cast<std::size_t>(count));
      if (static_cast<std::size_t>(count) < sizeof buffer) return true;
    } else if (count == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      return true;  // nothing there: raw-mode reads do not wait
    } else if (errno != EINTR) {
      // EIO: poll() keeps reporting input that can never be read.
      return false;
    }
  }
}

SignalEvents TerminalSession::TakeSignalEvents() {
  char buffer[64];
  while (read(gSignals.wakeRead, buffer, sizeof buffer) > 0) {}
  SignalEvents events;
  events.resized = gSignals.resized.exchange(0) != 0;
  events.continued = gSignals.continued.exchange(0) != 0;
  events.stopRequested = gSignals.stopRequested.exchange(0) != 0;
  return events;
}

int TerminalSession::TerminationSignal() const { return gSignals.termination; }

void TerminalSession::NoteHangup() {
  int none = 0;
  gSignals.termination.compare_exchange_strong(none, SIGHUP);
}

void TerminalSession::StopProcess() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction mine {};
  sigaction(SIGTSTP, &standard, &mine);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
}

void TerminalSession::UninstallSignalHandlers() {
  if (!handlersInstalled_) return;
  gSignals.crashFd = -1;
  for (int index = 0; index < kHandledCount; ++index) {
    sigaction(kHandledSignals[index].signal, &gSignals.previous[index], nullptr);
  }
  handlersInstalled_ = false;
}

}  // namespace glowpad
