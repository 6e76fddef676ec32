// SPDX-License-Identifier: MIT
#include "store/windows/win32_errors.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "store/host_file.h"
#include "system/windows/windows_error.h"

namespace glowpad::store {

namespace {

// Unlisted Win32 codes (below 0x10000) and NTSTATUS error codes of facility 0
// (0xC000xxxx, which wine passes on as they are) kept in the errno value.
constexpr int kWin32Errnos = 0x10000;
constexpr int kNtStatusErrnos = 0x20000;

int KeptErrno(unsigned long error) {
  if (error < 0x10000) return kWin32Errnos + static_cast<int>(error);
  if ((error & 0xFFFF0000UL) == 0xC0000000UL) return kNtStatusErrnos + static_cast<int>(error & 0xFFFF);
  return EIO;
}

}  // namespace

int ErrnoForWin32Error(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY: return EACCES;
    // Another program holds the file: the same failure as a locked file.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return EINVAL;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DEV_NOT_EXIST: return ENXIO;
    default: return KeptErrno(error);
  }
}

unsigned long Win32ErrorOfErrno(int error) {
  if (error >= kWin32Errnos && error < kWin32Errnos + 0x10000) return static_cast<unsigned long>(error - kWin32Errnos);
  if (error >= kNtStatusErrnos && error < kNtStatusErrnos + 0x10000) {
    return 0xC0000000UL | static_cast<unsigned long>(error - kNtStatusErrnos);
  }
  return 0;
}

std::string HostErrorText(int error) {
  const unsigned long code = Win32ErrorOfErrno(error);
  return code != 0 ? host::WindowsErrorText(code) : std::strerror(error);
}

}  // namespace glowpad::store
