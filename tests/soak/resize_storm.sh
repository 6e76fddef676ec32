#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Resize storm: thousands of window-size changes within a few seconds, while
# keys are typed into the message field. First 1,000 through tmux
# resize-window, to sizes both smaller than 80 x 25 (the size notice) and
# larger (tmux hands a pane only some of a fast series of sizes); then 1,000
# straight on the pane's terminal among sizes of at least 80 x 25, each a
# SIGWINCH of its own, while keys are typed: each one reaches the field; then
# 1,000 among smaller sizes, while keys are typed again: under the notice
# every one is dropped. Then the window settles at 80 x 25. The program must
# still run and show exactly the screen it should: the banner, the prompts,
# the field holding what was typed (computed here from the keys sent) in
# black on grey with the cursor after it, and blank rows 13..25. Keys stay
# away from the field's ends, so none leaves and re-enters the field.
#
# usage: tests/soak/resize_storm.sh BINARY
#   STORM_RESIZES  size changes in each phase (default 1000)
#   STORM_SEED     seeds the random sizes and keys (printed, for replaying)
set -uo pipefail
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init storm "${1:-}"
resizes=${STORM_RESIZES:-1000}
seed=${STORM_SEED:-$$}
RANDOM=$seed
per_batch=25  # size changes per tmux invocation; one key goes in the middle of each

passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAIL: $what"
  fi
}

# Sizes around 80 x 25: large enough, and too narrow, too short or both.
large_sizes=(80x25 81x26 120x40 200x60 100x50 132x43 80x100 100x25)
small_sizes=(79x25 80x24 40x12 20x5 60x30 100x24 1x1 200x10)
sizes=("${large_sizes[@]}" "${small_sizes[@]}")

# The field model: overwrite mode, 20 cells, cursor position 1..20.
field=$(printf '%20s' '')
position=1
letters=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789
# Under the size notice Y and N still answer the quit question: leave them out.
letters_without_answers=abcdefghijklmopqrstuvwxzABCDEFGHIJKLMOPQRSTUVWXZ0123456789

# Picks the next key, applies it to the model and prints its send-keys arguments.
next_key() {
  local choice=$((RANDOM % 6))
  if ((choice == 4 && position > 1)); then
    position=$((position - 1))
    field=${field:0:position-1}" "${field:position}
    key_args=(BSpace)
  elif ((choice == 5 && position > 1)); then
    position=$((position - 1))
    key_args=(Left)
  elif ((choice == 3 && position < 20)); then
    position=$((position + 1))
    key_args=(Right)
  elif ((position < 20)); then
    local c=${letters:RANDOM % ${#letters}:1}
    field=${field:0:position-1}$c${field:position}
    position=$((position + 1))
    key_args=(-l "$c")
  else  # at the last cell only Backspace stays inside the field
    position=$((position - 1))
    field=${field:0:position-1}" "${field:position}
    key_args=(BSpace)
  fi
}

start_app
wait_for_cursor 12 28
pane_tty=$(tm display-message -p -t e2e '#{pane_tty}')

elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'; }
# Clears (ESC [ 2J) in the program's output from byte offset $1 on: each is
# a full redraw after a size change reached it.
clears_since() { tail -c +"$(($1 + 1))" "$(output_file)" | grep -ao $'\e\[2J' | wc -l; }

# --- Phase 1: tmux resize-window, in batches, among all sizes.
echo "resize storm: $resizes size changes through tmux, then twice $resizes on the pty; seed $seed"
mark=$(settled_output_size)
started=$(date +%s.%N)
last_size=80x25
done_resizes=0
while ((done_resizes < resizes)); do
  batch=()
  for ((j = 0; j < per_batch && done_resizes < resizes; j++)); do
    size=$last_size
    while [[ $size == "$last_size" ]]; do size=${sizes[RANDOM % ${#sizes[@]}]}; done
    last_size=$size
    batch+=(resize-window -t e2e -x "${size%x*}" -y "${size#*x}" ';')
    done_resizes=$((done_resizes + 1))
  done
  tm "${batch[@]:0:${#batch[@]}-1}" || echo "tmux refused a batch"
done
tm resize-window -t e2e -x 80 -y 25
echo "tmux: $done_resizes size changes in $(elapsed "$started") s;" \
  "tmux passes only some on to the pane: $(clears_since "$mark") redraws"
sleep 0.3  # tmux's own last resize has reached the pane

# Resizes the pane's terminal directly (TIOCSWINSZ, as a terminal emulator
# does), so that every change is a SIGWINCH of its own, among SIZES, ending
# at END; meanwhile keys come through tmux. KEYS "typed": each reaches the
# field and the model; "dropped": none does, the model stays.
pty_storm() {
  local end=$1 keys=$2
  shift 2
  local mark started storm pty_keys=0
  mark=$(settled_output_size)
  started=$(date +%s.%N)
  python3 - "$pane_tty" "$resizes" "$seed" "$end" "$@" <<'PYTHON' &
import fcntl, os, random, struct, sys, termios, time
tty, count, seed, end, sizes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5:]
rng = random.Random(seed)
fd = os.open(tty, os.O_RDWR | os.O_NOCTTY)
def resize(size):
    columns, rows = map(int, size.split("x"))
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
last = None
for _ in range(count):
    size = rng.choice([s for s in sizes if s != last])
    last = size
    resize(size)
    time.sleep(0.001)
if last != end:
    resize(end)
PYTHON
  storm=$!
  local saved_field saved_position saved_letters=$letters
  while kill -0 "$storm" 2>/dev/null; do
    saved_field=$field saved_position=$position
    [[ $keys == dropped ]] && letters=$letters_without_answers
    next_key
    letters=$saved_letters
    [[ $keys == dropped ]] && field=$saved_field position=$saved_position
    send "${key_args[@]}"
    pty_keys=$((pty_keys + 1))
    sleep 0.02
  done
  wait "$storm" || echo "the pty resizer failed"
  settled_output_size >/dev/null
  echo "pty: $resizes size changes, $pty_keys keys $keys, in $(elapsed "$started") s;" \
    "$(clears_since "$mark") redraws"
}

# --- Phase 2: at least 80 x 25 throughout; every key reaches the field.
pty_storm 80x25 typed "${large_sizes[@]}"
# --- Phase 3: the notice throughout; every key is dropped. The terminal is
# made small first and back at 80 x 25 only once the keys are all read.
tm resize-window -t e2e -x 79 -y 25
wait_for_text "this one is 79 x 25."
pty_storm 79x25 dropped "${small_sizes[@]}"
tm resize-window -t e2e -x 80 -y 25

# --- The expected screen at 80 x 25.
rule="                        ============================"
expected_rows=(
  "$rule"
  "                        Glowpad"
  "$rule"
  ""
  "      This program will create Cakewalk SYSX files that will display"
  "      messages on the display panel of the Roland MT-32 sound module."
  ""
  "      The SYSX files will be given the file type '.SYX'."
  ""
  ""
  "      Enter or edit                              Press ENTER or PgDn to accept"
  "$(printf '         your message - -> %s  Press ESC to quit' "$field")"
)
for ((r = 13; r <= 25; r++)); do expected_rows+=(""); done
expected_screen=$(printf '%s\n' "${expected_rows[@]}")

shown_screen() { capture | sed 's/ *$//'; }
screen_is_expected() { [[ $(shown_screen) == "$expected_screen" ]]; }
deadline=$((SECONDS + 10))
until screen_is_expected || ((SECONDS >= deadline)); do sleep 0.05; done

check "still running after the storm" app_running
pane_size() { tm display-message -p -t e2e '#{pane_width}x#{pane_height}'; }
check "pane back at 80x25 (is $(pane_size))" test "$(pane_size)" == 80x25
if screen_is_expected; then
  check "all 25 rows as expected, field '$field'" true
else
  check "all 25 rows as expected, field '$field'" false
  echo "--- expected (<) and shown (>):"
  # (echo "$(...)" drops the trailing blank rows, as the comparison above does)
  diff <(echo "$expected_screen") <(echo "$(shown_screen)") | sed 's/^/    /'
fi
check "cursor at row 12, column $((27 + position))" cursor_is 12 $((27 + position))
check "cursor shown" test "$(tm display-message -p -t e2e '#{cursor_flag}')" == 1

# Colours of row 12, cell by cell from capture-pane -e: the field black on
# grey, the prompts around it grey on black.
row12_colours() {
  tm capture-pane -p -e -t e2e -S 11 -E 11 | python3 -c '
import re, sys
line = sys.stdin.read().rstrip("\n")
fg, bg, cells = 39, 49, []
for sgr, text in re.findall(r"\x1b\[([0-9;]*)m|([^\x1b])", line):
    if text:
        cells.append(f"{fg}/{bg}")
        continue
    for p in map(int, (sgr or "0").split(";")):
        if p == 0: fg, bg = 39, 49
        elif 30 <= p <= 39 or 90 <= p <= 97: fg = p
        elif 40 <= p <= 49 or 100 <= p <= 107: bg = p
print(" ".join(cells))'
}
colours_as_expected() {
  local -a cells
  read -r -a cells <<<"$(row12_colours)"
  local column want
  for ((column = 1; column <= 65; column++)); do
    want=37/40
    ((column >= 28 && column <= 47)) && want=30/47
    if [[ ${cells[column - 1]:-none} != "$want" ]]; then
      echo "column $column is ${cells[column - 1]:-none}, expected $want"
      return 1
    fi
  done
}
check "row 12 colours: field 30/47, the rest 37/40" colours_as_expected

# And it still quits normally, handing the terminal back.
# (Own waits: lib.sh's would end the script on a timeout, before the count.)
send Escape
deadline=$((SECONDS + 5))
until screen_has "Do you want to quit?" || ((SECONDS >= deadline)); do sleep 0.05; done
send y
deadline=$((SECONDS + 5))
until [[ -e $E2E_RUN_DIR/status ]] || ((SECONDS >= deadline)); do sleep 0.05; done
check "exit status 0 after Esc, y" test "$(app_status 2>/dev/null)" == 0
check "terminal modes restored" test "$(stty_after 2>/dev/null)" == "$(stty_before)"

echo "$passed passed, $failed failed"
((failed == 0))
