// SPDX-License-Identifier: MIT
// The host's file calls as the store spells them: POSIX's own.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
