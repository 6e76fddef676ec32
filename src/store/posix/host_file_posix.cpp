// SPDX-License-Identifier: MIT
// The file seam's calls on a POSIX host.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "store/host_file.h"

namespace glowpad::store {

// Like the other plain forwards here, this neither retries nor translates: errno stays as the host
// set it for the caller to read at once. Retrying on EINTR is left to host::RetryOnInterrupt,
// which OpenRetrying wraps around this call.
int FileSystem::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t FileSystem::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

ssize_t FileSystem::ReadAt(int fd, void* data, size_t size, off_t offset) { return ::pread(fd, data, size, offset); }

ssize_t FileSystem::WriteAt(int fd, const void* data, size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}

int FileSystem::Reserve(int fd, off_t length) {
#ifdef FALLOC_FL_KEEP_SIZE
  // The reported size stays put: reserving 10000 bytes for a 4000-byte file allocates blocks, yet
  // the file still reads as 4000 bytes until the write extends it.
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length);
#else
  (void)fd;
  (void)length;
  // CannotReserve accepts this errno, so ReserveRoom lets the save go on without a reservation.
  errno = EOPNOTSUPP;
  return -1;
#endif
}

std::uint64_t FileSystem::FileSizeLimit() {
  struct rlimit limit {};
  // A failed query counts as no limit, so ReserveRoom's size check then refuses nothing.
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

// Straight from the descriptor where the process may (AT_EMPTY_PATH needs
// CAP_DAC_READ_SEARCH), else through its /proc entry.
int FileSystem::LinkUnnamed(int fd, const char* path) {
#ifdef AT_EMPTY_PATH
  if (::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0) return 0;
  // A taken name is final, and LinkStraightToTarget and LinkUnderTempName both test for it; any
  // other error gets a second try through /proc.
  if (errno == EEXIST) return -1;
#endif
  const std::string entry = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is itself a symlink; without AT_SYMLINK_FOLLOW the call would try to link that
  // symlink instead of the open file.
  return ::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW);
}

uid_t FileSystem::EffectiveUser() { return ::geteuid(); }

int FileSystem::Fsync(int fd) { return ::fsync(fd); }

int FileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }

int FileSystem::RenameNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors lead to the fallback; others, EEXIST included, are the answer. link also
  // fails with EEXIST on a taken name, so the fallback never replaces an entry.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without that rename: a second name, then the first one gone.
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

int FileSystem::Close(int fd) { return ::close(fd); }

int FileSystem::Unlink(const char* path) { return ::unlink(path); }

int FileSystem::Stat(const char* path, struct stat* st) { return ::stat(path, st); }

int FileSystem::Lstat(const char* path, struct stat* st) { return ::lstat(path, st); }

int FileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileSystem::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int FileSystem::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int FileSystem::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }

int FileSystem::SyncDirectory(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int result = ::fsync(fd);
  // close may overwrite errno, and SyncDirectoryOf decides from it whether a failed flush matters.
  const int error = errno;
  ::close(fd);
  errno = error;
  return result;
}

// Without AT_EACCESS the check would use the real ids, while opening a file goes by the effective
// ones.
int FileSystem::Access(const char* path, int mode) { return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS); }

int FileSystem::ReadLink(const char* path, std::string* target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path, buffer.data(), buffer.size());
    if (length < 0) return -1;
    // readlink cuts silently, so a full buffer is ambiguous: 255 bytes in 256 are complete, 256
    // mean another try with 512.
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      *target = std::move(buffer);
      return 0;
    }
    buffer.resize(buffer.size() * 2);  // the text may have been cut: try a larger buffer
  }
}

int FileSystem::ListDirectory(const char* path, std::vector<std::string>* names) {
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path), ::closedir);
  if (!directory) return -1;
  names->clear();
  // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
  // them apart. After an error, names holds the entries read so far.
  errno = 0;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  return errno == 0 ? 0 : -1;
}

}  // namespace glowpad::store
