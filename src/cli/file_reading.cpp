// SPDX-License-Identifier: MIT
#include "cli/file_reading.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "system/retry.h"

namespace glowpad::cli {

namespace {

// Large enough that the system calls cost little beside the reading.
constexpr std::size_t kReadPiece = 64 << 10;

}  // namespace

int ReadInPieces(const std::string& path, const std::function<bool(std::span<const std::uint8_t>)>& take) {
  // "-" is standard input, read through a descriptor of its own.
  const int fd = path == "-" ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                             : host::RetryOnInterrupt([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) return errno;
  std::vector<std::uint8_t> piece(kReadPiece);
  int error = 0;
  for (;;) {
    const ssize_t n = host::RetryOnInterrupt([&] { return read(fd, piece.data(), piece.size()); });
    if (n < 0) error = errno;
    if (n <= 0 || !take(std::span(piece).first(static_cast<std::size_t>(n)))) break;
  }
  close(fd);
  return error;
}

WholeFile ReadWholeFile(const std::string& path, std::size_t largest) {
  WholeFile file;
  sysex::Bytes bytes;
  file.error = ReadInPieces(path, [&](std::span<const std::uint8_t> piece) {
    file.tooLarge = bytes.size() + piece.size() > largest;
    if (!file.tooLarge) bytes.insert(bytes.end(), piece.begin(), piece.end());
    return !file.tooLarge;
  });
  if (file.error == 0 && !file.tooLarge) file.bytes = std::move(bytes);
  return file;
}

}  // namespace glowpad::cli
