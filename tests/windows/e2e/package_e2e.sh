#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows zip: glowpad.exe, README and LICENSE and nothing else, and the
# program in it one self-contained file (no DLL of the compiler's) that runs.
#   package_e2e.sh PREFIX_FILE BUILD_DIR [CPACK]
set -euo pipefail
source "$(dirname "$0")/wine_lib.sh"
prefix_file=$1
build_dir=$(cd "$2" && pwd)
cpack=${3:-cpack}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build_dir" && "$cpack" -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
zip=$(ls "$work"/out/glowpad-*-windows-x86_64.zip)
top=$(basename "$zip" .zip)
expect_eq "the zip's files" "$top/LICENSE
$top/README.md
$top/glowpad.exe" "$(python3 -c 'import sys, zipfile; print("\n".join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' "$zip")"

python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/unzipped"
exe=$work/unzipped/$top/glowpad.exe
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
for dll in $imports; do
  case $dll in
    KERNEL32.DLL | MSVCRT.DLL | SHELL32.DLL | WINMM.DLL | USER32.DLL | ADVAPI32.DLL) ;;
    *) fail "glowpad.exe needs $dll, which Windows does not have: $imports" ;;
  esac
done
pass "the zip holds glowpad.exe, README and LICENSE; glowpad.exe imports only Windows' own DLLs ($imports)"

wine_e2e_init package "$prefix_file" "$exe"
expect_eq "the zip's glowpad.exe runs" "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7" "$(wine_program -m HELLO -x | tr -d '\r')"
