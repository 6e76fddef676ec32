// SPDX-License-Identifier: MIT
// The name rules of the file store, pure: a typed name becomes a failure
// number, the keyboard device, or a host path of 8.3 parts. Nothing here
// touches the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/file_failures.h"

namespace glowpad {

// A name after the name checks: a failure number, the keyboard device, or a
// host path built from 8.3 parts.
struct NameCheck {
  int failure = 0;        // 0 when the name is usable
  bool keyboard = false;  // KYBD: reads from the keyboard; names no file
  bool absolute = false;  // starts at the root of drive C:
  std::vector<std::string> parts;  // fitted 8.3 parts, upper case, UTF-8
  std::string hostPath;            // the parts joined with "/", before case matching
};

// The name checks alone. `forSave` tells the save (KYBD: cannot be written)
// from the probe.
NameCheck CheckName(std::string_view name, bool forSave);

// Two host names (UTF-8) equal without regard to case, by the same
// upper-casing rule as typed names.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace glowpad
