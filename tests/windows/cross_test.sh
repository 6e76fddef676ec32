#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# From the Linux build's tests: cross-builds the Windows program and its
# tests with mingw-w64 in BUILD_DIR and runs them under wine (ctest there).
# Skipped (exit 77) when mingw-w64, wine or tmux is missing; a failure then
# with GLOWPAD_WINDOWS_REQUIRED=1 (CI, which installs them).
#   cross_test.sh SOURCE_DIR BUILD_DIR CMAKE CTEST
set -euo pipefail
source_dir=$1
build_dir=$2
cmake=${3:-cmake}
ctest=${4:-ctest}

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
command -v wine >/dev/null || missing+=(wine wine64)
command -v tmux >/dev/null || missing+=(tmux)
if ((${#missing[@]})); then
  echo "skipped: the Windows build needs ${missing[*]} (apt-get install ${missing[*]})"
  [[ ${GLOWPAD_WINDOWS_REQUIRED:-0} == 1 ]] && exit 1
  exit 77
fi

started=$SECONDS
# The "windows" preset (mingw-w64's toolchain, warnings as errors) in BUILD_DIR.
(cd "$source_dir" && "$cmake" --preset windows -B "$build_dir") >"$build_dir.configure.log" 2>&1 ||
  { cat "$build_dir.configure.log"; exit 1; }
"$cmake" --build "$build_dir" -j8 >"$build_dir.build.log" 2>&1 || { tail -50 "$build_dir.build.log"; exit 1; }
echo "cross-built in $((SECONDS - started)) s"
"$ctest" --test-dir "$build_dir" --output-on-failure -j4
