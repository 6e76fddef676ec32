#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the unit and flow tests under valgrind's memcheck. Any invalid access,
# use of an uninitialised value, or definitely or indirectly lost block fails
# the run (exit status 1), as does a failing test.
#
# usage: .ci/memcheck.sh BUILD/tests/glowpad_tests [GTEST_FLAGS...]
#   e.g. .ci/memcheck.sh build/tests/glowpad_tests --gtest_filter='-SoundAlsaTest.*'
#
# Every test runs by default. Forked children (the unprivileged file-store
# checks, the ALSA tests) stay under memcheck and report on their own; their
# exit status counts in the tests that fork them. --fair-sched=yes: valgrind
# runs one thread at a time, and its default lock can starve the sound output
# thread that the real-time sound tests wait for.
set -euo pipefail

tests=${1:?usage: .ci/memcheck.sh BUILD/tests/glowpad_tests [GTEST_FLAGS...]}
shift
[[ -x $tests ]] || { echo "memcheck: no test binary at $tests" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "memcheck: valgrind is missing" >&2; exit 2; }

valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect --fair-sched=yes \
  "$tests" "$@"
