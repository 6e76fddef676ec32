# SPDX-License-Identifier: MIT
# Cross-compiling glowpad.exe for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64-posix: its POSIX threads model has std::thread).
#   cmake -S . -B build-win --toolchain cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GLOWPAD_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GLOWPAD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLOWPAD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${GLOWPAD_MINGW_TRIPLET}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${GLOWPAD_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
