#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# glowpad.exe saving over links on the real file system under wine, the links
# made from the Linux side of wine's Z: drive: a file with another hard link is
# rewritten in place, so both names get the bytes; a symbolic link (to a
# file, through another link, into another directory, or a linked directory
# on the way) stays a link and the file it leads to gets the bytes.
#   links_e2e.sh PREFIX_FILE glowpad.exe
set -euo pipefail
source "$(dirname "$0")/wine_lib.sh"
wine_e2e_init links "$1" "$2"
cd "$E2E_DIR"

readonly hi="f0 41 10 16 12 20 00 00 48 49 4f f7"
readonly hello="f0 41 10 16 12 20 00 00 48 45 4c 4c 4f 6c f7"

printf old >first.syx
ln first.syx second.syx
wine_program -f -m HI -o second.syx
expect_eq "the name saved to" "$hi" "$(hex_of second.syx)"
expect_eq "its other hard link" "$hi" "$(hex_of first.syx)"
expect_eq "the links of the file" 2 "$(stat -c %h first.syx)"

mkdir -p songs real
printf old >songs/target.syx
ln -s songs/target.syx direct.syx
ln -s direct.syx chained.syx
ln -s ../songs/target.syx real/across.syx
ln -s real linked
printf old >real/inside.syx
# Each case: the name given to -o, the link that must stay, the file that
# gets the bytes, and the message.
cases=(
  "direct.syx|direct.syx|songs/target.syx|HELLO"
  "chained.syx|chained.syx|songs/target.syx|HI"
  'real\across.syx|real/across.syx|songs/target.syx|HELLO'
  'linked\inside.syx|linked|real/inside.syx|HI'
)
for case in "${cases[@]}"; do
  IFS='|' read -r name link file message <<<"$case"
  wine_program -f -m "$message" -o "$name"
  [[ -L $link ]] || fail "$name: $link is no longer a symbolic link: $(ls -l "$link")"
  [[ -f $file && ! -L $file ]] || fail "$name: $file is not a regular file"
  want=$hi
  [[ $message == HELLO ]] && want=$hello
  expect_eq "$name saves to $file" "$want" "$(hex_of "$file")"
done
expect_eq "the link's text" songs/target.syx "$(readlink direct.syx)"
# No temporary file is left beside any of them.
leftover=$(find . -name '.*.??????' | head -1)
[[ -z $leftover ]] || fail "a temporary file is left: $leftover"
pass "links kept under wine"
