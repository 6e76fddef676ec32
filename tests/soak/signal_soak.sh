#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Signal soak: many runs of the real binary in tmux, each ended by a
# terminating signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
# SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, SIGXFSZ or SIGSYS, chosen at
# random) at a random moment of a state chosen at random:
#   editing    after typing a few characters into the message field
#   pause      in the 0.2 s pause after an overwrite was declined
#   question   while "Overwrite existing file?" waits for Y or N
#   report     while the failure report of a bad name waits for a key
# Every run must exit with 128 + signal, give the terminal back its modes
# (stty -g the same before and after) with the cursor shown, leave a prepared
# file as it was and leave no other file behind (no temporary ".NAME.XXXXXX").
#
# usage: tests/soak/signal_soak.sh BINARY [RUNS]   (RUNS default 100)
#   SOAK_SEED  seeds the random choices (printed, so a failing run can be replayed)
set -uo pipefail
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init soak "${1:-}"
runs=${2:-100}
seed=${SOAK_SEED:-$$}
RANDOM=$seed
E2E_TIMEOUT=${E2E_TIMEOUT:-5}

signals=(TERM HUP INT QUIT USR1 USR2 ALRM VTALRM PROF XCPU PIPE XFSZ SYS)
states=(editing pause question report)
prepared_content="old"
# Files the harness itself puts in a run's directory (see start_app in lib.sh).
harness_files="go output pid run.sh status stty.after stty.before wrapper.log"

# A random fraction of a second below LIMIT milliseconds, for sleep.
random_delay() { printf '0.%03d' $((RANDOM % $1)); }

# Random letters for the message field, at most 15 so no key reaches its edge.
random_text() {
  local letters=abcdefghijklmnopqrstuvwxyz text="" count=$((1 + RANDOM % 15))
  while ((count--)); do text+=${letters:RANDOM % 26:1}; done
  echo "$text"
}

# Brings the run to the moment of STATE; the signal follows.
drive_to() {
  case $1 in
    editing)
      wait_for_cursor 12 28
      send_text "$(random_text)"
      sleep "$(random_delay 150)"
      ;;
    pause | question)
      printf '%s' "$prepared_content" >"$E2E_RUN_DIR/SONG.SYX"
      wait_for_cursor 12 28
      send_text "HI"
      send Enter
      wait_for_cursor 20 28
      send_text "song"
      send Enter
      wait_for_row 25 "Overwrite existing file?"
      if [[ $1 == pause ]]; then
        send n
        sleep "$(random_delay 100)"  # well inside the 0.2 s pause
      else
        sleep "$(random_delay 300)"
      fi
      ;;
    report)
      wait_for_cursor 12 28
      send Enter
      wait_for_cursor 20 28
      send_text "ninechars"
      send Enter
      wait_for_text "Hit any key to return to system"
      sleep "$(random_delay 300)"
      ;;
  esac
}

# Files in the run's directory that neither the harness nor the test made.
stray_files() {
  local file known=" $harness_files "
  [[ $1 == pause || $1 == question ]] && known+="SONG.SYX "
  while IFS= read -r file; do
    [[ $known == *" $file "* ]] || printf '%s ' "$file"
  done < <(ls -A "$E2E_RUN_DIR")
}

# One run; every check that fails ends it through lib.sh's fail.
soak_run() {
  local state=$1 signal=$2
  start_app
  drive_to "$state"
  kill -"$signal" "$(app_pid)"
  wait_for_exit
  local expected=$((128 + $(kill -l "$signal")))
  [[ $(app_status) == "$expected" ]] || fail "exit status $(app_status), expected $expected"
  [[ $(stty_after) == "$(stty_before)" ]] || fail "terminal modes not restored"
  local cursor
  cursor=$(tm display-message -p -t e2e '#{cursor_flag}')
  [[ $cursor == 1 ]] || fail "cursor hidden after the exit (cursor_flag $cursor)"
  local stray
  stray=$(stray_files "$state")
  [[ -z $stray ]] || fail "files left behind: $stray"
  if [[ $state == pause || $state == question ]]; then
    [[ $(cat "$E2E_RUN_DIR/SONG.SYX") == "$prepared_content" ]] ||
      fail "SONG.SYX changed although the overwrite was not accepted"
  fi
  # The last screen stays: rows 19..25 still blank means the signal came
  # during the pause, before the name prompts were drawn again.
  if [[ $state == pause && -n $(row 20) ]]; then echo "late: the signal came after the pause"; fi
  return 0
}

echo "signal soak: $runs runs, seed $seed"
passed=0
failed=0
declare -A tally=()
started=$SECONDS
for ((i = 1; i <= runs; i++)); do
  state=${states[RANDOM % ${#states[@]}]}
  signal=${signals[RANDOM % ${#signals[@]}]}
  tally[$state]=$((${tally[$state]:-0} + 1))
  tally[SIG$signal]=$((${tally[SIG$signal]:-0} + 1))
  E2E_RUN=$((i - 1))  # the subshell's start_app makes run$i
  if log=$(soak_run "$state" "$signal" 2>&1); then
    passed=$((passed + 1))
    if [[ $log == *"late: "* ]]; then
      echo "note: run $i (pause, SIG$signal) passed, but the signal came after the pause"
    fi
  else
    failed=$((failed + 1))
    echo "run $i ($state, SIG$signal): $(grep -m1 '^FAIL: ' <<<"$log" || echo "${log##*$'\n'}")"
    [[ -n ${SOAK_VERBOSE:-} ]] && sed 's/^/    /' <<<"$log"
  fi
done
summary=""
for key in "${states[@]}" "${signals[@]/#/SIG}"; do summary+=" $key ${tally[$key]:-0},"; done
echo "signal soak took $((SECONDS - started)) s; runs by state and signal:${summary%,}"
echo "$passed passed, $failed failed"
((failed == 0))
