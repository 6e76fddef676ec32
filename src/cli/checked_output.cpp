// SPDX-License-Identifier: MIT
#include "cli/checked_output.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "cli/host_process.h"

namespace glowpad::cli {

// Writes to one stream and keeps the first failure in `error_`: after it the write methods send
// nothing more, and Finish, called last, turns it into the exit status.
bool CheckedOutput::WriteBytes(const void* data, std::size_t size) {
  if (error_ != 0) return false;
  // fwrite need not set `errno`: cleared first, an old value is not taken for the cause, and EIO
  // stands in.
  errno = 0;
  if (std::fwrite(data, 1, size, out_) != size) error_ = errno != 0 ? errno : EIO;
  return error_ == 0;
}

bool CheckedOutput::Write(std::string_view text) {
  if (error_ != 0) return false;
  errno = 0;
  if (!WriteText(out_, text)) error_ = errno != 0 ? errno : EIO;
  return error_ == 0;
}

bool CheckedOutput::Write(std::span<const std::uint8_t> bytes) { return WriteBytes(bytes.data(), bytes.size()); }

void CheckedOutput::Flush() {
  if (error_ != 0) return;
  errno = 0;
  if (std::fflush(out_) != 0 || std::ferror(out_)) error_ = errno != 0 ? errno : EIO;
}

int CheckedOutput::Finish(std::FILE* errors) {
  Flush();
  if (error_ == 0) return 0;
  if (error_ != EPIPE)
    WriteText(errors, std::string("glowpad: cannot write to standard output: ") + std::strerror(error_) + "\n");
  return 1;
}

}  // namespace glowpad::cli
