// SPDX-License-Identifier: MIT
// The file seam's calls on Windows: paths are UTF-8 turned into UTF-16 for
// the wide calls, descriptors are the C runtime's in binary mode, and errors
// come back as errno values. A save's temporary file reaches the disk with
// FlushFileBuffers and takes the target's name with MoveFileExW, replacing
// it and returning only once the move is on the disk.
#include <windows.h>

#include <cerrno>
#include <cstdint>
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

// What stat tells on Windows: a directory or a regular file, writable unless
// read-only, one link, no owner.
void FillStat(DWORD attributes, ULONGLONG size, struct stat* st) {
  *st = {};
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  st->st_mode = static_cast<unsigned short>((directory ? _S_IFDIR : _S_IFREG) | _S_IREAD |
                                            (readOnly ? 0 : _S_IWRITE));
  st->st_nlink = 1;
  st->st_size = static_cast<decltype(st->st_size)>(size);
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
ssize_t FileSystem::ReadAt(int fd, void* data, size_t size, off_t offset) {
  if (::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return ::_read(fd, data, static_cast<unsigned>(size));
}

ssize_t FileSystem::WriteAt(int fd, const void* data, size_t size, off_t offset) {
  if (::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return ::_write(fd, data, static_cast<unsigned>(size));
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
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

int FileSystem::Rename(const char* from, const char* to) {
  const std::optional<std::wstring> wideFrom = WidePath(from);
  const std::optional<std::wstring> wideTo = WidePath(to);
  if (!wideFrom || !wideTo) return -1;
  const DWORD old = GetFileAttributesW(wideTo->c_str());
  if (!MoveFileExW(wideFrom->c_str(), wideTo->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return FailedWithLastError();
  }
  if (old != INVALID_FILE_ATTRIBUTES && (old & kKeptAttributes & ~FILE_ATTRIBUTE_ARCHIVE) != 0) {
    const DWORD now = GetFileAttributesW(wideTo->c_str());
    if (now != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(wideTo->c_str(), (now & ~kKeptAttributes) | (old & kKeptAttributes));
  }
  return 0;
}

// A move without MOVEFILE_REPLACE_EXISTING fails where the name is taken.
int FileSystem::RenameNoReplace(const char* from, const char* to) {
  const std::optional<std::wstring> wideFrom = WidePath(from);
  const std::optional<std::wstring> wideTo = WidePath(to);
  if (!wideFrom || !wideTo) return -1;
  if (!MoveFileExW(wideFrom->c_str(), wideTo->c_str(), MOVEFILE_WRITE_THROUGH)) return FailedWithLastError();
  return 0;
}

int FileSystem::Close(int fd) { return ::_close(fd); }

int FileSystem::Unlink(const char* path) {
  const std::optional<std::wstring> wide = WidePath(path);
  if (!wide) return -1;
  if (!DeleteFileW(wide->c_str())) return FailedWithLastError();
  return 0;
}

int FileSystem::Stat(const char* path, struct stat* st) {
  const std::optional<std::wstring> wide = WidePath(path);
  if (!wide) return -1;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) return FailedWithLastError();
  FillStat(data.dwFileAttributes, (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, st);
  return 0;
}

// The system follows links itself: a path names what it leads to.
int FileSystem::Lstat(const char* path, struct stat* st) { return Stat(path, st); }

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
  FillStat(info.dwFileAttributes, (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow, st);
  return 0;
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH has put the new entry on the disk.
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

// No path is a link to the store (Lstat follows them).
int FileSystem::ReadLink(const char*, std::string*) {
  errno = EINVAL;
  return -1;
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
