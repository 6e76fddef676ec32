#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The monitor's wake-ups while nothing arrives, on a private JACK server
# (dummy driver, 48 kHz, 256 frames a period): the voluntary context switches
# of each of its threads over SECONDS, both for --log and for the screen (in a
# private tmux server). JACK's process thread, which the server wakes every
# period in every client, is told apart: it is the one that switches most.
#
# usage: bench/idle_wakeups.sh [SECONDS]   (default 10)
#   GLOWPAD  the program (default: build/glowpad in the repository)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
glowpad=${GLOWPAD:-$repo/build/glowpad}
seconds=${1:-10}
server=glowpad-idle-bench-$$
socket=glowpad-idle-bench-$$
work=$(mktemp -d)
pids=()
finish() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; sleep 0.3; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
export JACK_DEFAULT_SERVER=$server

wait_port() { for _ in $(seq 200); do jack_lsp 2>/dev/null | grep -qx "$1" && return 0; sleep 0.05; done; echo "no port $1" >&2; exit 1; }
switches() {  # voluntary context switches of each thread of $1, the most first
  for task in /proc/"$1"/task/*; do awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status"; done | sort -rn
}
measure() {  # $1: what, $2: pid
  sleep 1
  local before after others=0
  before=($(switches "$2"))
  sleep "$seconds"
  after=($(switches "$2"))
  for ((i = 1; i < ${#after[@]}; i++)); do others=$((others + after[i] - ${before[i]:-0})); done
  awk -v what="$1" -v p="$(( after[0] - before[0] ))" -v o="$others" -v s="$seconds" -v n="${#after[@]}" 'BEGIN {
    printf "%s: JACK process thread %.1f a second, the other %d threads %.2f a second together\n", what, p / s, n - 1, o / s }'
}

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.05; done

"$glowpad" --monitor --log >"$work/log.txt" 2>"$work/log.err" &
monitor=$!
pids+=($monitor)
wait_port glowpad-monitor:display
measure "--log" "$monitor"
kill -TERM "$monitor"
wait "$monitor" && echo "--log: exit 0 on SIGTERM" || echo "--log: exit $? on SIGTERM"
unset 'pids[-1]'

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "JACK_DEFAULT_SERVER=$server $(printf %q "$glowpad") --monitor 2>$work/screen.err"
wait_port glowpad-monitor:display
screen=$(pgrep -P "$(tmux -L "$socket" list-panes -F '#{pane_pid}')" glowpad || tmux -L "$socket" list-panes -F '#{pane_pid}')
measure "screen" "$screen"
