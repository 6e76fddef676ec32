# SPDX-License-Identifier: MIT
# Shared plumbing for the end-to-end tests: the real binary in a real terminal,
# a pane of a private tmux server. Source it from a test script, then:
#
#   e2e_init NAME "$1"          private socket glowpad-e2e-<pid>-NAME, scratch dir, cleanup trap
#   start_app [-x COLS] [-y ROWS] [-j] [-r REDIRECTIONS] [-p SETUP] [VAR=value...] [-- ARGS...]
#                               runs the binary in a wrapper that records its pid, exit
#                               status and stty -g before and after; the pane stays open.
#                               -j: under job control, in its own foreground process
#                               group as a shell runs it, so that SIGTSTP stops it
#                               (the job runner is a few lines of python3).
#                               -r: shell redirections for the program, e.g. '</dev/null >out'
#                               (relative paths are in the run's directory, E2E_RUN_DIR)
#                               -p: shell commands run in the program's own shell just
#                               before it starts, e.g. 'ulimit -f 0' (the wrapper's own
#                               files are written outside that shell)
#   wait_for_stop               under -j: until the wrapper saw the program stop
#   resume_app                  then let the wrapper "fg" it
#   wait_for_text TEXT [SECS]   until the pane shows TEXT (fixed string)
#   wait_for_row N TEXT [SECS]  until row N (1-based) reads exactly TEXT (trailing blanks ignored)
#   wait_for_exit [SECS]        until the program ended
#   app_status                  its exit status
#   wait_for_cursor ROW COL [SECS]
#   capture / capture_colours   the pane as text / with SGR sequences (capture-pane -e)
#   row N                       row N of the pane, trailing blanks removed
#   cursor_pos                  "ROW COL", 1-based like the program's coordinates
#   send KEYS...                tmux send-keys (key names: Escape, Left, BSpace, DC, IC, C-c...)
#   send_text TEXT              the characters of TEXT, literally
#   app_pid, stty_before, stty_after
#   output_file                 every byte the program wrote to the terminal (pipe-pane)
#   settled_output_size         its size once it stopped growing
#   expect_rows WHAT FIRST LAST EXPECTED
#                               rows FIRST..LAST (trailing blanks removed) equal the lines
#                               of EXPECTED; rows left out at its end must be blank
#   expect_eq WHAT EXPECTED ACTUAL, fail MESSAGE, pass MESSAGE
#   quit_app WHAT               Esc, the question on row 25, Y: the run ends with
#                               status 0 (checked as WHAT)
#   hex_of FILE                 its bytes in lower-case hexadecimal, on one line
#   bells                       the terminal bells the program rang (in output_file)
#
# Every wait polls with a timeout (default E2E_TIMEOUT, 10 s); nothing sleeps long.
# fail (and so every check and wait) ends the script: call them directly, not
# inside $(...), where the exit would only end the subshell.

E2E_TIMEOUT=${E2E_TIMEOUT:-10}
E2E_POLL=0.05

e2e_init() {
  E2E_NAME=$1
  E2E_BINARY=$2
  if [[ -z ${E2E_BINARY:-} || ! -x $E2E_BINARY ]]; then
    echo "usage: $0 PATH_TO_GLOWPAD" >&2
    exit 2
  fi
  E2E_BINARY=$(cd "$(dirname "$E2E_BINARY")" && pwd)/$(basename "$E2E_BINARY")
  E2E_SOCKET="glowpad-e2e-$$-$E2E_NAME"
  E2E_DIR=$(mktemp -d)
  E2E_RUN=0
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" -f /dev/null kill-server >/dev/null 2>&1 || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
  rm -rf "$E2E_DIR"
}

tm() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

# Starts a fresh session running the binary; ends any earlier one first.
start_app() {
  local columns=80 rows=25 jobs=0 redirections="" setup=":"
  local -a environment=() arguments=()
  while (($#)); do
    case $1 in
      -x) columns=$2; shift 2 ;;
      -y) rows=$2; shift 2 ;;
      -j) jobs=1; shift ;;
      -r) redirections=$2; shift 2 ;;
      -p) setup=$2; shift 2 ;;
      --) shift; arguments=("$@"); break ;;
      *=*) environment+=("$1"); shift ;;
      *) echo "start_app: unexpected '$1'" >&2; return 2 ;;
    esac
  done
  tm kill-server >/dev/null 2>&1 || true
  E2E_RUN=$((E2E_RUN + 1))
  E2E_RUN_DIR=$E2E_DIR/run$E2E_RUN
  mkdir -p "$E2E_RUN_DIR"
  local quoted=""
  local word
  for word in "${environment[@]}"; do quoted+=" $(printf '%q' "$word")"; done
  local args=""
  for word in "${arguments[@]}"; do args+=" $(printf '%q' "$word")"; done
  local runner=""
  if ((jobs)); then
    write_job_runner
    runner="python3 ../job_runner.py"
  fi
  # The inner shell writes its pid and becomes the program, so the pid is
  # the program's own and its exit status reaches the wrapper unchanged.
  cat >"$E2E_RUN_DIR/run.sh" <<EOF
#!/bin/bash
cd $(printf '%q' "$E2E_RUN_DIR")
until [ -e go ]; do sleep 0.01; done
stty -g >stty.before
# The wrapper's own messages ("Terminated") go to a file, not onto the screen.
exec 3>&2 2>wrapper.log
$runner env LANG=C.UTF-8 LC_ALL=C.UTF-8$quoted \
  sh -c 'echo \$\$ >pid.tmp && mv pid.tmp pid && '$(printf '%q' "$setup")' && exec "\$@"' sh $(printf '%q' "$E2E_BINARY")$args 2>&3 3>&- $redirections
echo \$? >status.tmp
stty -g >stty.after
mv status.tmp status
exec sleep 3600
EOF
  tm new-session -d -s e2e -x "$columns" -y "$rows" "bash $(printf '%q' "$E2E_RUN_DIR/run.sh")"
  # Everything the program writes to the terminal, from its first byte on.
  tm pipe-pane -t e2e -O "cat >>$(printf '%q' "$E2E_RUN_DIR/output")"
  : >"$E2E_RUN_DIR/go"
  wait_for_file "$E2E_RUN_DIR/pid"
}

# A minimal job-control shell: runs the command in its own process group in
# the foreground; when it stops, takes the terminal back and writes "stopped",
# and on "resume" gives the terminal back and continues it, as "fg" does. It
# leaves the terminal's modes alone, so what they show is the program's doing.
write_job_runner() {
  cat >"$E2E_DIR/job_runner.py" <<'PYTHON'
import os, signal, sys, time

tty = os.open("/dev/tty", os.O_RDWR)
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
child = os.fork()
if child == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(tty, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execvp(sys.argv[1], sys.argv[1:])
os.setpgid(child, child)
os.tcsetpgrp(tty, child)
while True:
    _, status = os.waitpid(child, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        os.tcsetpgrp(tty, os.getpgrp())
        open("stopped", "w").close()
        while not os.path.exists("resume"):
            time.sleep(0.05)
        os.remove("resume")
        os.remove("stopped")
        os.tcsetpgrp(tty, child)
        os.killpg(child, signal.SIGCONT)
        continue
    code = os.waitstatus_to_exitcode(status)
    sys.exit(code if code >= 0 else 128 - code)
PYTHON
}

wait_for_file() {
  local file=$1 limit=${2:-$E2E_TIMEOUT}
  local deadline=$((SECONDS + limit))
  until [[ -e $file ]]; do
    ((SECONDS < deadline)) || fail "timed out waiting for $file"
    sleep "$E2E_POLL"
  done
}

capture() { tm capture-pane -p -t e2e; }
capture_colours() { tm capture-pane -p -e -t e2e; }

row() { capture | sed -n "${1}p" | sed 's/ *$//'; }

cursor_pos() {
  local x y
  read -r x y < <(tm display-message -p -t e2e '#{cursor_x} #{cursor_y}')
  echo "$((y + 1)) $((x + 1))"
}

send() { tm send-keys -t e2e "$@"; }
send_text() { tm send-keys -t e2e -l "$1"; }

app_pid() { cat "$E2E_RUN_DIR/pid"; }
output_file() { echo "$E2E_RUN_DIR/output"; }
output_size() { stat -c %s "$E2E_RUN_DIR/output" 2>/dev/null || echo 0; }
# Until the recorded output has not grown for a few polls; prints its size.
settled_output_size() {
  local size last=-1 same=0
  while ((same < 4)); do
    sleep "$E2E_POLL"
    size=$(output_size)
    if [[ $size == "$last" ]]; then same=$((same + 1)); else same=0; last=$size; fi
  done
  echo "$last"
}
bells() { tr -cd '\a' <"$(output_file)" | wc -c; }
wait_for_stop() { wait_for_file "$E2E_RUN_DIR/stopped" "${1:-$E2E_TIMEOUT}"; }
resume_app() { : >"$E2E_RUN_DIR/resume"; }
stty_before() { cat "$E2E_RUN_DIR/stty.before"; }
stty_after() { cat "$E2E_RUN_DIR/stty.after"; }

# Polls `$@` (a command) until it succeeds; fails with WHAT on timeout.
wait_until() {
  local what=$1 limit=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if ((SECONDS >= deadline)); then
      fail "timed out waiting for $what"
      return 1
    fi
    sleep "$E2E_POLL"
  done
}

screen_has() { capture | grep -qF -- "$1"; }
row_is() { [[ $(row "$1") == "$2" ]]; }
cursor_is() { [[ $(cursor_pos) == "$1 $2" ]]; }

wait_for_text() { wait_until "the text '$1'" "${2:-$E2E_TIMEOUT}" screen_has "$1"; }
wait_for_row() { wait_until "row $1 to read '$2'" "${3:-$E2E_TIMEOUT}" row_is "$1" "$2"; }
wait_for_cursor() { wait_until "the cursor at $1,$2" "${3:-$E2E_TIMEOUT}" cursor_is "$1" "$2"; }

wait_for_exit() { wait_for_file "$E2E_RUN_DIR/status" "${1:-$E2E_TIMEOUT}"; }
app_status() { cat "$E2E_RUN_DIR/status"; }
quit_app() {
  send Escape
  wait_for_row 25 "Do you want to quit?"
  send y
  wait_for_exit
  expect_eq "$1" "0" "$(app_status)"
}
app_running() { [[ ! -e $E2E_RUN_DIR/status ]] && kill -0 "$(app_pid)" 2>/dev/null; }

# Sets python to a python3 that has mido; fails where there is none.
find_mido_python() {
  python=""
  local candidate
  for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import mido' 2>/dev/null; then python=$candidate; break; fi
  done
  [[ -n $python ]] || fail "no python3 with mido (apt-get install python3-mido)"
}

# Runs the binary with ARGS, standard input empty, standard output to the file
# out and standard error to err in the current folder; sets status and err.
run_binary() {
  status=0
  "$E2E_BINARY" "$@" </dev/null >out 2>err || status=$?
  err=$(cat err)
}

hex_of() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

pass() { echo "ok: $*"; }

fail() {
  echo "FAIL: $*"
  echo "--- pane (cursor $(cursor_pos 2>/dev/null || echo '?')):"
  capture 2>/dev/null | sed 's/^/    |/; s/ *$//' || true
  echo "---"
  exit 1
}

expect_eq() {
  if [[ $2 == "$3" ]]; then
    pass "$1"
  else
    fail "$1: expected '$2', got '$3'"
  fi
}

expect_rows() {
  local what=$1 first=$2 last=$3 expected actual
  # Blank rows at the end compare as missing lines on both sides.
  expected=$(printf '%s\n' "$4")
  actual=$(capture | sed -n "${first},${last}p" | sed 's/ *$//')
  if [[ $actual == "$expected" ]]; then
    pass "$what"
  else
    echo "--- rows $first..$last, expected (<) and shown (>):"
    diff <(echo "$expected") <(echo "$actual") | sed 's/^/    /' || true
    fail "$what"
  fi
}
