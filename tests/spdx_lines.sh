#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source, build and script file names its licence in its first lines.
#
# usage: spdx_lines.sh SOURCE_DIR
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files)
else
  files=$(find . -type f -not -path './build*' -printf '%P\n')
fi
missing=0
while IFS= read -r file; do
  case $file in
    *.cpp | *.h | *.sh | *.py | *.cmake | CMakeLists.txt | */CMakeLists.txt | *.1 | .ci/*) ;;
    *) continue ;;
  esac
  if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "no SPDX line: $file"
    missing=1
  fi
done <<<"$files"
[[ $missing -eq 0 ]] && echo "ok: every source file carries the SPDX line"
exit "$missing"
