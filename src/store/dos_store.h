// SPDX-License-Identifier: MIT
// The file store of the full-screen program: the existence probe and the save
// of the .SYX file under the old console program's name rules, with its
// failure numbers and the addresses its failures report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "base/failure.h"
#include "store/dos_names.h"
#include "store/host_file.h"

namespace glowpad::store {

// Every step of the probe and the save that can fail, in the order they run.
enum class StoreStep {
  kProbeName,           // name checks
  kProbeOpen,           // open for reading
  kProbeClose,          // close
  kSaveName,            // name checks
  kSaveLocate,          // locate the target, following symlinks
  kSaveAccess,          // the target is writable
  kSaveOpen,            // create the temporary file, or open the file itself
  kSaveWrite,           // write
  kSaveTruncate,        // cut to length (in place)
  kSaveOwner,           // keep owner and group
  kSaveMode,            // keep the permission bits
  kSaveFlush,           // flush
  kSaveClose,           // close
  kSaveRename,          // rename over the target
  kSaveDirectoryFlush,  // flush the directory
};

// Where each step reports its failure, one entry a step in the order above.
inline constexpr FailureAddress kFailureAddresses[] = {
    {0x0E21, 0x0134}, {0x0E21, 0x0152}, {0x0E21, 0x0171},  // probe
    {0x0E21, 0x01A6}, {0x0E21, 0x01C3}, {0x0E21, 0x01E0}, {0x0E21, 0x01F8}, {0x0E21, 0x0216}, {0x0E21, 0x0224},
    {0x0E21, 0x022E}, {0x0E21, 0x0239}, {0x0E21, 0x024B}, {0x0E21, 0x0262}, {0x0E21, 0x027D}, {0x0E21, 0x0294},  // save
};
static_assert(std::size(kFailureAddresses) == static_cast<std::size_t>(StoreStep::kSaveDirectoryFlush) + 1);

constexpr FailureAddress AddressOf(StoreStep step) { return kFailureAddresses[static_cast<std::size_t>(step)]; }

// The probe's failure trap. The first probe arms it and nothing disarms it;
// once armed it records the number of every failure of the store in
// probeError, passes over "File not found" and lets the others end the run.
struct FailureTrap {
  bool armed = false;
  int probeError = 0;
};

// The existence probe: arms the trap and opens the checked name for reading.
// False when the file itself is missing (probeError 53); other failures are
// thrown.
bool FileExists(FileSystem& fs, FailureTrap& trap, std::string_view name);

// Saves `bytes` under the checked name, each part matched to the existing
// entries without regard to case, through ReplaceFile. Failures are thrown
// with the address of the step that failed.
void WriteSysexFile(FileSystem& fs, FailureTrap& trap, std::string_view name, std::span<const std::uint8_t> bytes);

// The one table from a host errno to a failure number. `onDirectoryPart`: the
// error concerns a directory of the path rather than its last part.
int FailureForErrno(int error, bool onDirectoryPart);

}  // namespace glowpad::store
