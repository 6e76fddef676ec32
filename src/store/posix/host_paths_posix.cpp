// SPDX-License-Identifier: MIT
// Paths on a POSIX host: "/" separates, and there are no drives.
#include "store/host_file.h"

#include <cstring>

namespace glowpad::store {

std::string JoinPath(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string HostDirectory(const std::string& directory) { return directory.empty() ? "." : directory; }

bool HostPathIsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// The typed names' one drive is the host's file system.
std::optional<std::string> HostDrive(char letter) {
  if (letter == 'C' || letter == 'c') return "";
  return std::nullopt;
}

bool HostReservesName(std::string_view) { return false; }

std::string HostErrorText(int error) { return std::strerror(error); }

}  // namespace glowpad::store
