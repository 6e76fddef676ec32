// The file store: the existence probe and the save of the .SYX file, with the
// old console program's name rules mapped onto the host file system.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/failure.h"
#include "driver/program_state.h"

namespace glowpad {

// Failure numbers the file store throws.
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

// Where each step of the probe and the save reports its failure.
inline constexpr FailureAddress kProbeNameAddress{0x0E21, 0x0134};
inline constexpr FailureAddress kProbeOpenAddress{0x0E21, 0x0152};
inline constexpr FailureAddress kProbeCloseAddress{0x0E21, 0x0171};
inline constexpr FailureAddress kSaveNameAddress{0x0E21, 0x01A6};
inline constexpr FailureAddress kSaveLocateAddress{0x0E21, 0x01C3};
inline constexpr FailureAddress kSaveAccessAddress{0x0E21, 0x01E0};
inline constexpr FailureAddress kSaveOpenAddress{0x0E21, 0x01F8};
inline constexpr FailureAddress kSaveWriteAddress{0x0E21, 0x0216};
inline constexpr FailureAddress kSaveModeAddress{0x0E21, 0x0239};
inline constexpr FailureAddress kSaveFlushAddress{0x0E21, 0x024B};
inline constexpr FailureAddress kSaveCloseAddress{0x0E21, 0x0262};
inline constexpr FailureAddress kSaveRenameAddress{0x0E21, 0x027D};

// Host file-system calls of the probe and the save: a seam for fault
// injection. Each returns -1 and sets errno like its POSIX namesake; the
// defaults forward to POSIX.
class FileSystem {
 public:
  virtual ~FileSystem();
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual int Fsync(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Close(int fd);
  virtual int Unlink(const char* path);
  virtual int Stat(const char* path, struct stat* st);
  virtual int Lstat(const char* path, struct stat* st);
  virtual int Fchmod(int fd, mode_t mode);
  // faccessat with the effective user and group ids.
  virtual int Access(const char* path, int mode);
  // The link's text, unterminated, like readlink.
  virtual int ReadLink(const char* path, std::string* target);
  // The names in a directory, "." and ".." left out.
  virtual int ListDirectory(const char* path, std::vector<std::string>* names);
};

FileSystem& HostFileSystem();

// A name after the name checks: a failure number, the keyboard device, or a
// host path built from 8.3 parts.
struct NameCheck {
  int failure = 0;        // 0 when the name is usable
  bool keyboard = false;  // KYBD: reads from the keyboard; names no file
  bool absolute = false;  // starts at the root of drive C:
  std::vector<std::string> parts;  // fitted 8.3 parts, upper case, UTF-8
  std::string hostPath;            // the parts joined with "/", before case matching
};

// The name checks alone, without touching the disk. `forSave` tells the save
// (KYBD: cannot be written) from the probe.
NameCheck CheckName(std::string_view name, bool forSave);

// The existence probe: arms the failure trap and opens the name for reading.
// False when the file itself is missing (probeError 53); other failures are
// thrown.
bool FileExists(ProgramState& state, std::string_view name);

// Saves the System Exclusive message under `name`, replacing an existing file
// atomically.
void WriteSysexFile(ProgramState& state, std::string_view name);

// The one table from a host errno to a failure number. `onDirectoryPart`: the
// error concerns a directory of the path rather than its last part.
int FailureForErrno(int error, bool onDirectoryPart);

}  // namespace glowpad
