#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README opens with the two commands a new user pastes, and CI runs the
# second one: .ci/readme_command.sh finds them, refuses a README where they
# are not where it looks, and .ci/run takes its test command from it.
#
# usage: readme_commands_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
finder=$source_dir/.ci/readme_command.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

start=$(bash "$finder" 1 "$source_dir/README.md") || fail "no first command"
tests=$(bash "$finder" 2 "$source_dir/README.md") || fail "no second command"
[[ $start == *"&& ./build/glowpad" ]] || fail "the first command does not start the program: $start"
[[ $tests == *"&& ctest --test-dir build"* ]] || fail "the second command does not run the tests: $tests"
echo "ok: the README's commands: '$start' and '$tests'"

if grep -q 'readme_command.sh 2' "$source_dir/.ci/run"; then
  echo "ok: .ci/run runs the second command"
else
  fail ".ci/run does not take its test command from readme_command.sh"
fi

# The README's "everything at once" line installs what CI installs for the
# test command: the same packages, less those only CI's other steps use
# (the sanitizer and fuzzer compiler, valgrind, the package check's tools).
ci_only=" clang libclang-rt-14-dev valgrind dpkg-dev file lintian "
readme_packages=$(sed -n 's/^sudo apt-get install //p' "$source_dir/README.md" | tr ' ' '\n' | sort -u)
ci_packages=$(sed -n '/^packages=(/,/)/p; /^windows_packages=(/p' "$source_dir/.ci/run" |
  sed 's/^[a-z_]*=(//; s/)$//' | tr ' ' '\n' | grep -v '^$' | sort -u)
[[ -n $readme_packages ]] || fail "the README has no 'sudo apt-get install' line"
[[ -n $ci_packages ]] || fail ".ci/run names no packages"
for p in $ci_packages; do
  [[ $ci_only == *" $p "* ]] || grep -qx -- "$p" <<<"$readme_packages" ||
    fail "the README's package line lacks $p, which .ci/run installs for the tests"
done
for p in $readme_packages; do
  grep -qx -- "$p" <<<"$ci_packages" || fail "the README's package line names $p, which .ci/run does not install"
done
echo "ok: the README's package line and .ci/run's packages agree"

good='cmake -S . -B build && cmake --build build -j && ctest --test-dir build'
# name | README text | the command it must give, or "refused"
cases=(
  "as written|# T\n\n\`\`\`\n$good -j1\n$good -j2\n\`\`\`\n|$good -j2"
  "a third command|# T\n\n\`\`\`\n$good -j1\n$good -j2\n$good -j3\n\`\`\`\n|refused"
  "one command|# T\n\n\`\`\`\n$good -j1\n\`\`\`\n|refused"
  "text before the block|# T\n\nIntro.\n\`\`\`\n$good -j1\n$good -j2\n\`\`\`\n|refused"
  "a command that does not build|# T\n\n\`\`\`\n$good -j1\nctest --test-dir build\n\`\`\`\n|refused"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name text expected <<<"$c"
  printf '%b' "$text" >"$work/README.md"
  if got=$(bash "$finder" 2 "$work/README.md" 2>/dev/null); then :; else got=refused; fi
  [[ $got == "$expected" ]] || fail "$name: got '$got', expected '$expected'"
done
echo "ok: ${#cases[@]} README layouts"
exit $failed
