#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints command N (1 or 2) of the README's opening code block: the one that
# builds and starts the program, or the one that builds and runs every test.
# The block must come right after the title and hold exactly two commands;
# anything else is an error, so CI can never run some other line.
#
# usage: .ci/readme_command.sh N [README]
set -euo pipefail
n=$1
readme=${2:-$(dirname "$0")/../README.md}
[[ $n == 1 || $n == 2 ]] || { echo "readme_command: N is 1 or 2, not '$n'" >&2; exit 2; }

mapfile -t lines <"$readme"
fail() { echo "readme_command: $readme: $*" >&2; exit 1; }
[[ ${lines[0]:-} == "# "* ]] || fail "line 1 is not the title"
(( ${#lines[@]} >= 6 )) || fail "too short to hold the title and the two commands"
[[ -z ${lines[1]} ]] || fail "line 2 is not blank"
[[ ${lines[2]:-} == '```' ]] || fail "line 3 does not open the code block"
[[ ${lines[5]:-} == '```' ]] || fail "the code block does not hold exactly two lines"
for i in 3 4; do
  [[ ${lines[$i]} == "cmake -S . -B build && cmake --build build -j && "* ]] ||
    fail "line $((i + 1)) is not a command that builds first: ${lines[$i]}"
done
echo "${lines[$((n + 2))]}"
