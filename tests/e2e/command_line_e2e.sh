#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The command line of the real binary, without a terminal: --help and
# --version print to standard output and fail when that write fails; a wrong
# argument is one line on standard error and status 2.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init command_line "${1:-}"

# Runs the binary with ARGS, standard output to OUT; sets status, out, err.
run() {
  local destination=$1
  shift
  status=0
  "$E2E_BINARY" "$@" </dev/null >"$destination" 2>"$E2E_DIR/err" || status=$?
  err=$(cat "$E2E_DIR/err")
}

for option in --help --version; do
  run "$E2E_DIR/out" "$option"
  expect_eq "$option: status" "0" "$status"
  expect_eq "$option: nothing on standard error" "" "$err"
  [[ -s $E2E_DIR/out ]] || fail "$option printed nothing"

  run /dev/full "$option"
  expect_eq "$option >/dev/full: status" "1" "$status"
  expect_eq "$option >/dev/full: the line on standard error" \
    "glowpad: cannot write to standard output: No space left on device" "$err"
done
expect_eq "--version text" "glowpad" "$(cut -d' ' -f1 "$E2E_DIR/out")"

run "$E2E_DIR/out" --device-id 99
expect_eq "wrong value: status" "2" "$status"
expect_eq "wrong value: one line" "glowpad: --device-id '99': a device ID is 0 to 31, in decimal or as 0x00 to 0x1F" "$err"
expect_eq "wrong value: nothing on standard output" "0" "$(stat -c %s "$E2E_DIR/out")"

run "$E2E_DIR/out" -m "$(printf 'TAB\there')"
expect_eq "control character: status" "2" "$status"
[[ $err == "glowpad: message 1, character 4 is a control character (code 9);"* ]] ||
  fail "control character: unexpected message: $err"
pass "control character: $err"
