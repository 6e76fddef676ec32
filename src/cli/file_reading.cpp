// SPDX-License-Identifier: MIT
#include "cli/file_reading.h"

#include <cerrno>
#include <vector>

#include "store/host_file.h"
#include "system/retry.h"

namespace glowpad::cli {

namespace {

// Large enough that the system calls cost little beside the reading.
constexpr std::size_t kReadPiece = 64 << 10;

}  // namespace

int ReadInPieces(const std::string& path, const std::function<bool(std::span<const std::uint8_t>)>& take) {
  // Through the host's file calls, which read the bytes as they are and take
  // the path in UTF-8 on every host; "-" is standard input, read through a
  // descriptor of its own.
  store::FileSystem& fs = store::HostFileSystem();
  const int fd =
      path == "-" ? dup(STDIN_FILENO)
                  : host::RetryOnInterrupt([&] { return fs.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
  if (fd < 0) return errno;
  std::vector<std::uint8_t> piece(kReadPiece);
  int error = 0;
  for (;;) {
    const ssize_t n = host::RetryOnInterrupt([&] { return read(fd, piece.data(), piece.size()); });
    if (n < 0) error = errno;
    if (n <= 0 || !take(std::span(piece).first(static_cast<std::size_t>(n)))) break;
  }
  fs.Close(fd);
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
