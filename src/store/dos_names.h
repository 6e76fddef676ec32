// SPDX-License-Identifier: MIT
// The old console program's file names: a typed name becomes a failure
// number, the keyboard device, or a host path of 8.3 parts (pure), and the
// parts are matched to the host's entries without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/host_file.h"

namespace glowpad::store {

// The failure numbers of the store and its name checks.
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

// A name after the name checks: a failure number, the keyboard device, or a
// host path built from 8.3 parts.
struct NameCheck {
  int failure = 0;                 // 0 when the name is usable
  bool keyboard = false;           // KYBD: reads from the keyboard; names no file
  bool absolute = false;           // starts at the root of the drive
  std::string drive;               // what the host path begins with for a typed drive (HostDrive)
  std::vector<std::string> parts;  // fitted 8.3 parts, upper case, UTF-8
  std::string hostPath;            // the drive, then the parts joined with "/", before case matching
};

// The name checks alone. `forSave` tells the save (KYBD: cannot be written)
// from the probe.
NameCheck CheckName(std::string_view name, bool forSave);

// Two host names (UTF-8) equal without regard to case, by the same
// upper-casing rule as typed names.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The host path of a checked name, each part matched to the existing entries
// of its directory without regard to case: the part itself when present, else
// the first entry in byte order equal to it without regard to case, else the
// part unchanged (a file not there yet, or a directory that cannot be listed,
// where the open that follows reports the host's error).
std::string MatchCase(FileSystem& fs, const NameCheck& check);

}  // namespace glowpad::store
