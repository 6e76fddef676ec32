// SPDX-License-Identifier: MIT
// Saving bytes to a host path, without the old console program's name rules
// and without throwing, through a seam over the host's file calls.
#pragma once

#include "host_platform.h"  // the host's spelling: src/store/posix or src/store/windows

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glowpad::store {

// Host file-system calls of the save and the probe: a seam for fault
// injection. Each returns -1 and sets errno like its POSIX namesake; the
// defaults forward to the host (host_file_posix.cpp, host_file_windows.cpp).
class FileSystem {
 public:
  virtual ~FileSystem();
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  // pread and pwrite: at `offset`, whatever the descriptor's own position.
  virtual ssize_t ReadAt(int fd, void* data, size_t size, off_t offset);
  virtual ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset);
  // Allocates room for the first `length` bytes without changing the file's
  // size (fallocate with FALLOC_FL_KEEP_SIZE); EOPNOTSUPP where the file
  // system cannot.
  virtual int Reserve(int fd, off_t length);
  // The largest file the process may write (RLIMIT_FSIZE), or UINT64_MAX.
  virtual std::uint64_t FileSizeLimit();
  // Gives a file opened with O_TMPFILE the name `path` (linkat); EEXIST when
  // the name is taken, ENOSYS on a host without unnamed files.
  virtual int LinkUnnamed(int fd, const char* path);
  virtual uid_t EffectiveUser();
  virtual int Fsync(int fd);
  virtual int Rename(const char* from, const char* to);
  // A rename that fails with EEXIST where `to` names an entry, however it got
  // there (renameat2 with RENAME_NOREPLACE, or link then unlink where the
  // file system has no such rename).
  virtual int RenameNoReplace(const char* from, const char* to);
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

// The steps of a save, in the order they run.
enum class SaveStep {
  kLocate,    // following symlinks to the file that gets the bytes
  kAccess,    // an existing file must be writable; in place, readable and its old bytes kept
  kOpen,      // creating the temporary file, or opening the file itself
  kWrite,     // room reserved, then one write of all the bytes; a short write is ENOSPC
  kTruncate,  // in place: cutting the file to the new length
  kOwner,     // giving the temporary file the old file's owner and group
  kMode,      // giving the temporary file the old file's permission bits
  kFlush,     // fsync
  kClose,
  kRename,          // the temporary file over the target
  kDirectoryFlush,  // fsync of the directory that holds the new entry
};

// Where and why a save failed. `error` is an errno value (strerror gives its
// text). `onDirectoryPart`: the error concerns a directory of the path rather
// than the file itself; only a missing file at kOpen is the file's own.
// What became of an existing file's old content after a failed rewrite in
// place.
enum class OldContent {
  kUntouched,  // no byte of it had changed
  kRestored,   // changed, then put back and flushed
  kLost,       // changed, and putting it back failed too
};

struct SaveError {
  SaveStep step;
  int error;
  bool onDirectoryPart = true;
  OldContent oldContent = OldContent::kUntouched;
  // The symlink that was not followed (EACCES at kLocate): one in a sticky,
  // world-writable directory owned by neither the user nor the directory's
  // owner.
  std::string refusedLink = {};
};

struct SaveOptions {
  // False: the new file takes the name only where nothing has it, also
  // nothing that came while the bytes were written (EEXIST at kLocate or at
  // kRename); the old file, if any, is never replaced or rewritten.
  bool replace = true;
  // Asked between the steps of a save; true stops it before the new bytes
  // take the name (EINTR at kRename), leaving the old file and no temporary one.
  std::function<bool()> stopRequested;
};

// Makes `bytes` the whole content of the file at `hostPath`, taken as it is
// (relative to the current directory unless it starts with "/"). A symlink is
// followed and stays a link, except one the kernel's rule for shared
// directories would not follow; an existing target the process may not write
// is refused (kAccess) before anything changes. Returns nullopt once the bytes
// are saved.
//
// The bytes go to a new file beside the target: an unnamed one (O_TMPFILE)
// where the host has them, else one with a short temporary name. It gets the
// old file's owner, group and permission bits, is flushed, takes the target's
// name (straight, or under a temporary name renamed over the target) and its
// directory is flushed: a failed save leaves the old content and no temporary
// file. Where a new file would lose what the old one had (other hard links,
// an owner or group the process may not give) or cannot be made beside it (a
// directory the process may not write), the file is rewritten in place
// instead: the old bytes kept in memory (at most kMaxKeptBytes), room for the
// new ones reserved and the size limit checked, the bytes written over the
// old ones, cut to their length and flushed; a failure after the first byte
// changed puts the old bytes back (SaveError::oldContent says how it went).
inline constexpr std::size_t kMaxKeptBytes = 64u << 20;

std::optional<SaveError> ReplaceFile(FileSystem& fs, const std::string& hostPath, std::span<const std::uint8_t> bytes,
                                     const SaveOptions& options = {});

// True when `hostPath` names an entry, a dangling symlink included (a save
// would create the file it points to). False when nothing is there and when
// the host cannot tell (ReplaceFile then reports why).
bool HostFileExists(FileSystem& fs, const std::string& hostPath);

// Paths on the host; "" stands for the current directory. Each host spells
// them its own way (host_paths_posix.cpp, host_paths_windows.cpp).
std::string JoinPath(const std::string& directory, std::string_view name);
std::string DirectoryOf(const std::string& path);
// The last part of the path, after its directory.
std::string BaseOf(const std::string& path);
// The directory as the host takes it: "." for "".
std::string HostDirectory(const std::string& directory);
// True for a path that does not depend on the current directory: "/..." on
// POSIX; "D:\...", "\\server\share\..." on Windows.
bool HostPathIsAbsolute(std::string_view path);

// What a host path begins with for the drive letter of a typed name: "" for
// C: on Linux, whose one drive is the file system; "D:" on Windows for a
// drive that is there. nullopt when the host has no such drive.
std::optional<std::string> HostDrive(char letter);

// True when the host takes the fitted part `part` (any case, "NUL.SYX") for a
// device rather than a file: Windows' CON, PRN, AUX, NUL, COM1..9, LPT1..9.
bool HostReservesName(std::string_view part);

// The text of an errno value the file seam set: strerror's, and on Windows
// the system's own text and number for an error that has no errno value.
std::string HostErrorText(int error);

// An ENOENT names the file itself only when the directory it should be in is
// there; every other error concerns a directory of the path.
bool OnDirectoryPart(FileSystem& fs, int error, const std::string& path);

// Open, again as long as a signal interrupts it.
int OpenRetrying(FileSystem& fs, const std::string& path, int flags, mode_t mode);

}  // namespace glowpad::store
