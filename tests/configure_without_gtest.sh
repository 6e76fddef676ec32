#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A machine without GoogleTest still configures and builds the program (the
# README's first command): CMake says the tests are skipped, and the program
# it builds runs.
#
# usage: configure_without_gtest.sh SOURCE_DIR CMAKE
set -euo pipefail
source_dir=$1
cmake=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  sed 's/^/    /' "$work/configure.log" 2>/dev/null | tail -20
  exit 1
}

# CMAKE_DISABLE_FIND_PACKAGE_GTest makes find_package(GTest) fail as it
# would on a machine without libgtest-dev.
"$cmake" -S "$source_dir" -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$work/configure.log" 2>&1 || fail "configure without GoogleTest"
echo "ok: configures without GoogleTest"
grep -q -- "-- GoogleTest not found (libgtest-dev): building the program only, the tests are skipped" \
  "$work/configure.log" || fail "no status line saying the tests are skipped"
echo "ok: says the tests are skipped"
"$cmake" --build "$work/build" -j4 --target glowpad >"$work/build.log" 2>&1 ||
  { tail -20 "$work/build.log"; fail "build of the program"; }
version=$("$work/build/glowpad" --version) || fail "the built program does not run"
echo "ok: the program builds and runs: $version"
