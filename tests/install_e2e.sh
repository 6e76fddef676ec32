#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and checks what lands there: the
# file list and modes, the copyright and changelog files, the installed
# binary's --version/--help, and the manual page as man(1) finds and renders
# it, with groff's warnings turned on.
#
# usage: install_e2e.sh BUILD_DIR CMAKE VERSION SOURCE_DIR
set -u

build_dir=$1
cmake=$2
version=$3
source_dir=$4

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

export LC_ALL=C.UTF-8 MANWIDTH=80
unset MANPATH MANOPT MANPAGER PAGER

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# A group-writable umask, common for users with a group of their own: the
# modes below must not follow it.
if ! (umask 002 && "$cmake" --install "$build_dir" --prefix "$prefix") >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

# --- The installed tree: exactly these files, nothing more. ---
expected="bin/glowpad
share/bash-completion/completions/glowpad
share/doc/glowpad/README.md
share/doc/glowpad/changelog.gz
share/doc/glowpad/copyright
share/man/man1/glowpad.1"
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [[ $actual == "$expected" ]]; then
  pass "installed files"
else
  fail "installed files differ; expected:"$'\n'"$expected"$'\n'"got:"$'\n'"$actual"
fi
[[ -s $prefix/share/doc/glowpad/README.md ]] || fail "README.md is empty"

# Directories and the program 0755, data 0644.
modes=$(cd "$prefix" && find . -mindepth 1 -printf '%m %y %P\n' | LC_ALL=C sort -k3)
bad_modes=$(awk '($2 == "d" || $3 == "bin/glowpad") && $1 != "755" ||
                 $2 == "f" && $3 != "bin/glowpad" && $1 != "644"' <<<"$modes")
if [[ -z $bad_modes ]]; then
  pass "modes: directories and bin/glowpad 755, other files 644"
else
  fail "modes differ from 755 (directories, bin/glowpad) and 644 (files):"$'\n'"$bad_modes"
fi

# --- The copyright file, in Debian's machine-readable format. ---
doc=$prefix/share/doc/glowpad
copyright_fields=(
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  "Upstream-Name: glowpad"
  "Files: *"
  "Copyright: 2026 The Glowpad developers"
  "License: MIT"
)
missing=""
for line in "${copyright_fields[@]}"; do
  grep -qxF -- "$line" "$doc/copyright" || missing+=" '$line'"
done
if [[ -z $missing ]]; then pass "copyright file has its fields"; else fail "copyright lacks:$missing"; fi
if [[ $(head -n 1 "$doc/copyright") == "Format: "* && $(sed -n 3p "$doc/copyright") == "" ]]; then
  pass "copyright: a header paragraph, then the files paragraph"
else
  fail "copyright does not start with the Format header paragraph:"$'\n'"$(head -n 4 "$doc/copyright")"
fi
# The licence text is the continuation of the License field (lines indented
# by one space, " ." for an empty line); read back, it is LICENSE after its
# title and copyright line, word for word.
sed -n '/^License: MIT$/,/^[^ ]/{/^ /p}' "$doc/copyright" | sed 's/^ //; s/^\.$//' >"$work/licence.txt"
tail -n +5 "$source_dir/LICENSE" >"$work/licence.expected"
if [[ -s $work/licence.txt ]] && cmp -s "$work/licence.txt" "$work/licence.expected" &&
  grep -q '^Permission is hereby granted, free of charge' "$work/licence.txt"; then
  pass "copyright carries the MIT licence text of LICENSE"
else
  fail "licence text in copyright differs from LICENSE:"$'\n'"$(diff "$work/licence.expected" "$work/licence.txt")"
fi

# --- The changelog: CHANGELOG compressed with gzip -9n. ---
changelog=$doc/changelog.gz
# gzip header: magic, deflate, no flags (no file name), time 0, maximum
# compression, Unix.
header=$(head -c 10 "$changelog" | od -An -tx1 | tr -d ' \n')
if [[ $header == 1f8b0800000000000203 ]]; then
  pass "changelog.gz: gzip -9 header without name or time"
else
  fail "changelog.gz header is $header, expected 1f8b0800000000000203 (gzip -9n)"
fi
if gzip -dc "$changelog" >"$work/changelog" 2>"$work/gzip.err" && cmp -s "$work/changelog" "$source_dir/CHANGELOG"; then
  pass "changelog.gz holds CHANGELOG"
else
  fail "changelog.gz does not decompress to CHANGELOG: $(cat "$work/gzip.err")"
fi
top=$(head -n 1 "$work/changelog")
if [[ $top =~ ^glowpad\ \(([^\)]+)\)\ [a-z-]+\;\ urgency=(low|medium|high|emergency|critical)$ &&
  ${BASH_REMATCH[1]} == "$version" ]]; then
  pass "the newest changelog entry is version $version"
else
  fail "the changelog's first line is '$top', expected 'glowpad ($version) <distribution>; urgency=<urgency>'"
fi
# Every entry's closing line: " -- Name <address>  Day, DD Mon YYYY HH:MM:SS +ZZZZ"
# with the weekday that date really falls on.
trailers=0
while IFS= read -r trailer; do
  trailers=$((trailers + 1))
  if [[ $trailer =~ ^\ --\ [^\<]*[^\ ]\ \<[^@\>\ ]+@[^@\>\ ]+\.[a-z]+\>\ \ ([A-Z][a-z]{2},\ [0-9]{2}\ [A-Z][a-z]{2}\ [0-9]{4}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\ [+-][0-9]{4})$ ]]; then
    date=${BASH_REMATCH[1]}
    # The weekday depends on the calendar day alone ("23 Dec 2026").
    weekday=$(LC_ALL=C TZ=UTC0 date -d "${date:5:11}" +%a 2>/dev/null)
    [[ $weekday == "${date:0:3}" ]] || fail "changelog date '$date': that day is a '$weekday'"
  else
    fail "changelog closing line is not ' -- Name <address>  RFC 2822 date': '$trailer'"
  fi
done < <(grep '^ --' "$work/changelog")
if [[ $trailers -ge 1 && $trailers -eq $(grep -c '^glowpad (' "$work/changelog") ]]; then
  pass "changelog: $trailers entries, each closed by a name, an address and a date"
else
  fail "changelog has $(grep -c '^glowpad (' "$work/changelog") entries but $trailers closing lines"
fi

# --- The installed binary's command line. ---
binary=$prefix/bin/glowpad
out=$("$binary" --version </dev/null 2>&1)
status=$?
if [[ $status -eq 0 && $out == "glowpad $version" ]]; then
  pass "--version prints the project version"
else
  fail "--version: status $status, output '$out', expected 'glowpad $version'"
fi

help=$("$binary" --help </dev/null 2>"$work/help.err")
status=$?
usage=$(head -n 1 <<<"$help")
if [[ $status -eq 0 && ! -s $work/help.err && $usage == "usage: glowpad [OPTION]... [--show FILE... | --send FILE... -p PORT]" ]]; then
  pass "--help starts with the usage line"
else
  fail "--help: status $status, first line '$usage', stderr '$(cat "$work/help.err")'"
fi

"$binary" --no-such-option </dev/null >"$work/bad.out" 2>"$work/bad.err"
status=$?
if [[ $status -eq 2 && ! -s $work/bad.out && $(wc -l <"$work/bad.err") -eq 1 ]] &&
  grep -q "^glowpad: .*'--no-such-option'" "$work/bad.err"; then
  pass "a bad argument gives status 2 and one line naming it on stderr"
else
  fail "bad argument: status $status, stdout '$(cat "$work/bad.out")', stderr '$(cat "$work/bad.err")'"
fi

# --- The manual page, found the way `man glowpad` finds it. ---
manroot=$prefix/share/man
if ! command -v man >/dev/null || ! command -v groff >/dev/null; then
  fail "man and groff are needed (packages man-db, groff-base)"
  echo "$failures failed"
  exit 1
fi

if ! page=$(man -M "$manroot" -w glowpad 2>&1) || [[ $page != "$manroot/man1/glowpad.1" ]]; then
  fail "man -M $manroot -w glowpad gave '$page'"
fi

man --warnings -M "$manroot" glowpad >"$work/man.txt" 2>"$work/man.err"
status=$?
if [[ $status -eq 0 && ! -s $work/man.err && -s $work/man.txt ]]; then
  pass "man renders the page without warnings"
else
  fail "man --warnings: status $status; warnings:"$'\n'"$(cat "$work/man.err")"
fi

# groff with every warning category on, straight from the installed file.
groff -man -Tutf8 -ww -z "$manroot/man1/glowpad.1" 2>"$work/groff.err"
status=$?
if [[ $status -eq 0 && ! -s $work/groff.err ]]; then
  pass "groff -ww finds nothing to warn about"
else
  fail "groff -man -ww: status $status; warnings:"$'\n'"$(cat "$work/groff.err")"
fi

# Plain-ASCII text of the page: no overstriking, no line breaks inside
# paragraphs (so no hyphenation), one space between words.
groff -man -Tascii -P-c -rLL=4000n "$manroot/man1/glowpad.1" 2>/dev/null |
  sed 's/.\x08//g' >"$work/man.ascii"
flatten() { tr -s ' \n\t' '   ' | sed 's/^ //; s/ $//'; }
page_text=$(flatten <"$work/man.ascii")

missing=""
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES NOTES "SEE ALSO"; do
  grep -qx "$heading" "$work/man.txt" || missing+=" '$heading'"
done
if [[ -z $missing ]]; then pass "page has all its sections"; else fail "sections missing:$missing"; fi

# Pairs: text the page must show, what it stands for.
page_checks=(
  "glowpad $version" "the version in the footer"
  "glowpad [OPTION]... [--show FILE...]" "the synopsis (the usage line)"
  "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7" "the HELLO example bytes"
  "amidi -p hw:1,0 -s SONG.SYX" "sending a file with amidi -s"
  "Do you want to quit?" "the quit question"
  "80 columns and 25 rows" "the terminal size"
)
for ((i = 0; i < ${#page_checks[@]}; i += 2)); do
  text=${page_checks[i]}
  what=${page_checks[i + 1]}
  if [[ $page_text == *"$text"* ]]; then
    pass "page shows $what"
  else
    fail "page lacks $what: '$text'"
  fi
done
if grep -q '@[A-Z_]*@' "$manroot/man1/glowpad.1"; then
  fail "unfilled placeholder in the installed page: $(grep -o '@[A-Z_]*@' "$manroot/man1/glowpad.1" | head -n 1)"
fi

# The description in --help is the page's own, word for word: each paragraph
# of --help between the usage line and "Keys:" must occur in the page.
help_description=$(sed -n '2,/^Keys:$/p' <<<"$help" | sed '$d')
paragraphs=0
while IFS= read -r -d '' paragraph; do
  paragraph=$(flatten <<<"$paragraph")
  [[ -z $paragraph ]] && continue
  paragraphs=$((paragraphs + 1))
  if [[ $page_text != *"$paragraph"* ]]; then
    fail "--help paragraph not in the manual page: '$paragraph'"
  fi
done < <(awk 'BEGIN { RS = ""; ORS = "\0" } { print }' <<<"$help_description")
if [[ $paragraphs -ge 2 ]]; then
  pass "--help description found in the page ($paragraphs paragraphs compared)"
else
  fail "--help has $paragraphs description paragraphs before 'Keys:', expected 2"
fi

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all install checks passed"
