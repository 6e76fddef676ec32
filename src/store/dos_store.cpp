// SPDX-License-Identifier: MIT
#include "store/dos_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

namespace glowpad::store {

namespace {

// Once armed, the trap sees every failure and records its number; it passes
// over "File not found" and lets everything else end the run.
[[noreturn]] void Raise(FailureTrap& trap, int number, FailureAddress at) {
  if (trap.armed) trap.probeError = number;
  throw Failure{number, at};
}

// Opening a name is the one step that can find a file missing. Returns only
// when the trap passes the failure over.
void RaiseFromOpen(FailureTrap& trap, int number, FailureAddress at) {
  if (trap.armed && number == kFileNotFound) {
    trap.probeError = number;
    return;
  }
  Raise(trap, number, at);
}

// The save's steps run in the same order as the host's: kLocate is kSaveLocate.
FailureAddress AddressOf(SaveStep step) {
  static_assert(static_cast<int>(SaveStep::kDirectoryFlush) - static_cast<int>(SaveStep::kLocate) ==
                static_cast<int>(StoreStep::kSaveDirectoryFlush) - static_cast<int>(StoreStep::kSaveLocate));
  return AddressOf(static_cast<StoreStep>(static_cast<int>(StoreStep::kSaveLocate) + static_cast<int>(step) -
                                          static_cast<int>(SaveStep::kLocate)));
}

[[noreturn]] void RaiseSaveError(FailureTrap& trap, const SaveError& error) {
  const int number = FailureForErrno(error.error, error.onDirectoryPart);
  if (error.step == SaveStep::kOpen) {
    RaiseFromOpen(trap, number, AddressOf(StoreStep::kSaveOpen));
    // Passed over: the file stays not open, and the write finds no file.
    Raise(trap, kBadFileNumber, AddressOf(StoreStep::kSaveWrite));
  }
  Raise(trap, number, AddressOf(error.step));
}

}  // namespace

bool FileExists(FileSystem& fs, FailureTrap& trap, std::string_view name) {
  trap.armed = true;
  // No file stays open between calls of the file store: none is left to close.
  trap.probeError = 0;
  const NameCheck check = CheckName(name, false);
  if (check.failure != 0) Raise(trap, check.failure, AddressOf(StoreStep::kProbeName));
  if (check.keyboard) return true;  // the keyboard opens for reading

  const std::string path = MatchCase(fs, check);
  // O_NONBLOCK: a FIFO would otherwise wait here for a writer.
  const int fd = OpenRetrying(fs, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) {
    const int error = errno;
    RaiseFromOpen(trap, FailureForErrno(error, OnDirectoryPart(fs, error, path)), AddressOf(StoreStep::kProbeOpen));
  } else if (fs.Close(fd) != 0) {
    // Past the open, a vanished file can only mean its directory went away.
    Raise(trap, FailureForErrno(errno, true), AddressOf(StoreStep::kProbeClose));
  }
  return trap.probeError == 0;
}

void WriteSysexFile(FileSystem& fs, FailureTrap& trap, std::string_view name, std::span<const std::uint8_t> bytes) {
  const NameCheck check = CheckName(name, true);
  if (check.failure != 0) Raise(trap, check.failure, AddressOf(StoreStep::kSaveName));
  if (const std::optional<SaveError> error = ReplaceFile(fs, MatchCase(fs, check), bytes)) {
    RaiseSaveError(trap, *error);
  }
}

int FailureForErrno(int error, bool onDirectoryPart) {
  switch (error) {
    case ENOENT: return onDirectoryPart ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ELOOP: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:  // no free temporary name
    case EXDEV: return kPathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EBUSY: return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:  // a name the file system refuses
    case EILSEQ: return kBadFileName;
    case EBADF: return kBadFileNumber;
    case ENXIO:
    case ENODEV: return kDeviceUnavailable;
    case EIO:
    default:  // whatever else the host reports is a fault of the device
      return kDeviceIoError;
  }
}

}  // namespace glowpad::store
