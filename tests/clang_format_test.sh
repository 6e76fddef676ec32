#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every C++ file of src/, tests/, fuzz/ and bench/ is formatted as the
# repository's .clang-format says: clang-format --dry-run -Werror names the
# first lines it would change. Skipped (77) where clang-format is missing.
#
# usage: clang_format_test.sh SOURCE_DIR [CLANG_FORMAT]
set -euo pipefail
source_dir=$1
clang_format=${2:-clang-format}
command -v "$clang_format" >/dev/null ||
  { echo "skipped: no $clang_format (apt-get install clang-format)"; exit 77; }
cd "$source_dir"
[[ -f .clang-format ]] || { echo "FAIL: no .clang-format in $source_dir"; exit 1; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
                                      'fuzz/*.cpp' 'fuzz/*.h' 'bench/*.cpp' 'bench/*.h')
else
  mapfile -t files < <(find src tests fuzz bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
fi
((${#files[@]} > 0)) || { echo "FAIL: no C++ files found"; exit 1; }

unformatted=()
for file in "${files[@]}"; do
  [[ -f $file ]] || continue  # deleted in the work tree, not yet in the index
  "$clang_format" --style=file --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if ((${#unformatted[@]})); then
  echo "FAIL: ${#unformatted[@]} of ${#files[@]} files are not formatted (clang-format -i FILE formats one):"
  printf '  %s\n' "${unformatted[@]}"
  "$clang_format" --style=file --dry-run -Werror "${unformatted[0]}" 2>&1 | head -20
  exit 1
fi
echo "ok: ${#files[@]} files formatted as .clang-format says"
