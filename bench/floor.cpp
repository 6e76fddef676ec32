// SPDX-License-Identifier: MIT
// The floor of the start-up and echo benchmark: the least a C++ terminal
// program can do for the same keys. It opens /dev/tty, enters raw mode, draws
// one line and echoes keys with the fewest bytes a terminal needs (a character
// for a character, CSI C for Right, "\b \b" for Backspace, CR for Home). Esc
// followed by y restores the terminal and exits 0. Built by bench/pty_bench.py.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

void Send(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// An Esc or a cursor key whose remaining bytes have not arrived yet.
bool IncompleteEscape(const std::string& input, std::size_t at) {
  if (input[at] != 0x1b) return false;
  const std::size_t left = input.size() - at;
  if (left == 1) return true;
  return left == 2 && (input[at + 1] == '[' || input[at + 1] == 'O');
}

// What to draw for one key, decoded from `input` starting at `at`; advances
// `at` past the key. Sets `quit` on Esc then y.
std::string EchoFor(const std::string& input, std::size_t& at, bool& quit) {
  const unsigned char byte = static_cast<unsigned char>(input[at++]);
  if (byte == 0x7f) return "\b \b";
  if (byte != 0x1b) return byte >= 0x20 && byte < 0x7f ? std::string(1, static_cast<char>(byte)) : "";
  const char next = input[at++];
  if (next == 'y' || next == 'Y') {
    quit = true;
    return "";
  }
  if (next != '[' && next != 'O') return "";
  const char final = input[at++];
  if (final == 'C') return "\x1b[C";
  if (final == 'D') return "\b";
  if (final == 'H') return "\r";
  return "";
}

}  // namespace

int main() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (fd < 0) return 1;
  termios saved{};
  tcgetattr(fd, &saved);
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
  Send(fd, std::string("\x1b[H\x1b[2J") + "floor: type, Esc then y quits\r\n");

  std::string pending;  // an Esc waits for the byte after it
  bool quit = false;
  char buffer[256];
  while (!quit) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(count));
    std::string out;
    std::size_t at = 0;
    while (at < pending.size() && !quit) {
      if (IncompleteEscape(pending, at)) break;  // the rest of the key comes later
      out += EchoFor(pending, at, quit);
    }
    pending.erase(0, at);
    Send(fd, out);
  }
  tcsetattr(fd, TCSANOW, &saved);
  Send(fd, "\r\n");
  return 0;
}
