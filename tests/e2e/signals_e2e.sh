#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keys and signals: control keys typed at the keyboard stop nothing; every
# terminating signal from outside (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1,
# ...) ends the run with 128 + signal, the screen kept and the terminal's
# modes as before; SIGTSTP hands the terminal back while stopped and SIGCONT
# takes it again and redraws, also after an uncaught SIGSTOP; a crash signal
# still restores the terminal.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init signals "${1:-}"

field() { capture | sed -n 12p | cut -c28-47 | sed 's/ *$//'; }
field_is() { [[ $(field) == "$1" ]]; }
pane_modes() { stty -g -F "$(tm display-message -p -t e2e '#{pane_tty}')"; }
process_state() { awk '{print $3}' "/proc/$(app_pid)/stat"; }
stopped() { [[ $(process_state) == T ]]; }
not_stopped() { [[ $(process_state) != T ]]; }

# Under job control, as from an interactive shell, so that SIGTSTP can stop it.
start_app -j
wait_for_text "Press ESC to quit"
wait_for_cursor 12 28

# --- Ctrl-C, Ctrl-Z, Ctrl-\ and Ctrl-S are characters, not signals or flow control.
send C-c
send C-z
send 'C-\'
send C-s
send_text "ok"
wait_until "typing after the control keys" "$E2E_TIMEOUT" field_is "ok"
if ! app_running; then fail "a control key ended the program"; fi
pass "Ctrl-C, Ctrl-Z, Ctrl-\\ and Ctrl-S leave the program running"

# --- SIGTSTP from outside: terminal handed back while stopped.
shown=$(capture | sed 's/ *$//')
raw_modes=$(pane_modes)
[[ $raw_modes != "$(stty_before)" ]] || fail "terminal not in raw mode while running"
pass "raw mode while running"
kill -TSTP "$(app_pid)"
wait_for_stop
expect_eq "stopped" "T" "$(process_state)"
expect_eq "modes restored while stopped" "$(stty_before)" "$(pane_modes)"
expect_eq "cursor below the program's cursor while stopped" "13 1" "$(cursor_pos)"
expect_eq "cursor shown while stopped" "1" "$(tm display-message -p -t e2e '#{cursor_flag}')"
# Someone else uses the terminal meanwhile.
printf '\e[H\e[2Jsomething else' >"$(tm display-message -p -t e2e '#{pane_tty}')"
wait_for_text "something else"
resume_app  # the wrapper's fg: the terminal back to the program, then SIGCONT
wait_until "the program to continue" "$E2E_TIMEOUT" not_stopped
wait_for_cursor 12 30
expect_eq "raw mode again after SIGCONT" "$raw_modes" "$(pane_modes)"
expect_rows "screen redrawn after SIGCONT" 1 25 "$shown"
send_text "!"
wait_until "typing after SIGCONT" "$E2E_TIMEOUT" field_is "ok!"
pass "keys work after SIGCONT"
send Escape
wait_for_text "Do you want to quit?"
send y
wait_for_exit
expect_eq "exit status after a stop and Y" "0" "$(app_status)"
expect_eq "modes after a stop and Y" "$(stty_before)" "$(stty_after)"

# --- SIGSTOP cannot be caught: the program stops where it is, a shell then
# puts the terminal back to sane modes, and after SIGCONT the program must
# take raw mode again by itself.
start_app
wait_for_text "Press ESC to quit"
wait_for_cursor 12 28
raw_modes=$(pane_modes)
kill -STOP "$(app_pid)"
wait_until "the program to stop on SIGSTOP" "$E2E_TIMEOUT" stopped
stty -F "$(tm display-message -p -t e2e '#{pane_tty}')" sane
[[ $(pane_modes) != "$raw_modes" ]] || fail "stty sane left the terminal in raw mode"
kill -CONT "$(app_pid)"
modes_are() { [[ $(pane_modes) == "$1" ]]; }
wait_until "raw mode again after SIGSTOP, stty sane and SIGCONT" "$E2E_TIMEOUT" modes_are "$raw_modes"
pass "raw mode again after SIGSTOP, stty sane and SIGCONT"
# In the cooked modes a key would wait for a line end; in raw mode it acts at once.
send_text "a"
wait_until "a key to act at once after SIGCONT" 2 field_is "a"
pass "a key acts at once after SIGCONT"

# --- Without job control (an orphaned process group) SIGTSTP cannot stop the
# program: it takes the terminal straight back and goes on.
start_app
wait_for_text "Press ESC to quit"
wait_for_cursor 12 28
kill -TSTP "$(app_pid)"
send_text "go"
wait_until "typing after SIGTSTP without job control" "$E2E_TIMEOUT" field_is "go"
if stopped; then fail "stopped without job control"; fi
pass "goes on after SIGTSTP without job control"
[[ $(pane_modes) != "$(stty_before)" ]] || fail "not back in raw mode"
pass "raw mode again"

# --- Termination signals, each in a fresh run.
for signal in TERM INT HUP QUIT USR1 USR2 ALRM VTALRM PROF XCPU PIPE XFSZ; do
  start_app
  wait_for_text "Press ESC to quit"
  send_text "$signal"
  wait_until "the field to read $signal" "$E2E_TIMEOUT" field_is "$signal"
  wait_for_cursor 12 $((28 + ${#signal}))
  shown=$(capture | sed 's/ *$//')
  kill -"$signal" "$(app_pid)"
  wait_for_exit
  expect_eq "SIG$signal: exit status 128 + signal" "$((128 + $(kill -l "$signal")))" "$(app_status)"
  expect_eq "SIG$signal: terminal modes as before the start" "$(stty_before)" "$(stty_after)"
  expect_rows "SIG$signal: last screen kept" 1 25 "$shown"
  expect_eq "SIG$signal: prompt line below the program's cursor" "13 1" "$(cursor_pos)"
  expect_eq "SIG$signal: cursor shown" "1" "$(tm display-message -p -t e2e '#{cursor_flag}')"
done

# --- A crash still hands the terminal back: the crash handler writes the
# reset and restores the modes before the default action ends the process.
reset=$'\e[0m\e[?25h\e[0 q\e[?7h\r\n'
for signal in SEGV ABRT SYS; do
  start_app
  wait_for_text "Press ESC to quit"
  wait_for_cursor 12 28
  kill -"$signal" "$(app_pid)"
  wait_for_exit
  expect_eq "SIG$signal: exit status 128 + signal" "$((128 + $(kill -l "$signal")))" "$(app_status)"
  expect_eq "SIG$signal: terminal modes as before the start" "$(stty_before)" "$(stty_after)"
  tail -c ${#reset} "$(output_file)" | cmp -s - <(printf '%s' "$reset") ||
    fail "SIG$signal: output does not end with the reset"
  pass "SIG$signal: colours, cursor, shape and autowrap reset"
done

# --- The terminal goes away (the pane is closed): the program ends instead of
# spinning on a terminal that can no longer be read.
start_app
wait_for_text "Press ESC to quit"
pid=$(app_pid)
tm kill-pane -t e2e
gone() { ! kill -0 "$pid" 2>/dev/null; }
wait_until "the program to end after its terminal closed" "$E2E_TIMEOUT" gone
pass "ends when the terminal closes"
