#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion, sourced into this shell and asked as bash asks it: the
# line up to the cursor in COMP_LINE and COMP_POINT, the offers in COMPREPLY.
# Options, file names after -o, --into, --picture, --show and --send, the
# models after --model (a list too), the kinds after --reset, the words after
# --synth-command, nothing after -m, and port names from
# `glowpad --list-ports` after -p.
#
# usage: completion_test.sh COMPLETION_FILE GLOWPAD
set -uo pipefail
completion=$(realpath "$1")
binary=$(realpath "$2")
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# shellcheck source=/dev/null
source "$completion"
[[ $(complete -p glowpad) == "complete -F _glowpad glowpad" ]] || fail "glowpad is not completed by _glowpad"

# Prints the offers for LINE (the cursor at its end), sorted, one a line;
# COMMAND is what the line's glowpad is.
offers() {
  COMP_LINE=$1
  COMP_POINT=${#1}
  COMPREPLY=()
  _glowpad "${2:-glowpad}" "" ""
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}
expect() {  # LINE EXPECTED [COMMAND]
  local got
  got=$(offers "$1" "${3:-glowpad}" 2>&1)
  if [[ $got == "$2" ]]; then
    echo "ok: '$1'"
  else
    fail "'$1': expected"$'\n'"$2"$'\n'"got"$'\n'"$got"
  fi
}

touch a.syx ab.mid b.SYX 'with space.syx'
mkdir album

expect "glowpad --d" "--device-id"
expect "glowpad --p" "--pad
--picture
--port"
expect "glowpad -" "--capture
--device-id
--force
--from
--help
--hex
--interval
--into
--list-ports
--log
--message
--model
--monitor
--output
--pad
--picture
--port
--reset
--send
--show
--speed
--synth-command
--thru
--unit
--unit-generation
--version
-V
-f
-h
-i
-l
-m
-o
-p
-x"
expect "glowpad -m HI -o a" "a.syx
ab.mid
album"
expect "glowpad -m HI --output=a" "a.syx
ab.mid
album"
expect "glowpad -m HI --into " "a.syx
ab.mid
album
b.SYX
with space.syx"
expect "glowpad --show a.syx b" "b.SYX"
expect "glowpad --send a.syx -p 128:0 b" "b.SYX"
expect "glowpad --show a.syx --h" "--help
--hex"
expect "glowpad --model " "mt32
sc55
xg"
expect "glowpad --model s" "sc55"
expect "glowpad --model=x" "xg"
expect "glowpad --model MT32,s" "MT32,sc55"
expect "glowpad --model mt32,sc55," "mt32,sc55,mt32
mt32,sc55,sc55
mt32,sc55,xg"
expect "glowpad --reset g" "gm
gm2
gs"
expect "glowpad -m HI --reset " "gm
gm2
gs
mt32
xg"
expect "glowpad --synth-command s" "soundfont=
synth=mt32
synth=soundfont"
# bash replaces the text after the "=": the offers start there.
expect "glowpad --synth-command romset=" "cm32l
new
old"
expect "glowpad --synth-command=reversed-stereo=o" "off
on"
expect "glowpad --model sc55 --picture a" "a.syx
ab.mid
album"
expect "glowpad --model sc55 --pic" "--picture"
expect "glowpad -m a" ""
expect "glowpad --device-id " ""
expect "glowpad --unit " ""
expect "glowpad -i 4" ""
expect "glowpad a" ""
expect "glowpad --monitor --from a" "a.syx
ab.mid
album"
expect "glowpad --monitor --capture=a" "a.syx
ab.mid
album"
expect "glowpad --monitor --unit-generation " "new
old"
expect "glowpad --monitor --unit-generation=o" "old"
expect "glowpad --monitor --speed " ""

# Ports: the list as glowpad prints it, with ALSA ports, which cannot be had
# here (no sequencer in a container), and JACK ports.
cat >lister <<'LIST'
#!/bin/sh
[ "$1" = --list-ports ] || exit 2
cat <<'PORTS'
Port                         Client name     Port name
14:0                         Midi Through    Midi Through Port-0
128:0                        Munt MT-32      Standard
129:0                        mt32-pi         mt32-pi MIDI 1
jack:midi-monitor:input      midi-monitor    input
jack:system:midi_playback_1  system          midi_playback_1
jack:Munt MT-32:in           Munt MT-32      in

Ports that send MIDI, for --monitor --from:
Port          Client name   Port name
14:0          Midi Through  Midi Through Port-0
130:0         DOSBox        DOSBox MIDI out
jack:seq:out  seq           out
PORTS
LIST
chmod +x lister
expect "glowpad -p " "128:0
129:0
14:0
Midi\ Through
Munt\ MT-32
jack:Munt\ MT-32:in
jack:midi-monitor:input
jack:system:midi_playback_1
mt32-pi" ./lister
expect "glowpad -p Mu" "Munt\ MT-32" ./lister
expect "glowpad --monitor --thru Mu" "Munt\ MT-32" ./lister
expect "glowpad -m HI -p mt" "mt32-pi" ./lister
expect "glowpad -p Munt\ M" "Munt\ MT-32" ./lister
expect "glowpad -p 12" "128:0
129:0" ./lister
# bash replaces the text after the last colon: the offers start there.
expect "glowpad -p jack:m" "midi-monitor:input" ./lister
expect "glowpad -p jack:Mu" "Munt\\ MT-32:in" ./lister
expect "glowpad --port=jack:system:m" "midi_playback_1" ./lister
expect "glowpad -p 128:" "0" ./lister
# -p and --thru offer the ports that take MIDI only; --from those that send it.
expect "glowpad -p D" "" ./lister
expect "glowpad --monitor --thru jack:s" "system:midi_playback_1" ./lister
expect "glowpad --monitor --from D" "DOSBox" ./lister
expect "glowpad --monitor --from 1" "130:0
14:0" ./lister
expect "glowpad --monitor --from jack:" "seq:out" ./lister
expect "glowpad --monitor --from a" "a.syx
ab.mid
album" ./lister

# The real program with no port anywhere: nothing offered, nothing printed.
JACK_DEFAULT_SERVER=glowpad-none-$$ expect "glowpad -p " "" "$binary"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all completion checks passed"
