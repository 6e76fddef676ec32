#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The examples of the README's "From the command line" section, run exactly
# as written there: each "$ " line is a command, the lines after it are what
# it must print, in a directory with the program as ./build/glowpad. A
# song.mid made with mido is there first; the files the examples make are
# checked byte for byte afterwards.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init readme_examples "${1:-}"
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
readme=$tests_dir/../README.md
cd "$E2E_DIR"
# The examples run ./build/glowpad, as a build in the source directory leaves it.
mkdir build
ln -s "$E2E_BINARY" build/glowpad

python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import mido' 2>/dev/null; then python=$candidate; break; fi
done
[[ -n $python ]] || fail "no python3 with mido (apt-get install python3-mido)"
"$python" "$tests_dir/e2e/songs.py" make song.mid

# The section's fenced blocks, as "$ command" and output lines, with an empty
# "$" line closing each block.
awk '/^## From the command line$/ { inside = 1; next }
     inside && /^## / { exit }
     inside && /^```/ { block = !block; if (!block) print "$"; next }
     inside && block { print }' "$readme" >examples
(($(grep -c '^\$ ' examples) >= 6)) || fail "the README section has only $(grep -c '^\$ ' examples) commands"

# Runs the command collected so far and compares what it printed.
command=""
expected=""
check_command() {
  [[ -n $command ]] || return 0
  local output status=0
  output=$(bash -c "$command" 2>&1) || status=$?
  expect_eq "'$command': status" "0" "$status"
  expect_eq "'$command': what it prints" "$expected" "$output"
}
while IFS= read -r line; do
  if [[ $line == '$ '* || $line == '$' ]]; then
    check_command
    command=${line#\$}
    command=${command# }
    expected=""
  else
    expected+=${expected:+$'\n'}$line
  fi
done <examples

bytes_of() { od -An -tx1 -v "$1" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'; }
spaces="20 20 20 20 20 20 20 20 20 20 20 20 20 20 20"
expect_eq "hello.syx" "f0 41 10 16 12 20 00 00 48 45 4c 4c 4f 6c f7" "$(bytes_of hello.syx)"
expect_eq "hello-padded.syx" "f0 41 10 16 12 20 00 00 48 45 4c 4c 4f $spaces 0c f7" "$(bytes_of hello-padded.syx)"
expect_eq "count.mid as mido plays it" "play 0.0000 s F0 41 10 16 12 20 00 00 4F 4E 45 7E F7
play 0.0400 s F0 41 10 16 12 20 00 00 54 57 4F 66 F7
play 0.0800 s F0 41 10 16 12 20 00 00 54 48 52 45 45 68 F7" \
  "$("$python" "$tests_dir/support/mido_dump.py" count.mid | grep '^play')"
expect_eq "song-titled.mid: song.mid with the title added" \
  "tick 0 F0 41 10 16 12 20 00 00 4E 69 67 68 74 20 44 72 69 76 65 20 20 20 20 20 20 20 20 20 2C F7" \
  "$("$python" "$tests_dir/e2e/songs.py" compare song.mid song-titled.mid)"
