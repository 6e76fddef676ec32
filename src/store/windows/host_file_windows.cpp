// SPDX-License-Identifier: MIT
// The file seam's calls on Windows: paths are UTF-8 turned into UTF-16 for
// the wide calls, descriptors are the C runtime's in binary mode, and errors
// come back as errno values. A save's temporary file reaches the disk with
// FlushFileBuffers and takes the target's name with MoveFileExW, tried again
// for a moment while another program holds the target. Stat reads
// the link count from the file itself, so a file with other hard links is
// rewritten in place; Lstat calls a path whose final path (every symbolic
// link and junction on the way followed) is another a link, and ReadLink
// gives that final path, so the save replaces the file the link leads to.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "store/host_file.h"
#include "store/windows/win32_errors.h"
#include "system/windows/wide_text.h"

namespace glowpad::store {

namespace {

// The wide path, or nullopt with errno set for bytes that are no UTF-8.
std::optional<std::wstring> WidePath(const char* path) {
  std::optional<std::wstring> wide = host::WideFromUtf8(path);
  if (!wide) errno = EILSEQ;
  return wide;
}

int FailedWithLastError() {
  errno = ErrnoForWin32Error(GetLastError());
  return -1;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// What stat tells on Windows: a directory, a regular file or a device,
// writable unless read-only, its link count, no owner.
void FillStat(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info, struct stat* st) {
  *st = {};
  const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  const unsigned type = GetFileType(file) != FILE_TYPE_DISK ? _S_IFCHR : directory ? _S_IFDIR : _S_IFREG;
  st->st_mode = static_cast<unsigned short>(type | _S_IREAD | (readOnly ? 0 : _S_IWRITE));
  st->st_nlink = static_cast<nlink_t>(std::min<DWORD>(info.nNumberOfLinks, 0x7FFF));
  st->st_size =
      static_cast<decltype(st->st_size)>((static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
}

// A device name (CON, NUL, COM1...) in any directory: what stat says of a
// device, without opening it.
void FillDeviceStat(struct stat* st) {
  *st = {};
  st->st_mode = _S_IFCHR | _S_IREAD | _S_IWRITE;
}

// What `path` leads to, opened only to be asked about; directories too.
HANDLE OpenToAsk(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The path as the program would write it: \\?\D:\x is D:\x, and
// \\?\UNC\server\x is \\server\x.
std::wstring WithoutLongPathPrefix(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

// The path a Win32 call writes into a buffer, the buffer grown until it fits.
// `call` answers as those calls do: 0 when it fails, the length written when
// it fits, else the size it needs.
template <typename Call>
std::optional<std::wstring> PathFromCall(Call call) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = call(path);
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return WithoutLongPathPrefix(std::move(path));
    }
    path.resize(length);
  }
}

// The file's own path, every link and junction on the way followed.
std::optional<std::wstring> FinalPath(HANDLE file) {
  return PathFromCall([&](std::wstring& path) {
    return GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
  });
}

std::optional<std::wstring> FullPath(const std::wstring& path) {
  return PathFromCall([&](std::wstring& full) {
    return GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  });
}

// Where `path` leads when that is another path than its own, "" when it
// leads to itself; nullopt with errno set when it leads nowhere.
std::optional<std::wstring> LeadsTo(const std::wstring& path) {
  const HANDLE file = OpenToAsk(path);
  if (file == INVALID_HANDLE_VALUE) {
    FailedWithLastError();
    return std::nullopt;
  }
  const std::optional<std::wstring> final = FinalPath(file);
  CloseHandle(file);
  const std::optional<std::wstring> full = FullPath(path);
  if (!final || !full) {
    FailedWithLastError();
    return std::nullopt;
  }
  const bool same = CompareStringOrdinal(final->c_str(), static_cast<int>(final->size()), full->c_str(),
                                         static_cast<int>(full->size()), TRUE) == CSTR_EQUAL;
  return same ? std::wstring() : *final;
}

int StatOfPath(const char* path, struct stat* st) {
  if (HostReservesName(BaseOf(path))) {
    FillDeviceStat(st);
    return 0;
  }
  const std::optional<std::wstring> wide = WidePath(path);
  if (!wide) return -1;
  const HANDLE file = OpenToAsk(*wide);
  if (file == INVALID_HANDLE_VALUE) return FailedWithLastError();
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info);
  if (known) FillStat(file, info, st);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!known) {
    errno = ErrnoForWin32Error(error);
    return -1;
  }
  return 0;
}

}  // namespace

int FileSystem::Open(const char* path, int flags, mode_t mode) {
  const std::optional<std::wstring> wide = WidePath(path);
  if (!wide) return -1;
  // A new file is read-only when none of the write bits is asked for.
  const int permission = _S_IREAD | ((mode & 0222) != 0 ? _S_IWRITE : 0);
  return ::_wopen(wide->c_str(), flags | _O_BINARY | _O_NOINHERIT, permission);
}

ssize_t FileSystem::Write(int fd, const void* data, size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(size));
}

// The runtime has no pread or pwrite: a seek, then the read or write.
namespace {

// As pread and pwrite: the descriptor's position is left where it was, for
// the Write that may follow.
template <typename Transfer>
ssize_t AtOffset(int fd, off_t offset, Transfer transfer) {
  const __int64 position = ::_telli64(fd);
  if (position < 0 || ::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  const ssize_t count = transfer();
  const int error = errno;
  if (::_lseeki64(fd, position, SEEK_SET) < 0) return -1;
  errno = error;
  return count;
}

}  // namespace

ssize_t FileSystem::ReadAt(int fd, void* data, size_t size, off_t offset) {
  return AtOffset(fd, offset, [&] { return ::_read(fd, data, static_cast<unsigned>(size)); });
}

ssize_t FileSystem::WriteAt(int fd, const void* data, size_t size, off_t offset) {
  return AtOffset(fd, offset, [&] { return ::_write(fd, data, static_cast<unsigned>(size)); });
}

// NTFS allocates as it writes; nothing is reserved ahead.
int FileSystem::Reserve(int, off_t) {
  errno = EOPNOTSUPP;
  return -1;
}

std::uint64_t FileSystem::FileSizeLimit() { return UINT64_MAX; }

// No unnamed files here: saves take a temporary name.
int FileSystem::LinkUnnamed(int, const char*) {
  errno = ENOSYS;
  return -1;
}

// Files have no owner here (Fchown keeps nothing either).
uid_t FileSystem::EffectiveUser() { return 0; }

int FileSystem::Fsync(int fd) {
  if (!FlushFileBuffers(HandleOf(fd))) return FailedWithLastError();
  return 0;
}

// The attributes a replaced file keeps: the move gives it the new file's.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Virus scanners and the search indexer open a new or changed file for a
// moment: a move that meets one is tried again, for up to a second. A target
// held open is "access denied", a held temporary file a sharing violation.
constexpr auto kBusyRetryTime = std::chrono::seconds(1);
constexpr auto kBusyRetryStep = std::chrono::milliseconds(50);

bool HeldByAnotherProgram(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// MOVEFILE_WRITE_THROUGH promises only that a move done as a copy (to
// another volume) is flushed before the call returns; a rename within a
// volume is the file system's to make lasting (NTFS journals it).
bool MoveRetryingWhileHeld(const std::wstring& from, const std::wstring& to, DWORD flags) {
  const auto deadline = std::chrono::steady_clock::now() + kBusyRetryTime;
  while (!MoveFileExW(from.c_str(), to.c_str(), flags)) {
    const DWORD error = GetLastError();
    if (!HeldByAnotherProgram(error) || std::chrono::steady_clock::now() >= deadline) {
      SetLastError(error);
      return false;
    }
    Sleep(static_cast<DWORD>(kBusyRetryStep.count()));
  }
  return true;
}

int FileSystem::Rename(const char* from, const char* to) {
  const std::optional<std::wstring> wideFrom = WidePath(from);
  const std::optional<std::wstring> wideTo = WidePath(to);
  if (!wideFrom || !wideTo) return -1;
  const DWORD old = GetFileAttributesW(wideTo->c_str());
  if (!MoveRetryingWhileHeld(*wideFrom, *wideTo, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return FailedWithLastError();
  }
  if (old != INVALID_FILE_ATTRIBUTES && (old & kKeptAttributes & ~FILE_ATTRIBUTE_ARCHIVE) != 0) {
    const DWORD now = GetFileAttributesW(wideTo->c_str());
    if (now != INVALID_FILE_ATTRIBUTES)
      SetFileAttributesW(wideTo->c_str(), (now & ~kKeptAttributes) | (old & kKeptAttributes));
  }
  return 0;
}

// A move without MOVEFILE_REPLACE_EXISTING fails where the name is taken.
int FileSystem::RenameNoReplace(const char* from, const char* to) {
  const std::optional<std::wstring> wideFrom = WidePath(from);
  const std::optional<std::wstring> wideTo = WidePath(to);
  if (!wideFrom || !wideTo) return -1;
  if (!MoveRetryingWhileHeld(*wideFrom, *wideTo, MOVEFILE_WRITE_THROUGH)) return FailedWithLastError();
  return 0;
}

int FileSystem::Close(int fd) { return ::_close(fd); }

int FileSystem::Unlink(const char* path) {
  const std::optional<std::wstring> wide = WidePath(path);
  if (!wide) return -1;
  if (!DeleteFileW(wide->c_str())) return FailedWithLastError();
  return 0;
}

int FileSystem::Stat(const char* path, struct stat* st) { return StatOfPath(path, st); }

// What the path leads to, with the link type where that is another path.
int FileSystem::Lstat(const char* path, struct stat* st) {
  if (StatOfPath(path, st) != 0) return -1;
  if (!S_ISREG(st->st_mode) && !S_ISDIR(st->st_mode)) return 0;
  const std::optional<std::wstring> wide = WidePath(path);
  if (!wide) return -1;
  const std::optional<std::wstring> target = LeadsTo(*wide);
  if (!target) return -1;
  if (!target->empty()) st->st_mode = static_cast<unsigned short>((st->st_mode & ~_S_IFMT) | S_IFLNK);
  return 0;
}

// A save gives a file the read-only attribute only where none of the write
// bits is set; Windows has no other permission bits.
int FileSystem::Fchmod(int fd, mode_t mode) {
  if ((mode & 0222) != 0) return 0;
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(HandleOf(fd), FileBasicInfo, &info, sizeof info)) return FailedWithLastError();
  info.FileAttributes |= FILE_ATTRIBUTE_READONLY;
  if (!SetFileInformationByHandle(HandleOf(fd), FileBasicInfo, &info, sizeof info)) return FailedWithLastError();
  return 0;
}

// Files have no owner and group here to keep.
int FileSystem::Fchown(int, uid_t, gid_t) { return 0; }

int FileSystem::Ftruncate(int fd, off_t length) {
  const errno_t error = ::_chsize_s(fd, length);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

int FileSystem::Fstat(int fd, struct stat* st) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(HandleOf(fd), &info)) return FailedWithLastError();
  FillStat(HandleOf(fd), info, st);
  return 0;
}

// Windows has no call that flushes a directory's entries: the rename is left
// to the file system (see MoveRetryingWhileHeld).
int FileSystem::SyncDirectory(const char*) { return 0; }

int FileSystem::Access(const char* path, int mode) {
  const std::optional<std::wstring> wide = WidePath(path);
  if (!wide) return -1;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FailedWithLastError();
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if ((mode & W_OK) != 0 && !directory && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

// The final path of what Lstat calls a link: always an absolute one.
int FileSystem::ReadLink(const char* path, std::string* target) {
  const std::optional<std::wstring> wide = WidePath(path);
  if (!wide) return -1;
  const std::optional<std::wstring> final = LeadsTo(*wide);
  if (!final) return -1;
  if (final->empty()) {
    errno = EINVAL;  // not a link
    return -1;
  }
  *target = host::Utf8FromWide(*final);
  return 0;
}

int FileSystem::ListDirectory(const char* path, std::vector<std::string>* names) {
  const std::optional<std::wstring> wide = WidePath(JoinPath(path, "*").c_str());
  if (!wide) return -1;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(wide->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return FailedWithLastError();
  names->clear();
  do {
    const std::string name = host::Utf8FromWide(found.cFileName);
    if (name != "." && name != "..") names->push_back(name);
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    errno = ErrnoForWin32Error(error);
    return -1;
  }
  return 0;
}

}  // namespace glowpad::store
