#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package twice, in two build directories, and checks that
# the two .deb files are byte-identical; checks its control fields, contents
# and permissions; runs lintian on it (any error or warning fails); installs
# it with apt-get, checks the installed program (version, files, start-up
# screen in a private tmux server, quitting with Esc and Y) and removes the
# package again. Needs root (apt-get), tmux, dpkg-dev (dpkg-shlibdeps) and a
# C++ toolchain; installs lintian if it is missing. No terminal or stdin.
#
# usage: .ci/deb-check.sh [BUILD_DIR]    (default: build-deb in the repository;
#                                         the second build goes to BUILD_DIR-2)
# The package's Maintainer is $GLOWPAD_MAINTAINER, or a test identity.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-deb}
maintainer=${GLOWPAD_MAINTAINER:-Glowpad Package Check <package-check@example.org>}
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
if ! command -v lintian >/dev/null; then
  say "installing lintian"
  { "${as_root[@]}" apt-get install -y -qq lintian ||
    { "${as_root[@]}" apt-get update -qq && "${as_root[@]}" apt-get install -y -qq lintian; }; } \
    >/dev/null 2>&1 || die "apt-get install lintian"
fi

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

# --- Build the package twice, in two build directories. ---
deb_name=glowpad_${version}_${arch}.deb
# build_package DIR: configures, builds and packages into DIR. The project's
# default build type (RelWithDebInfo); cpack strips the binary. umask 022, as
# dpkg-buildpackage uses: the .deb's members get their modes from it.
build_package() {
  local dir=$1 log=$scratch/$(basename "$1")
  say "building $dir"
  cmake -S "$repo" -B "$dir" -DGLOWPAD_TESTS=OFF -DGLOWPAD_MAINTAINER="$maintainer" \
    >"$log.configure" 2>&1 || { cat "$log.configure"; die "configure $dir"; }
  cmake --build "$dir" -j "$(nproc)" >"$log.build" 2>&1 ||
    { tail -n 50 "$log.build"; die "build $dir"; }
  rm -f "$dir/$deb_name"
  (cd "$dir" && umask 022 && cpack -G DEB) >"$log.cpack" 2>&1 ||
    { cat "$log.cpack"; die "cpack -G DEB in $dir"; }
  [[ -f $dir/$deb_name ]] || die "cpack made no $deb_name: $(ls "$dir"/*.deb 2>/dev/null)"
  grep -F SOURCE_DATE_EPOCH "$log.cpack" || true
}
build_package "$build"
build_package "$build-2"
deb=$build/$deb_name
if ! cmp "$deb" "$build-2/$deb_name"; then
  for d in "$build" "$build-2"; do
    dpkg-deb -c "$d/$deb_name" >"$scratch/$(basename "$d").list"
    dpkg-deb -I "$d/$deb_name" md5sums >>"$scratch/$(basename "$d").list" 2>&1 || true
  done
  diff "$scratch/$(basename "$build").list" "$scratch/$(basename "$build")-2.list" >&2 || true
  die "the two builds of $deb_name differ"
fi
say "built $deb_name twice: byte-identical ($(sha256sum <"$deb" | cut -d' ' -f1))"
# Packaged again under a umask that takes everything from group and others:
# what the package installs (modes included) must not change; only the three
# members' own modes in the .deb follow the umask.
(cd "$build-2" && umask 077 && cpack -G DEB -B "$scratch/umask-077") >"$scratch/cpack-077.log" 2>&1 ||
  { cat "$scratch/cpack-077.log"; die "cpack -G DEB under umask 077"; }
for member in debian-binary control.tar.gz data.tar.gz; do
  cmp <(ar p "$deb" "$member") <(ar p "$scratch/umask-077/$deb_name" "$member") ||
    die "$member differs when packaged under umask 077"
done
say "packaged under umask 077: the same control and data"

# --- The package's control fields and contents. ---
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == glowpad ]] || die "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || die "Version is '$(field Version)', expected $version"
[[ $(field Architecture) == "$arch" ]] || die "Architecture is '$(field Architecture)'"
[[ $(field Maintainer) == "$maintainer" ]] || die "Maintainer is '$(field Maintainer)', expected '$maintainer'"
[[ $(field Section) == sound ]] || die "Section is '$(field Section)'"
[[ $(field Depends) == *libc6* ]] || die "Depends lacks libc6 (dpkg-shlibdeps not run?): '$(field Depends)'"
[[ $(field Description) == *MT-32* ]] || die "Description is '$(field Description)'"
say "Depends: $(field Depends)"
dpkg-deb -c "$deb" >"$scratch/listing"
awk '{ print $6 }' "$scratch/listing" >"$scratch/contents"
for path in ./usr/bin/glowpad ./usr/share/man/man1/glowpad.1.gz ./usr/share/doc/glowpad/README.md \
  ./usr/share/doc/glowpad/copyright ./usr/share/doc/glowpad/changelog.gz; do
  grep -qxF "$path" "$scratch/contents" || die "package lacks $path"
done
# Owned by root; directories 0755; programs (usr/bin) 0755, data (usr/share)
# 0644, any other file one of the two.
bad_modes=$(awk '$2 != "root/root" ||
                 ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
                 ($1 ~ /^-/ && $1 != "-rwxr-xr-x" && $1 != "-rw-r--r--") ||
                 ($1 ~ /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x") ||
                 ($1 ~ /^-/ && $6 ~ /^\.\/usr\/share\// && $1 != "-rw-r--r--")' "$scratch/listing")
[[ -z $bad_modes ]] || die "entries with other owners or modes than Debian expects:"$'\n'"$bad_modes"
say "contents: $(wc -l <"$scratch/contents") entries, root:root, modes 0755/0644"

# --- lintian: errors and warnings fail. An override is allowed only in the
# package's own overrides file, each with a comment saying why. ---
overrides=./usr/share/lintian/overrides/glowpad
if grep -qxF "$overrides" "$scratch/contents"; then
  dpkg-deb --fsys-tarfile "$deb" | tar -xO "$overrides" >"$scratch/overrides"
  uncommented=$(awk '/^#/ { comment = 1; next }
                     NF == 0 { comment = 0; next }
                     !comment { print }' "$scratch/overrides")
  [[ -z $uncommented ]] || die "lintian overrides without a comment saying why:"$'\n'"$uncommented"
fi
say "lintian $(lintian --version | awk '{ print $2 }'):"
lintian_status=0
lintian --display-info --show-overrides --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
  lintian_status=$?
grep -v '^running with root privileges is not recommended!$' "$scratch/lintian.log" >"$scratch/tags" || true
if [[ -s $scratch/tags ]]; then cat "$scratch/tags"; else echo "(no tags)"; fi
[[ $lintian_status -eq 0 ]] || die "lintian reported errors or warnings (status $lintian_status)"
say "lintian: no errors or warnings"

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
top_entry=$(gzip -dc /usr/share/doc/glowpad/changelog.gz | head -n 1)
[[ $top_entry == "glowpad ($version) "* ]] || die "the installed changelog starts '$top_entry', not version $version"
grep -qx 'License: MIT' /usr/share/doc/glowpad/copyright || die "the installed copyright file names no MIT licence"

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
