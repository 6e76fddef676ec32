#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fetches the kernel that Debian's linux-image-amd64 depends on and unpacks it
# into CACHE (never installed): prints the unpacked tree's path. A tree
# unpacked before is used again. Exit 77 when the package cannot be had.
set -euo pipefail
cache=${1:?usage: fetch_kernel.sh CACHE_DIR}
mkdir -p "$cache"

package=$(apt-cache depends linux-image-amd64 2>/dev/null |
          awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ {print $2; exit}')
if [[ -z $package ]]; then
  echo "no linux-image-amd64 in the package lists (apt-get update first)" >&2
  exit 77
fi
tree=$cache/$package
if [[ ! -e $tree/.unpacked ]]; then
  rm -rf "$tree" "$cache"/download
  mkdir -p "$cache"/download
  # apt-get download writes to the current directory.
  if ! (cd "$cache"/download && apt-get download -qq "$package" >/dev/null 2>&1); then
    echo "apt-get download $package failed" >&2
    exit 77
  fi
  dpkg-deb -x "$cache"/download/"$package"_*.deb "$tree"
  rm -rf "$cache"/download
  touch "$tree"/.unpacked
fi
echo "$tree"
