// SPDX-License-Identifier: MIT
// Paths on Windows: "\" and "/" both separate, and a path may begin with a
// drive ("D:"), which alone names that drive's current directory.
#include <windows.h>

#include <algorithm>
#include <array>

#include "store/host_file.h"

namespace glowpad::store {

namespace {

// Splits, joins and classifies path strings for a Windows host by looking at separators and a
// leading drive. DriveLength is the shared measure: JoinPath, DirectoryOf and HostPathIsAbsolute
// ask it where the drive ends, and BaseOf builds on DirectoryOf, so a change to the cut moves both
// halves. Only HostDrive asks the system anything; the rest is text work and touches no file.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The length of the drive at the start of `path`: 2 for "D:", else 0.
std::size_t DriveLength(std::string_view path) {
  const bool letter = path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path[1] == ':' ? 2 : 0;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

}  // namespace

std::string JoinPath(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  // No separator after a bare drive: "D:" and "x" give "D:x", in the drive's current directory,
  // while "D:\x" would name the root.
  if (IsSeparator(directory.back()) || directory.size() == DriveLength(directory)) {
    return directory + std::string(name);
  }
  return directory + "\\" + std::string(name);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t drive = DriveLength(path);
  std::size_t slash = std::string::npos;
  // Counts one past the index so that the unsigned counter can stop at 0, and never looks inside
  // the drive.
  for (std::size_t i = path.size(); i > drive; --i) {
    if (IsSeparator(path[i - 1])) {
      slash = i - 1;
      break;
    }
  }
  if (slash == std::string::npos) return path.substr(0, drive);
  // The root keeps its separator: "D:\x" gives "D:\", since "D:" alone means another directory.
  if (slash == drive) return path.substr(0, drive + 1);  // the root
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  std::size_t start = DirectoryOf(path).size();
  // "D:\a\b" has directory "D:\a", so the separator after it is skipped; after the root "D:\" or a
  // bare "D:" there may be none left.
  if (start < path.size() && IsSeparator(path[start])) ++start;
  return path.substr(start);
}

std::string HostDirectory(const std::string& directory) { return directory.empty() ? "." : directory; }

bool HostPathIsAbsolute(std::string_view path) {
  // "\x" and "D:x" both fail here, as they depend on the current drive or directory.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
  return DriveLength(path) == 2 && path.size() > 2 && IsSeparator(path[2]);
}

std::optional<std::string> HostDrive(char letter) {
  const char upper = Upper(letter);
  if (upper < 'A' || upper > 'Z') return std::nullopt;
  // Bit 0 of the mask is A, so 'd' tests bit 3.
  if ((GetLogicalDrives() & (1u << (upper - 'A'))) == 0) return std::nullopt;
  return std::string{upper, ':'};
}

bool HostReservesName(std::string_view part) {
  // An extension does not free the name: "nul.txt" is compared as "nul".
  const std::string_view base = part.substr(0, part.find('.'));
  constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (SameIgnoringAsciiCase(base, device)) return true;
  }
  // COM1..COM9 and LPT1..LPT9.
  return base.size() == 4 && base[3] >= '1' && base[3] <= '9' &&
         (SameIgnoringAsciiCase(base.substr(0, 3), "COM") || SameIgnoringAsciiCase(base.substr(0, 3), "LPT"));
}

}  // namespace glowpad::store
