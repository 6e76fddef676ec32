#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The examples of the README and the other documents (CONTRIBUTING.md, doc/,
# bench/README.md), run exactly as written there: a fenced block whose first
# line starts with "$ " is an example; each "$ " line is a command, the lines
# after it are what it must print, in a directory with the program as
# ./build/glowpad. A song.mid made with mido, a picture smile.txt and a
# colour logo.png of it (netpbm) are there first; the files the examples make
# are checked byte for byte afterwards.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init readme_examples "${1:-}"
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
source_dir=$(cd "$tests_dir/.." && pwd)
documents=("$source_dir/README.md" "$source_dir/CONTRIBUTING.md" "$source_dir"/doc/*.md "$source_dir/bench/README.md")
cd "$E2E_DIR"
# The examples run ./build/glowpad, as a build in the source directory leaves it.
mkdir build
ln -s "$E2E_BINARY" build/glowpad

find_mido_python
"$python" "$tests_dir/e2e/songs.py" make song.mid
command -v pnmtopng >/dev/null || fail "no netpbm (apt-get install netpbm)"
cat >smile.txt <<'PICTURE'
................
.....######.....
...##......##...
..#..........#..
.#............#.
.#...##..##...#.
#....##..##....#
#..............#
#..............#
#..#........#..#
.#..#......#..#.
.#...######...#.
..#..........#..
...##......##...
.....######.....
................
PICTURE
# The smile four times as large, navy on cream, as a colour PNG.
awk 'BEGIN { print "P3\n64 64\n255" }
     { for (copy = 0; copy < 4; ++copy) {
         line = ""
         for (i = 1; i <= 16; ++i) {
           pixel = substr($0, i, 1) == "#" ? "0 0 128" : "255 250 230"
           for (k = 0; k < 4; ++k) line = line " " pixel
         }
         print line } }' smile.txt | pnmtopng -quiet >logo.png

# The documents' example blocks, as "$ command" and output lines, with an
# empty "$" line closing each block. A block is an example when its first line
# is a command; other blocks (build commands, port names) are left alone.
for document in "${documents[@]}"; do
  [[ -f $document ]] || fail "no $document"
done
awk 'FNR == 1 { block = 0; example = 0 }
     /^```/ { if (!block) { block = 1; first = 1 } else { if (example) print "$"; block = 0; example = 0 }; next }
     block && first { first = 0; example = /^\$ / }
     block && example { print }' "${documents[@]}" >examples
(($(grep -c '^\$ ' examples) >= 14)) || fail "the documents have only $(grep -c '^\$ ' examples) example commands"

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

spaces="20 20 20 20 20 20 20 20 20 20 20 20 20 20 20"
expect_eq "hello.syx" "f0 41 10 16 12 20 00 00 48 45 4c 4c 4f 6c f7" "$(hex_of hello.syx)"
expect_eq "hello-padded.syx" "f0 41 10 16 12 20 00 00 48 45 4c 4c 4f $spaces 0c f7" "$(hex_of hello-padded.syx)"
expect_eq "lines.syx: the lines of standard input" \
  "f0 41 10 16 12 20 00 00 4f 4e 45 $spaces 20 20 5e f7 f0 41 10 16 12 20 00 00 54 57 4f $spaces 20 20 46 f7" \
  "$(hex_of lines.syx)"
expect_eq "count.mid as mido plays it" "play 0.0000 s F0 41 10 16 12 20 00 00 4F 4E 45 7E F7
play 0.0400 s F0 41 10 16 12 20 00 00 54 57 4F 66 F7
play 0.0800 s F0 41 10 16 12 20 00 00 54 48 52 45 45 68 F7" \
  "$("$python" "$tests_dir/support/mido_dump.py" count.mid | grep '^play')"
expect_eq "song-titled.mid: song.mid with the title added" \
  "tick 0 F0 41 10 16 12 20 00 00 4E 69 67 68 74 20 44 72 69 76 65 20 20 20 20 20 20 20 20 20 2C F7" \
  "$("$python" "$tests_dir/e2e/songs.py" compare song.mid song-titled.mid)"

xg_title="F0 43 10 4C 06 00 00 4E 69 67 68 74 20 44 72 69 76 65$(printf ' 20%.0s' {1..21}) F7"
expect_eq "song-xg.mid: song.mid with the XG title added" "tick 0 $xg_title" \
  "$("$python" "$tests_dir/e2e/songs.py" compare song.mid song-xg.mid)"

# The message of smile.txt's dots: HEAD, the dots laid out in SIZE bytes of
# PER dots each with LEFTMOST the bit of the leftmost (bytes 0..15 the first
# group of columns of rows 0..15, then the next group), a Roland checksum of
# all after the first five bytes when asked, F7.
smile_message() {  # HEAD SIZE PER LEFTMOST CHECKSUM(yes|no)
  "$python" - smile.txt "$@" <<'PYTHON'
import sys
rows = open(sys.argv[1]).read().split("\n")[:16]
head = [int(b, 16) for b in sys.argv[2].split()]
size, per, leftmost = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5], 16)
data = [0] * size
for r, row in enumerate(rows):
    for c, sign in enumerate(row):
        if sign == "#":
            data[c // per * 16 + r] |= leftmost >> (c % per)
checksum = [-sum(head[5:] + data) % 128] if sys.argv[6] == "yes" else []
print(" ".join("%02X" % b for b in head + data + checksum + [0xF7]))
PYTHON
}

# The picture's 64 bytes: five dots a byte, bit 4 the leftmost, bytes 0..15
# columns 0..4 of rows 0..15, then 5..9, 10..14, 15.
picture_message=$(smile_message "F0 41 10 45 12 10 01 00" 64 5 10 yes)
expect_eq "smile.syx" "$picture_message" "$(hex_of smile.syx | tr a-f A-F)"
expect_eq "logo.syx: the PNG through netpbm gives the same dots" "$picture_message" "$(hex_of logo.syx | tr a-f A-F)"
gs_title="F0 41 10 45 12 10 00 00 4E 69 67 68 74 20 44 72 69 76 65 5C F7"
expect_eq "song-gs.mid: the GS title, then the picture 40 ms later" "tick 0 $gs_title
tick 32 $picture_message" "$("$python" "$tests_dir/e2e/songs.py" compare song.mid song-gs.mid)"

# The XG bitmap's 48 bytes: seven dots a byte, bit 6 the leftmost, bytes
# 0..15 columns 0..6 of rows 0..15, then 7..13, then 14 and 15.
xg_picture=$(smile_message "F0 43 10 4C 07 00 00" 48 7 40 no)
expect_eq "smile-xg.syx" "$xg_picture" "$(hex_of smile-xg.syx | tr a-f A-F)"
expect_eq "song-all.mid: the title for each model, 40 ms apart" "tick 0 F0 41 10 16 12 20 00 00 4E 69 67 68 74 20 44 72 69 76 65 4C F7
tick 32 $gs_title
tick 64 F0 43 10 4C 06 00 00 4E 69 67 68 74 20 44 72 69 76 65 F7" \
  "$("$python" "$tests_dir/e2e/songs.py" compare song.mid song-all.mid)"
