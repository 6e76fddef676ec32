// SPDX-License-Identifier: MIT
// The file store: the existence probe and the save of the .SYX file, with the
// old console program's name rules (driver/file_names.h) mapped onto the host
// file system, and the save of bytes to a host path that both build on.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/failure.h"
#include "driver/file_failures.h"

namespace glowpad {

// Where each step of the probe and the save reports its failure.
inline constexpr FailureAddress kProbeNameAddress{0x0E21, 0x0134};
inline constexpr FailureAddress kProbeOpenAddress{0x0E21, 0x0152};
inline constexpr FailureAddress kProbeCloseAddress{0x0E21, 0x0171};
inline constexpr FailureAddress kSaveNameAddress{0x0E21, 0x01A6};
inline constexpr FailureAddress kSaveLocateAddress{0x0E21, 0x01C3};
inline constexpr FailureAddress kSaveAccessAddress{0x0E21, 0x01E0};
inline constexpr FailureAddress kSaveOpenAddress{0x0E21, 0x01F8};
inline constexpr FailureAddress kSaveWriteAddress{0x0E21, 0x0216};
inline constexpr FailureAddress kSaveTruncateAddress{0x0E21, 0x0224};
inline constexpr FailureAddress kSaveOwnerAddress{0x0E21, 0x022E};
inline constexpr FailureAddress kSaveModeAddress{0x0E21, 0x0239};
inline constexpr FailureAddress kSaveFlushAddress{0x0E21, 0x024B};
inline constexpr FailureAddress kSaveCloseAddress{0x0E21, 0x0262};
inline constexpr FailureAddress kSaveRenameAddress{0x0E21, 0x027D};
inline constexpr FailureAddress kSaveDirectoryFlushAddress{0x0E21, 0x0294};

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
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Ftruncate(int fd, off_t length);
  virtual int Fstat(int fd, struct stat* st);
  // Flushes the directory's entries to the disk: opens it, fsyncs, closes.
  virtual int SyncDirectory(const char* path);
  // faccessat with the effective user and group ids.
  virtual int Access(const char* path, int mode);
  // The link's text, unterminated, like readlink.
  virtual int ReadLink(const char* path, std::string* target);
  // The names in a directory, "." and ".." left out.
  virtual int ListDirectory(const char* path, std::vector<std::string>* names);
};

FileSystem& HostFileSystem();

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
void WriteSysexFile(FileSystem& fs, FailureTrap& trap, std::string_view name,
                    std::span<const std::uint8_t> bytes);

// ---------------------------------------------------------------------------
// Saving bytes to a host path, without the name rules and without throwing.

// The steps of a save, in the order they run.
enum class SaveStep {
  kLocate,          // following symlinks to the file that gets the bytes
  kAccess,          // an existing file must be writable
  kOpen,            // creating the temporary file, or opening the file itself
  kWrite,           // one write of all the bytes; a short write is ENOSPC
  kTruncate,        // in place: cutting the file to the new length
  kOwner,           // giving the temporary file the old file's owner and group
  kMode,            // giving the temporary file the old file's permission bits
  kFlush,           // fsync
  kClose,
  kRename,          // the temporary file over the target
  kDirectoryFlush,  // fsync of the directory that holds the new entry
};

// Where and why a save failed. `error` is an errno value (strerror gives its
// text). `onDirectoryPart`: the error concerns a directory of the path rather
// than the file itself; only a missing file at kOpen is the file's own.
struct SaveError {
  SaveStep step;
  int error;
  bool onDirectoryPart = true;
};

// Makes `bytes` the whole content of the file at `hostPath`, taken as it is
// (relative to the current directory unless it starts with "/"). A symlink is
// followed and stays a link; an existing target the process may not write is
// refused (kAccess) before anything changes. Returns nullopt once the bytes
// are saved.
//
// The bytes go to a temporary file beside the target, which gets the old
// file's owner, group and permission bits, is flushed, renamed over the target
// and its directory flushed: a failed save leaves the old content and no
// temporary file. Where a new file would lose what the old one had (other
// hard links, an owner or group the process may not give) or cannot be made
// beside it (a directory the process may not write), the file is rewritten in
// place instead: the bytes over the old ones, then cut to their length, then
// flushed, so the old content goes only once the new is written.
std::optional<SaveError> ReplaceFile(FileSystem& fs, const std::string& hostPath,
                                     std::span<const std::uint8_t> bytes);

// True when `hostPath` names an entry, a dangling symlink included (a save
// would create the file it points to). False when nothing is there and when
// the host cannot tell (ReplaceFile then reports why).
bool HostFileExists(FileSystem& fs, const std::string& hostPath);

// The one table from a host errno to a failure number. `onDirectoryPart`: the
// error concerns a directory of the path rather than its last part.
int FailureForErrno(int error, bool onDirectoryPart);

}  // namespace glowpad
