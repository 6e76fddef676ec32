#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# glowpad.exe's command line under wine: -m with -x, -o to a file and to a
# pipe in binary mode, a name beyond the ANSI code page, the refusals (device
# names among them), --help in Windows words and /?, and the MIDI ports that
# wine does not have.
#   command_line_e2e.sh PREFIX_FILE glowpad.exe
set -euo pipefail
source "$(dirname "$0")/wine_lib.sh"
wine_e2e_init command-line "$1" "$2"
cd "$E2E_DIR"

expect_eq "-m HELLO -x" "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7" "$(wine_program -m HELLO -x | tr -d '\r')"

wine_program -m HELLO -o hello.syx
expect_eq "-o hello.syx" "f0 41 10 16 12 20 00 00 48 45 4c 4c 4f 6c f7" "$(hex_of hello.syx)"

# V's checksum is 0Ah: text mode would put a carriage return before it.
wine_program -m V -o - >v.bin
expect_eq "-o - to a pipe" "f0 41 10 16 12 20 00 00 56 0a f7" "$(hex_of v.bin)"
wine_program -m V >v2.bin
expect_eq "-m to a pipe" "f0 41 10 16 12 20 00 00 56 0a f7" "$(hex_of v2.bin)"

# The arguments come from the wide command line: the name is not squeezed
# into the ANSI code page.
wine_program -m HI -o "café ♪.syx"
[[ -f "café ♪.syx" ]] || fail "no file named café ♪.syx: $(ls)"
expect_eq "café ♪.syx" "f0 41 10 16 12 20 00 00 48 49 4f f7" "$(hex_of "café ♪.syx")"

status=0
wine_program -m AGAIN -o hello.syx 2>err.txt || status=$?
expect_eq "an existing file without -f: status" 1 "$status"
grep -q "hello.syx exists; add -f to replace it" err.txt || fail "no refusal: $(cat err.txt)"
expect_eq "the old file is kept" "f0 41 10 16 12 20 00 00 48 45 4c 4c 4f 6c f7" "$(hex_of hello.syx)"
wine_program -f -m HI -o hello.syx
expect_eq "-f replaces it" "f0 41 10 16 12 20 00 00 48 49 4f f7" "$(hex_of hello.syx)"

# Device names, in any directory, are refused as Linux refuses devices.
for name in CON nul.syx 'sub\aux.txt'; do
  status=0
  wine_program -m HI -o "$name" 2>err.txt || status=$?
  expect_eq "-o $name: status" 1 "$status"
  grep -qF "glowpad: $name is not a regular file; give -o the name of a file" err.txt || fail "-o $name: $(cat err.txt)"
done

# The help in Windows words, and /? asks for it as Windows programs take it.
help=$(wine_program --help | tr -d '\r')
expect_eq "/? is --help" "$help" "$(wine_program '/?' | tr -d '\r')"
for word in "WinMM MIDI output" "(-p 0)" "/?" "CONIN\$"; do
  grep -qF -- "$word" <<<"$help" || fail "--help does not say $word"
done
for word in client:port jack: JACK /dev/tty "glowpad(1)"; do
  if grep -qF -- "$word" <<<"$help"; then fail "--help on Windows says $word"; fi
done

status=0
wine_program --no-such-option >/dev/null 2>err.txt || status=$?
expect_eq "an unknown option: status" 2 "$status"

wine_program --show hello.syx >show.txt
grep -q "hello.syx: 1 message, valid" show.txt || fail "--show: $(cat show.txt)"

# wine has no MIDI devices: the port cannot be opened, and says so.
status=0
wine_program -m HELLO -p 0 2>err.txt || status=$?
expect_eq "-p with no MIDI device: status" 1 "$status"
grep -q "glowpad: no MIDI output device on this machine" err.txt || fail "-p: $(cat err.txt)"
status=0
wine_program --list-ports >out.txt 2>err.txt || status=$?
expect_eq "--list-ports with no MIDI device: status" 1 "$status"
grep -q "glowpad: no MIDI output device on this machine" err.txt || fail "--list-ports: $(cat err.txt)"
pass "the command line under wine"
