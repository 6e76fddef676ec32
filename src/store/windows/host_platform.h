// SPDX-License-Identifier: MIT
// The host's file calls as the store spells them, on Windows. The file seam
// keeps its POSIX shape (descriptors, errno, struct stat, as the C runtime
// has them); what Windows lacks is given here: owners and link counts are the
// runtime's short fields, the open flags that have no meaning there are 0, a
// path that leads elsewhere (a symbolic link or junction on its way) has the
// POSIX link type, and the quota error never arises.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using uid_t = short;
using gid_t = short;
using nlink_t = short;

inline constexpr int O_CLOEXEC = 0;  // descriptors are opened not inheritable anyway
inline constexpr int O_NOCTTY = 0;
inline constexpr int O_NONBLOCK = 0;
inline constexpr int O_NOFOLLOW = 0;
inline constexpr int EDQUOT = 1000;     // beyond the runtime's errno values
inline constexpr unsigned S_ISVTX = 0;  // no sticky directories

inline constexpr unsigned short S_IFLNK = 0xA000;  // POSIX's value, unused by the runtime
constexpr bool S_ISLNK(unsigned mode) { return (mode & _S_IFMT) == S_IFLNK; }
