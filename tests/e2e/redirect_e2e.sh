#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program draws on the controlling terminal, so standard input and output
# may be redirected; with no terminal at all it says so in one line and
# exits with status 1.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init redirect "${1:-}"

start_app -r '</dev/null >stdout.txt'
wait_for_text "Press ESC to quit"
wait_for_cursor 12 28
send_text "piped"
wait_for_cursor 12 33
expect_eq "typing reaches the program" "piped" "$(capture | sed -n 12p | cut -c28-32)"
send Escape
wait_for_text "Do you want to quit?"
send y
wait_for_exit
expect_eq "exit status with redirected streams" "0" "$(app_status)"
expect_eq "terminal modes as before" "$(stty_before)" "$(stty_after)"
expect_eq "nothing written to the redirected standard output" "0" "$(stat -c %s "$E2E_RUN_DIR/stdout.txt")"

# No controlling terminal: a new session without one.
status=0
setsid -w "$E2E_BINARY" </dev/null >"$E2E_DIR/none.out" 2>"$E2E_DIR/none.err" || status=$?
expect_eq "exit status without a terminal" "1" "$status"
expect_eq "one line on standard error" "1" "$(wc -l <"$E2E_DIR/none.err")"
[[ $(cat "$E2E_DIR/none.err") == "glowpad: "*"/dev/tty"* ]] || fail "unexpected message: $(cat "$E2E_DIR/none.err")"
pass "message: $(cat "$E2E_DIR/none.err")"
expect_eq "nothing on standard output" "0" "$(stat -c %s "$E2E_DIR/none.out")"
