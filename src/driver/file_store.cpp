#include "driver/file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>

#include "console/cp437.h"
#include "driver/text.h"

namespace glowpad {

// ---------------------------------------------------------------------------
// The host seam.

FileSystem::~FileSystem() = default;

int FileSystem::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t FileSystem::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

int FileSystem::Fsync(int fd) { return ::fsync(fd); }

int FileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }

int FileSystem::Close(int fd) { return ::close(fd); }

int FileSystem::Unlink(const char* path) { return ::unlink(path); }

int FileSystem::Stat(const char* path, struct stat* st) { return ::stat(path, st); }

int FileSystem::Lstat(const char* path, struct stat* st) { return ::lstat(path, st); }

int FileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileSystem::Access(const char* path, int mode) {
  return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS);
}

int FileSystem::ReadLink(const char* path, std::string* target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path, buffer.data(), buffer.size());
    if (length < 0) return -1;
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
  errno = 0;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  return errno == 0 ? 0 : -1;
}

FileSystem& HostFileSystem() {
  static FileSystem host;  // stateless: every call goes straight to the host
  return host;
}

// ---------------------------------------------------------------------------
// The name checks.

namespace {

enum class Device { kNone, kKeyboard, kPipe, kOutputOnly };

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsForbidden(char c) {
  return static_cast<unsigned char>(c) < 0x20 ||
         std::string_view("\"+,:;<=>[]|*?").find(c) != std::string_view::npos;
}

// A device is named by its four letters and a colon at the start of the name;
// this comes before the character checks, which would refuse the colon.
Device DeviceOf(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return Device::kNone;
  const std::string head = UpperCase(name.substr(0, 4));
  if (head == "KYBD") return Device::kKeyboard;
  if (head == "PIPE") return Device::kPipe;
  for (std::string_view device : {"SCRN", "CONS", "LPT1", "LPT2", "LPT3", "COM1", "COM2"}) {
    if (head == device) return Device::kOutputOnly;
  }
  return Device::kNone;
}

// The parts between "\" and "/"; an empty name gives one empty part.
std::vector<std::string_view> SplitParts(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// One part in 8.3 form, or "" when it cannot be fitted. A part without a dot
// gets one before its 9th character, so up to 11 characters fit (ABCDEFGHIJ
// becomes ABCDEFGH.IJ); "." and ".." pass as directory references.
std::string FitToEightDotThree(std::string_view part, bool isLast) {
  if (!isLast && (part == "." || part == "..")) return std::string(part);
  std::string_view base = part;
  std::string_view extension;
  const size_t dot = part.find('.');
  if (dot == std::string_view::npos) {
    if (part.size() > 8) {  // past 11 characters the extension is too long
      base = part.substr(0, 8);
      extension = part.substr(8);
    }
  } else {
    if (part.find('.', dot + 1) != std::string_view::npos) return "";
    base = part.substr(0, dot);
    extension = part.substr(dot + 1);
  }
  if (base.empty() || base.size() > 8 || extension.size() > 3) return "";
  std::string fitted(base);
  if (!extension.empty()) fitted.append(".").append(extension);
  return fitted;
}

std::string JoinParts(bool absolute, const std::vector<std::string>& parts) {
  std::string path = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) path += '/';
    path += parts[i];
  }
  return path;
}

NameCheck Refused(int failure) {
  NameCheck check;
  check.failure = failure;
  return check;
}

}  // namespace

NameCheck CheckName(std::string_view name, bool forSave) {
  switch (DeviceOf(name)) {
    case Device::kKeyboard: {
      if (forSave) return Refused(kBadFileMode);
      NameCheck check;
      check.keyboard = true;
      return check;
    }
    case Device::kPipe:
      return Refused(kDeviceUnavailable);
    case Device::kOutputOnly:
      return Refused(kBadFileMode);
    case Device::kNone:
      break;
  }
  std::string_view path = name;
  // The host has one drive, C:.
  if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) {
    if (ToUpper(path[0]) != 'C') return Refused(kDeviceUnavailable);
    path.remove_prefix(2);
  }
  if (std::any_of(path.begin(), path.end(), IsForbidden)) return Refused(kBadFileName);

  NameCheck check;
  check.absolute = !path.empty() && IsSeparator(path.front());
  if (check.absolute) path.remove_prefix(1);
  const std::vector<std::string_view> parts = SplitParts(path);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string fitted = FitToEightDotThree(parts[i], i + 1 == parts.size());
    if (fitted.empty()) return Refused(kBadFileName);
    check.parts.push_back(Cp437ToUtf8(UpperCase(fitted)));
  }
  check.hostPath = JoinParts(check.absolute, check.parts);
  return check;
}

// ---------------------------------------------------------------------------
// Host errors.

int FailureForErrno(int error, bool onDirectoryPart) {
  switch (error) {
    case ENOENT:
      return onDirectoryPart ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:  // no free temporary name
    case EXDEV:
      return kPathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:  // a name the file system refuses
    case EILSEQ:
      return kBadFileName;
    case EBADF:
      return kBadFileNumber;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case EIO:
    default:  // whatever else the host reports is a fault of the device
      return kDeviceIoError;
  }
}

namespace {

FileSystem& FileSystemOf(const ProgramState& state) {
  return state.fileSystem != nullptr ? *state.fileSystem : HostFileSystem();
}

// Once armed, the trap sees every failure and records its number; it passes
// over "File not found" and lets everything else end the run.
[[noreturn]] void Raise(ProgramState& state, int number, FailureAddress at) {
  if (state.trapArmed) state.probeError = number;
  throw Failure{number, at};
}

// Opening a name is the one step that can find a file missing. Returns only
// when the trap passes the failure over.
void RaiseFromOpen(ProgramState& state, int number, FailureAddress at) {
  if (state.trapArmed && number == kFileNotFound) {
    state.probeError = number;
    return;
  }
  Raise(state, number, at);
}

// Past the open, a vanished file can only mean its directory went away.
int FailureAfterOpen(int error) { return FailureForErrno(error, true); }

// ---------------------------------------------------------------------------
// Host paths. "" stands for the current directory.

std::string JoinPath(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string HostDirectory(const std::string& directory) {
  return directory.empty() ? "." : directory;
}

bool IsDirectory(FileSystem& fs, const std::string& directory) {
  struct stat st {};
  return fs.Stat(HostDirectory(directory).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An ENOENT names the file itself only when the directory it should be in is
// there.
int FailureForOpen(FileSystem& fs, int error, const std::string& path) {
  const bool onDirectoryPart = error == ENOENT && !IsDirectory(fs, DirectoryOf(path));
  return FailureForErrno(error, onDirectoryPart);
}

int OpenRetrying(FileSystem& fs, const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = fs.Open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ToUpper(x) == ToUpper(y);
         });
}

// The entry of `directory` that `part` names: `part` itself when present,
// else the first entry in byte order equal to it without regard to case, else
// `part` unchanged (a file not there yet, or a directory that cannot be
// listed, where the open that follows reports the host's error).
std::string MatchEntry(FileSystem& fs, const std::string& directory, const std::string& part) {
  std::vector<std::string> names;
  if (fs.ListDirectory(HostDirectory(directory).c_str(), &names) != 0) return part;
  if (std::find(names.begin(), names.end(), part) != names.end()) return part;
  std::sort(names.begin(), names.end());
  for (const std::string& entry : names) {
    if (SameIgnoringCase(entry, part)) return entry;
  }
  return part;
}

// The host path of a checked name, each part matched to the existing entries
// without regard to case.
std::string MatchCase(FileSystem& fs, const NameCheck& check) {
  std::string path = check.absolute ? "/" : "";
  for (const std::string& part : check.parts) {
    const bool reference = part == "." || part == "..";
    path = JoinPath(path, reference ? part : MatchEntry(fs, path, part));
  }
  return path;
}

// ---------------------------------------------------------------------------
// The save.

constexpr int kMaxLinkHops = 40;  // the host's own limit
constexpr int kTempNameAttempts = 100;

struct SaveTarget {
  std::string path;  // symlinks followed: the file that gets the new content
  bool exists = false;
  mode_t mode = 0;  // permission bits of the existing file
};

// The removal of the temporary file on every way out but success.
struct TempFile {
  explicit TempFile(FileSystem& fs) : fs(fs) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd >= 0) fs.Close(fd);
    if (!path.empty()) fs.Unlink(path.c_str());
  }
  FileSystem& fs;
  int fd = -1;       // -1: not open
  std::string path;  // empty: nothing of ours to remove
};

SaveTarget LocateTarget(ProgramState& state, FileSystem& fs, std::string path) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (fs.Lstat(path.c_str(), &st) != 0) {
      const int error = errno;
      if (error == ENOENT && IsDirectory(fs, DirectoryOf(path))) return {path, false, 0};
      Raise(state, FailureForErrno(error, true), kSaveLocateAddress);
    }
    if (!S_ISLNK(st.st_mode)) {
      if (S_ISDIR(st.st_mode)) Raise(state, FailureForErrno(EISDIR, false), kSaveLocateAddress);
      // Only a regular file can be replaced by a rename without changing its kind.
      if (!S_ISREG(st.st_mode)) Raise(state, kPathFileAccessError, kSaveLocateAddress);
      return {path, true, static_cast<mode_t>(st.st_mode & 07777)};
    }
    std::string link;
    if (fs.ReadLink(path.c_str(), &link) != 0) {
      Raise(state, FailureAfterOpen(errno), kSaveLocateAddress);
    }
    path = !link.empty() && link.front() == '/' ? link : JoinPath(DirectoryOf(path), link);
  }
  Raise(state, FailureForErrno(ELOOP, true), kSaveLocateAddress);
}

// Creates ".NAME.XXXXXX" beside the target. A new target's file gets 0666
// less the umask from the host; a replacement starts no wider than the old
// file and gets its exact bits later.
void OpenTempFile(ProgramState& state, const SaveTarget& target, TempFile& temp) {
  const mode_t mode = target.exists ? (target.mode & 0777) : 0666;
  const std::string prefix = "." + BaseOf(target.path) + ".";
  constexpr std::string_view kSuffixCharacters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::minstd_rand random(std::random_device{}());
  std::uniform_int_distribution<size_t> pick(0, kSuffixCharacters.size() - 1);
  int error = EEXIST;
  for (int attempt = 0; attempt < kTempNameAttempts && error == EEXIST; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += kSuffixCharacters[pick(random)];
    const std::string path = JoinPath(DirectoryOf(target.path), name);
    const int fd =
        OpenRetrying(temp.fs, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0) {
      temp.fd = fd;
      temp.path = path;
      return;
    }
    error = errno;
  }
  const int number = FailureForOpen(temp.fs, error, target.path);
  RaiseFromOpen(state, number, kSaveOpenAddress);  // passed over: the file stays not open
}

char LowByte(int value) { return static_cast<char>(static_cast<unsigned>(value) & 0xFFu); }

// The eight frame numbers, the text, the checksum and the last frame number.
std::string SysexBytes(ProgramState& state) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes += LowByte(ReadFrameNumber(state));
  bytes += state.messageText;
  bytes += LowByte(state.checksum);
  bytes += LowByte(ReadFrameNumber(state));
  return bytes;
}

void WriteAll(ProgramState& state, TempFile& temp, const std::string& bytes) {
  if (temp.fd < 0) Raise(state, kBadFileNumber, kSaveWriteAddress);
  ssize_t written;
  do {
    written = temp.fs.Write(temp.fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) Raise(state, FailureAfterOpen(errno), kSaveWriteAddress);
  if (static_cast<size_t>(written) < bytes.size()) Raise(state, kDiskFull, kSaveWriteAddress);
}

}  // namespace

// ---------------------------------------------------------------------------
// The probe and the save, and where each step reports a failure:
//
//   probe  name checks               0E21:0134  kProbeNameAddress
//          open for reading          0E21:0152  kProbeOpenAddress
//          close                     0E21:0171  kProbeCloseAddress
//   save   name checks               0E21:01A6  kSaveNameAddress
//          locate target, symlinks   0E21:01C3  kSaveLocateAddress
//          target writable           0E21:01E0  kSaveAccessAddress
//          create temporary file     0E21:01F8  kSaveOpenAddress
//          write                     0E21:0216  kSaveWriteAddress
//          keep permission bits      0E21:0239  kSaveModeAddress
//          flush                     0E21:024B  kSaveFlushAddress
//          close                     0E21:0262  kSaveCloseAddress
//          rename over the target    0E21:027D  kSaveRenameAddress

bool FileExists(ProgramState& state, std::string_view name) {
  state.trapArmed = true;
  // No file stays open between calls of the file store: none is left to close.
  state.probeError = 0;
  const NameCheck check = CheckName(name, false);
  if (check.failure != 0) Raise(state, check.failure, kProbeNameAddress);
  if (check.keyboard) return true;  // the keyboard opens for reading

  FileSystem& fs = FileSystemOf(state);
  const std::string path = MatchCase(fs, check);
  // O_NONBLOCK: a FIFO would otherwise wait here for a writer.
  const int fd = OpenRetrying(fs, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) {
    RaiseFromOpen(state, FailureForOpen(fs, errno, path), kProbeOpenAddress);
  } else if (fs.Close(fd) != 0) {
    Raise(state, FailureAfterOpen(errno), kProbeCloseAddress);
  }
  return state.probeError == 0;
}

void WriteSysexFile(ProgramState& state, std::string_view name) {
  const NameCheck check = CheckName(name, true);
  if (check.failure != 0) Raise(state, check.failure, kSaveNameAddress);

  FileSystem& fs = FileSystemOf(state);
  const SaveTarget target = LocateTarget(state, fs, MatchCase(fs, check));
  // A file we may not write is refused before anything changes; the rename
  // alone would need only the directory's permission.
  if (target.exists && fs.Access(target.path.c_str(), W_OK) != 0) {
    Raise(state, FailureAfterOpen(errno), kSaveAccessAddress);
  }

  TempFile temp(fs);
  OpenTempFile(state, target, temp);
  WriteAll(state, temp, SysexBytes(state));
  if (target.exists && fs.Fchmod(temp.fd, target.mode) != 0) {
    Raise(state, FailureAfterOpen(errno), kSaveModeAddress);
  }
  if (fs.Fsync(temp.fd) != 0) Raise(state, FailureAfterOpen(errno), kSaveFlushAddress);
  const int fd = temp.fd;
  temp.fd = -1;  // the host releases the descriptor even when close fails
  if (fs.Close(fd) != 0) Raise(state, FailureAfterOpen(errno), kSaveCloseAddress);
  if (fs.Rename(temp.path.c_str(), target.path.c_str()) != 0) {
    Raise(state, FailureAfterOpen(errno), kSaveRenameAddress);
  }
  temp.path.clear();  // the name is the target's now
}

}  // namespace glowpad
