// SPDX-License-Identifier: MIT
#include "store/windows/win32_errors.h"

#include <windows.h>

#include <cerrno>

namespace glowpad::store {

int ErrnoForWin32Error(unsigned long error) {
  switch (error) {
    // A missing file, directory or drive all become ENOENT, so the number alone cannot tell which
    // is absent; OnDirectoryPart looks at the directory for that.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    // Another program holds the file: the same failure as a locked file.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    // RenameNoReplace relies on this: a move onto a taken name must reach its caller as EEXIST.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return EINVAL;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DEV_NOT_EXIST:
      return ENXIO;
    // Codes not listed, 0 included, become EIO, so a reported failure never carries an errno of 0.
    default:
      return EIO;
  }
}

}  // namespace glowpad::store
