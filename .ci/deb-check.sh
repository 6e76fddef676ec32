#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get, checks the installed
# program (version, files, start-up screen in a private tmux server, quitting
# with Esc and Y) and removes the package again. Needs root (apt-get), tmux,
# dpkg-dev (dpkg-shlibdeps) and a C++ toolchain; no terminal or stdin.
#
# usage: .ci/deb-check.sh [BUILD_DIR]    (default: build-deb in the repository)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-deb}
socket=glowpad-deb-$$
session=glowpad
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
unset TMUX

say() { echo "deb-check: $*"; }
die() {
  echo "deb-check: FAIL: $*" >&2
  exit 1
}

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  die "needs root for apt-get"
fi
for tool in cmake cpack dpkg-deb dpkg-shlibdeps apt-get tmux; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done

# The one source of the version: the project() line of CMakeLists.txt.
version=$(sed -n 's/^project(glowpad VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[[ -n $version ]] || die "no version in $repo/CMakeLists.txt"
arch=$(dpkg --print-architecture)

scratch=$(mktemp -d)
installed_by_us=0
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  if [[ $installed_by_us -eq 1 ]]; then
    "${as_root[@]}" apt-get remove -y glowpad >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# --- Build the package. ---
say "building $build"
# The project's default build type (RelWithDebInfo); cpack strips the binary.
cmake -S "$repo" -B "$build" -DGLOWPAD_TESTS=OFF >"$scratch/configure.log" ||
  { cat "$scratch/configure.log"; die "configure"; }
cmake --build "$build" -j "$(nproc)" >"$scratch/build.log" 2>&1 ||
  { tail -n 50 "$scratch/build.log"; die "build"; }
deb_name=glowpad_${version}_${arch}.deb
rm -f "$build/$deb_name"
(cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; die "cpack -G DEB"; }
deb=$build/$deb_name
[[ -f $deb ]] || die "cpack made no $deb_name: $(ls "$build"/*.deb 2>/dev/null)"
say "built $deb_name"

# --- The package's control fields and contents. ---
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == glowpad ]] || die "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || die "Version is '$(field Version)', expected $version"
[[ $(field Architecture) == "$arch" ]] || die "Architecture is '$(field Architecture)'"
[[ -n $(field Maintainer) ]] || die "no Maintainer"
[[ $(field Section) == sound ]] || die "Section is '$(field Section)'"
[[ $(field Depends) == *libc6* ]] || die "Depends lacks libc6 (dpkg-shlibdeps not run?): '$(field Depends)'"
[[ $(field Description) == *MT-32* ]] || die "Description is '$(field Description)'"
say "Depends: $(field Depends)"
dpkg-deb -c "$deb" | awk '{ print $6 }' >"$scratch/contents"
for path in ./usr/bin/glowpad ./usr/share/man/man1/glowpad.1.gz ./usr/share/doc/glowpad/README.md; do
  grep -qxF "$path" "$scratch/contents" || die "package lacks $path"
done

# --- Install it the way a user would. ---
if dpkg-query -W -f='${Status}' glowpad 2>/dev/null | grep -q 'install ok installed'; then
  say "note: glowpad was installed already; it is replaced and removed at the end"
fi
# apt's download user must be able to read the file, so it goes through a
# world-readable scratch directory.
chmod 755 "$scratch"
cp "$deb" "$scratch/"
chmod 644 "$scratch/$deb_name"
installed_by_us=1
"${as_root[@]}" apt-get install -y "$scratch/$deb_name" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log"; die "apt-get install"; }
say "installed with apt-get"

[[ -x /usr/bin/glowpad ]] || die "/usr/bin/glowpad missing after install"
out=$(/usr/bin/glowpad --version </dev/null) || die "glowpad --version failed"
[[ $out == "glowpad $version" ]] || die "glowpad --version printed '$out', expected 'glowpad $version'"
say "glowpad --version: $out"
if command -v man >/dev/null; then
  page=$(man -w glowpad 2>&1) || die "man -w glowpad: $page"
  [[ $page == /usr/share/man/man1/glowpad.1.gz ]] || die "man -w glowpad gave $page"
fi

# --- Run the installed program in a real terminal, then quit it. ---
tmux_() { tmux -L "$socket" "$@"; }
row() { tmux_ capture-pane -p -t "$session" 2>/dev/null | sed -n "${1}p"; }
show_screen() {
  echo "--- screen ---" >&2
  tmux_ capture-pane -p -t "$session" >&2 2>/dev/null || echo "(no pane)" >&2
  echo "--------------" >&2
}
# Polls `condition` every 0.1 s for up to $1 seconds.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
startup_screen_shown() {
  local title prompt
  title=$(row 2)
  prompt=$(row 12)
  [[ $title == "$(printf '%24s' '')Glowpad"* && ${prompt:9:17} == "your message - ->" ]]
}
quit_question_shown() { [[ $(row 25) == "Do you want to quit?"* ]]; }
program_ended() { [[ -s $scratch/status ]]; }

tmux_ -f /dev/null new-session -d -s "$session" -x 80 -y 25 \
  "/usr/bin/glowpad; echo \$? >'$scratch/status'"
ended_early() {
  program_ended && die "glowpad ended at once with status $(<"$scratch/status")"
  return 1
}
wait_for 15 startup_screen_shown || { ended_early || show_screen; die "start-up screen did not show"; }
say "start-up screen shown"
tmux_ send-keys -t "$session" Escape
wait_for 10 quit_question_shown || { show_screen; die "Esc did not ask 'Do you want to quit?'"; }
tmux_ send-keys -t "$session" y
wait_for 10 program_ended || { show_screen; die "glowpad did not end after Esc, y"; }
status=$(<"$scratch/status")
[[ $status == 0 ]] || die "glowpad ended with status $status after Esc, y"
say "quit with Esc, y: status 0"
tmux_ kill-server 2>/dev/null || true

# --- Remove it again. ---
"${as_root[@]}" apt-get remove -y glowpad >"$scratch/remove.log" 2>&1 ||
  { cat "$scratch/remove.log"; die "apt-get remove"; }
installed_by_us=0
[[ ! -e /usr/bin/glowpad ]] || die "/usr/bin/glowpad still there after apt-get remove"
say "removed; all package checks passed"
