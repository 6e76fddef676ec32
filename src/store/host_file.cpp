// SPDX-License-Identifier: MIT
#include "store/host_file.h"

#include <cerrno>
#include <random>

#include "system/retry.h"

namespace glowpad::store {

// The seam's calls themselves are the host's (posix/, windows/).
FileSystem::~FileSystem() = default;

FileSystem& HostFileSystem() {
  static FileSystem host;  // stateless: every call goes straight to the host
  return host;
}

// ---------------------------------------------------------------------------
// Host paths.

namespace {

bool IsDirectory(FileSystem& fs, const std::string& directory) {
  struct stat st {};
  return fs.Stat(HostDirectory(directory).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// An ENOENT names the file itself only when the directory it should be in is
// there.
bool OnDirectoryPart(FileSystem& fs, int error, const std::string& path) {
  return error != ENOENT || !IsDirectory(fs, DirectoryOf(path));
}

int OpenRetrying(FileSystem& fs, const std::string& path, int flags, mode_t mode) {
  return host::RetryOnInterrupt([&] { return fs.Open(path.c_str(), flags, mode); });
}

namespace {

// ---------------------------------------------------------------------------
// Saving bytes to a host path.

constexpr int kMaxLinkHops = 40;  // the host's own limit
constexpr int kTempNameAttempts = 100;

using SaveResult = std::optional<SaveError>;

// The step failed with the errno the host just set.
SaveError Failed(SaveStep step) { return {step, errno}; }

struct SaveTarget {
  std::string path;  // symlinks followed: the file that gets the new content
  bool exists = false;
  // Of the existing file:
  mode_t mode = 0;  // permission bits
  uid_t owner = 0;
  gid_t group = 0;
  nlink_t links = 0;
};

// The file being written: closed, and a temporary name of ours removed, on
// every way out but success. An unnamed file goes with its descriptor.
struct SaveFile {
  explicit SaveFile(FileSystem& fs) : fs(fs) {}
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;
  ~SaveFile() { Discard(); }
  void Discard() {
    if (fd >= 0) fs.Close(fd);
    if (!tempPath.empty()) fs.Unlink(tempPath.c_str());
    fd = -1;
    tempPath.clear();
  }
  FileSystem& fs;
  int fd = -1;           // -1: not open
  bool unnamed = false;  // opened with O_TMPFILE and not yet linked
  std::string tempPath;  // empty: no temporary name of ours to remove
};

// The kernel's rule for links in shared directories (protected_symlinks),
// which it cannot apply to a link the program resolves itself: in a sticky,
// world-writable directory a link is followed only when it belongs to the
// user or to the directory's owner.
SaveResult RefuseSharedLink(FileSystem& fs, const std::string& link, const struct stat& linkStat) {
  struct stat directory {};
  if (fs.Stat(HostDirectory(DirectoryOf(link)).c_str(), &directory) != 0) return Failed(SaveStep::kLocate);
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  if (!shared || linkStat.st_uid == fs.EffectiveUser() || linkStat.st_uid == directory.st_uid) {
    return std::nullopt;
  }
  SaveError refused{SaveStep::kLocate, EACCES};
  refused.refusedLink = link;
  return refused;
}

SaveResult LocateTarget(FileSystem& fs, std::string path, SaveTarget& target) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (fs.Lstat(path.c_str(), &st) != 0) {
      const int error = errno;
      if (!OnDirectoryPart(fs, error, path)) {  // a new file in a directory that is there
        target = SaveTarget{path};
        return std::nullopt;
      }
      return SaveError{SaveStep::kLocate, error};
    }
    if (!S_ISLNK(st.st_mode)) {
      if (S_ISDIR(st.st_mode)) return SaveError{SaveStep::kLocate, EISDIR};
      // Only a regular file can be replaced by a rename without changing its kind.
      if (!S_ISREG(st.st_mode)) return SaveError{SaveStep::kLocate, EPERM};
      target = {path, true, static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid, st.st_nlink};
      return std::nullopt;
    }
    if (SaveResult refused = RefuseSharedLink(fs, path, st)) return refused;
    std::string link;
    if (fs.ReadLink(path.c_str(), &link) != 0) return Failed(SaveStep::kLocate);
    path = HostPathIsAbsolute(link) ? link : JoinPath(DirectoryOf(path), link);
  }
  return SaveError{SaveStep::kLocate, ELOOP};
}

SaveError OpenError(FileSystem& fs, int error, const std::string& path) {
  return {SaveStep::kOpen, error, OnDirectoryPart(fs, error, path)};
}

// A short name for a temporary entry, whatever the length of the target's:
// ".glowpad-XXXXXX" in the target's directory.
class TempNames {
 public:
  explicit TempNames(const SaveTarget& target)
      : directory_(DirectoryOf(target.path)), random_(std::random_device{}()) {}
  std::string Next() {
    constexpr std::string_view kSuffixCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<size_t> pick(0, kSuffixCharacters.size() - 1);
    std::string name = ".glowpad-";
    for (int i = 0; i < 6; ++i) name += kSuffixCharacters[pick(random_)];
    return JoinPath(directory_, name);
  }

 private:
  std::string directory_;
  std::minstd_rand random_;
};

// A new target's file gets 0666 less the umask from the host; a replacement
// starts no wider than the old file and gets its exact bits later.
mode_t StartingMode(const SaveTarget& target) { return target.exists ? (target.mode & 0777) : 0666; }

// The fallback where the host or the file system has no unnamed files: a
// file created under a short temporary name.
SaveResult OpenNamedTempFile(FileSystem& fs, const SaveTarget& target, SaveFile& file) {
  TempNames names(target);
  int error = EEXIST;
  for (int attempt = 0; attempt < kTempNameAttempts && error == EEXIST; ++attempt) {
    const std::string path = names.Next();
    const int fd = OpenRetrying(fs, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, StartingMode(target));
    if (fd >= 0) {
      file.fd = fd;
      file.tempPath = path;
      return std::nullopt;
    }
    error = errno;
  }
  return OpenError(fs, error, target.path);
}

// An unnamed file in the target's directory where the host has them: a kill
// while it is written leaves nothing behind. Any refusal falls back to a
// named one, whose own error is the one reported.
SaveResult OpenTempFile(FileSystem& fs, const SaveTarget& target, SaveFile& file) {
#ifdef O_TMPFILE
  const std::string directory = HostDirectory(DirectoryOf(target.path));
  const int fd = OpenRetrying(fs, directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, StartingMode(target));
  if (fd >= 0) {
    file.fd = fd;
    file.unnamed = true;
    return std::nullopt;
  }
#endif
  return OpenNamedTempFile(fs, target, file);
}

// A temporary file cannot be made beside the target, but the target itself
// may still be written: the directory refuses new entries, or the longer
// temporary name does not fit.
bool CannotCreateBeside(int error) { return error == EACCES || error == EPERM || error == ENAMETOOLONG; }

// All the bytes in one write: what fits in less is a full disk.
SaveResult WriteInOneCall(FileSystem& fs, int fd, std::span<const std::uint8_t> bytes) {
  const ssize_t written = host::RetryOnInterrupt([&] { return fs.Write(fd, bytes.data(), bytes.size()); });
  if (written < 0) return Failed(SaveStep::kWrite);
  if (static_cast<size_t>(written) < bytes.size()) return SaveError{SaveStep::kWrite, ENOSPC};
  return std::nullopt;
}

SaveResult CloseFile(FileSystem& fs, SaveFile& file) {
  const int fd = file.fd;
  file.fd = -1;  // the host releases the descriptor even when close fails
  if (fs.Close(fd) != 0) return Failed(SaveStep::kClose);
  return std::nullopt;
}

SaveResult FlushAndClose(FileSystem& fs, SaveFile& file) {
  if (fs.Fsync(file.fd) != 0) return Failed(SaveStep::kFlush);
  return CloseFile(fs, file);
}

// Reads the whole old content, to be put back if the rewrite fails. A file
// larger than kMaxKeptBytes is refused before anything changes.
SaveResult KeepOldContent(FileSystem& fs, int fd, std::vector<std::uint8_t>& old) {
  struct stat st {};
  if (fs.Fstat(fd, &st) != 0) return Failed(SaveStep::kAccess);
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxKeptBytes) {
    return SaveError{SaveStep::kAccess, EFBIG};
  }
  old.resize(static_cast<size_t>(st.st_size));
  size_t kept = 0;
  while (kept < old.size()) {
    const ssize_t read = host::RetryOnInterrupt(
        [&] { return fs.ReadAt(fd, old.data() + kept, old.size() - kept, static_cast<off_t>(kept)); });
    if (read < 0) return Failed(SaveStep::kAccess);
    if (read == 0) break;  // the file is shorter than it was a moment ago
    kept += static_cast<size_t>(read);
  }
  old.resize(kept);
  return std::nullopt;
}

// Where the file system can, allocates the room a longer content needs, so
// a full disk is found before any byte changes; the size limit is checked
// first (a write past it would fail halfway).
bool CannotReserve(int error) { return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL; }

SaveResult ReserveRoom(FileSystem& fs, int fd, size_t newSize, size_t oldSize) {
  if (newSize > fs.FileSizeLimit()) return SaveError{SaveStep::kWrite, EFBIG};
  if (newSize <= oldSize) return std::nullopt;
  const int reserved = host::RetryOnInterrupt([&] { return fs.Reserve(fd, static_cast<off_t>(newSize)); });
  if (reserved != 0 && !CannotReserve(errno)) return Failed(SaveStep::kWrite);
  return std::nullopt;
}

// Writes the old bytes back over whatever a failed rewrite left, cuts the
// file to their length and flushes it.
OldContent PutBack(FileSystem& fs, int fd, const std::vector<std::uint8_t>& old) {
  size_t written = 0;
  while (written < old.size()) {
    const ssize_t count = host::RetryOnInterrupt(
        [&] { return fs.WriteAt(fd, old.data() + written, old.size() - written, static_cast<off_t>(written)); });
    if (count <= 0) return OldContent::kLost;
    written += static_cast<size_t>(count);
  }
  if (fs.Ftruncate(fd, static_cast<off_t>(old.size())) != 0 || fs.Fsync(fd) != 0) return OldContent::kLost;
  return OldContent::kRestored;
}

// Keeps the old bytes, reserves room for the new ones, writes them over the
// old, cuts the file to their length and flushes it; a failure after the
// first byte changed puts the old bytes back. The file keeps its inode, so
// its owner, mode and every hard link stay.
SaveResult RewriteInPlace(FileSystem& fs, const SaveTarget& target, std::span<const std::uint8_t> bytes) {
  SaveFile file(fs);
  // O_NOFOLLOW: the target was located as a regular file, not a link.
  file.fd = OpenRetrying(fs, target.path, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0);
  if (file.fd < 0) return OpenError(fs, errno, target.path);
  std::vector<std::uint8_t> old;
  if (SaveResult error = KeepOldContent(fs, file.fd, old)) return error;
  if (SaveResult error = ReserveRoom(fs, file.fd, bytes.size(), old.size())) return error;
  SaveResult error = WriteInOneCall(fs, file.fd, bytes);
  if (!error && fs.Ftruncate(file.fd, static_cast<off_t>(bytes.size())) != 0) error = Failed(SaveStep::kTruncate);
  if (!error && fs.Fsync(file.fd) != 0) error = Failed(SaveStep::kFlush);
  if (error) {
    error->oldContent = PutBack(fs, file.fd, old);
    return error;
  }
  return CloseFile(fs, file);
}

// Gives the replacement the old file's owner and group where the new file
// got others: a save by root of another user's file, or a directory that
// hands its own group to new files.
SaveResult KeepOwner(FileSystem& fs, const SaveTarget& target, int fd) {
  struct stat st {};
  if (fs.Fstat(fd, &st) != 0) return Failed(SaveStep::kOwner);
  if (st.st_uid == target.owner && st.st_gid == target.group) return std::nullopt;
  if (fs.Fchown(fd, target.owner, target.group) != 0) return Failed(SaveStep::kOwner);
  return std::nullopt;
}

bool NotPermitted(int error) { return error == EPERM || error == EACCES; }

bool StopRequested(const SaveOptions& options) { return options.stopRequested && options.stopRequested(); }

// A directory the process may not read cannot be opened to be flushed, and
// some file systems cannot flush a directory (EINVAL): the rename stands.
bool DirectoryCannotBeFlushed(int error) { return error == EACCES || error == EPERM || error == EINVAL; }

SaveResult SyncDirectoryOf(FileSystem& fs, const SaveTarget& target) {
  const std::string directory = HostDirectory(DirectoryOf(target.path));
  if (fs.SyncDirectory(directory.c_str()) != 0 && !DirectoryCannotBeFlushed(errno)) {
    return Failed(SaveStep::kDirectoryFlush);
  }
  return std::nullopt;
}

// Gives the written unnamed file a short temporary name, for a rename over
// the target.
SaveResult LinkUnderTempName(FileSystem& fs, const SaveTarget& target, SaveFile& file) {
  TempNames names(target);
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    const std::string path = names.Next();
    if (fs.LinkUnnamed(file.fd, path.c_str()) == 0) {
      file.tempPath = path;
      file.unnamed = false;
      return std::nullopt;
    }
    if (errno != EEXIST) return Failed(SaveStep::kRename);
  }
  return SaveError{SaveStep::kRename, EEXIST};
}

// Where no file has the target's name, the unnamed file takes it straight:
// true once it has. EEXIST: a file came meanwhile, which only a rename may
// replace.
SaveResult LinkStraightToTarget(FileSystem& fs, const SaveTarget& target, SaveFile& file, bool& linked) {
  linked = fs.LinkUnnamed(file.fd, target.path.c_str()) == 0;
  if (!linked && errno != EEXIST) return Failed(SaveStep::kRename);
  file.unnamed = !linked;
  return std::nullopt;
}

// The written temporary file gets the old file's permission bits (after its
// owner, which would clear the set-ID bits), reaches the disk and takes the
// target's name; then the directory's new entry reaches the disk too.
SaveResult CommitTempFile(FileSystem& fs, const SaveTarget& target, SaveFile& file, const SaveOptions& options) {
  if (target.exists && fs.Fchmod(file.fd, target.mode) != 0) return Failed(SaveStep::kMode);
  if (file.unnamed) {
    if (fs.Fsync(file.fd) != 0) return Failed(SaveStep::kFlush);
    if (StopRequested(options)) return SaveError{SaveStep::kRename, EINTR};
    if (!target.exists || !options.replace) {
      bool linked = false;
      if (SaveResult error = LinkStraightToTarget(fs, target, file, linked)) return error;
      if (!linked && !options.replace) return SaveError{SaveStep::kRename, EEXIST};
      if (linked) {
        if (SaveResult error = CloseFile(fs, file)) {
          fs.Unlink(target.path.c_str());  // the name was nobody's before this save
          return error;
        }
        return SyncDirectoryOf(fs, target);
      }
    }
    if (SaveResult error = LinkUnderTempName(fs, target, file)) return error;
    if (SaveResult error = CloseFile(fs, file)) return error;
  } else if (SaveResult error = FlushAndClose(fs, file)) {
    return error;
  }
  if (StopRequested(options)) return SaveError{SaveStep::kRename, EINTR};
  const int renamed = options.replace ? fs.Rename(file.tempPath.c_str(), target.path.c_str())
                                      : fs.RenameNoReplace(file.tempPath.c_str(), target.path.c_str());
  if (renamed != 0) return Failed(SaveStep::kRename);
  file.tempPath.clear();  // the name is the target's now
  return SyncDirectoryOf(fs, target);
}

// A replacement through a temporary file. Where that would lose what the old
// file had, or cannot be made, the file is rewritten in place instead.
SaveResult SaveThroughTempFile(FileSystem& fs, const SaveTarget& target, std::span<const std::uint8_t> bytes,
                               const SaveOptions& options) {
  SaveFile file(fs);
  if (SaveResult error = OpenTempFile(fs, target, file)) {
    if (target.exists && CannotCreateBeside(error->error)) {
      return RewriteInPlace(fs, target, bytes);
    }
    return error;
  }
  if (SaveResult error = WriteInOneCall(fs, file.fd, bytes)) return error;
  if (StopRequested(options)) return SaveError{SaveStep::kRename, EINTR};
  if (target.exists) {
    if (SaveResult error = KeepOwner(fs, target, file.fd)) {
      if (!NotPermitted(error->error)) return error;
      file.Discard();  // the replacement would change the owner
      return RewriteInPlace(fs, target, bytes);
    }
  }
  return CommitTempFile(fs, target, file, options);
}

}  // namespace

std::optional<SaveError> ReplaceFile(FileSystem& fs, const std::string& hostPath, std::span<const std::uint8_t> bytes,
                                     const SaveOptions& options) {
  if (StopRequested(options)) return SaveError{SaveStep::kRename, EINTR};
  SaveTarget target;
  if (SaveResult error = LocateTarget(fs, hostPath, target)) return error;
  if (target.exists && !options.replace) return SaveError{SaveStep::kLocate, EEXIST};
  // A file we may not write is refused before anything changes; the rename
  // alone would need only the directory's permission.
  if (target.exists && fs.Access(target.path.c_str(), W_OK) != 0) return Failed(SaveStep::kAccess);

  // Another name of the file would keep the old content after a rename.
  if (target.exists && target.links > 1) return RewriteInPlace(fs, target, bytes);
  return SaveThroughTempFile(fs, target, bytes, options);
}

bool HostFileExists(FileSystem& fs, const std::string& hostPath) {
  struct stat st {};
  return fs.Lstat(hostPath.c_str(), &st) == 0;
}

}  // namespace glowpad::store
