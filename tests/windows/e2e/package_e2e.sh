#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows zip: glowpad.exe, README.txt and LICENSE.txt (CRLF) and nothing
# else, the program in it one self-contained file (no DLL of the compiler's)
# that runs, with its version resource, icon and manifest; and the winget and
# scoop manifests made from the zip.
#   package_e2e.sh PREFIX_FILE BUILD_DIR [CPACK [CMAKE]]
set -euo pipefail
source "$(dirname "$0")/wine_lib.sh"
prefix_file=$1
build_dir=$(cd "$2" && pwd)
cpack=${3:-cpack}
cmake=${4:-cmake}
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build_dir" && "$cpack" -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
zip=$(ls "$work"/out/glowpad-*-windows-x86_64.zip)
top=$(basename "$zip" .zip)
expect_eq "the zip's files" "$top/LICENSE.txt
$top/README.txt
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
pass "the zip holds glowpad.exe, README.txt and LICENSE.txt; glowpad.exe imports only Windows' own DLLs ($imports)"

# Text for Notepad: every line ends in CRLF.
for text in README.txt LICENSE.txt; do
  file=$work/unzipped/$top/$text
  lines=$(wc -l <"$file")
  crlf=$(grep -c $'\r$' "$file" || true)
  ((lines > 5)) || fail "$text has $lines lines"
  expect_eq "$text: lines ending in CRLF" "$lines" "$crlf"
done
grep -qF "glowpad --list-ports" "$work/unzipped/$top/README.txt" || fail "README.txt says nothing of the ports"

# The resources as Windows reads them, decompiled by windres.
version=${top#glowpad-}
version=${version%-windows-x86_64}
resources=$(x86_64-w64-mingw32-windres -J coff -i "$exe" -O rc 2>&1)
for line in "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
            "VALUE \"ProductName\", \"Glowpad\"" "FILEVERSION ${version//./, }, 0" "RT_GROUP_ICON"; do
  grep -qF -- "$line" <<<"$resources" || fail "glowpad.exe's resources lack $line"
done
grep -qE 'VALUE "LegalCopyright", ".*MIT' <<<"$resources" || fail "no licence in the version resource"
manifest=$(sed -n '/RT_MANIFEST/,/^END/p' <<<"$resources")
for line in 'supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""' '>true</longPathAware>' \
            "version=\"\"$version.0\"\""; do
  grep -qF -- "$line" <<<"$manifest" || fail "glowpad.exe's manifest lacks $line"
done
pass "glowpad.exe has its version $version, its licence, an icon and a manifest"

# The store manifests: the zip's SHA-256, its name and the version in each.
"$cmake" -DZIP="$zip" -DPROJECT_VERSION="$version" -DDOWNLOAD_URL=https://example.invalid/v"$version" \
  -DHOMEPAGE=https://example.invalid -DTEMPLATES="$source_dir/packaging/windows" -DOUT="$work/manifests" \
  -P "$source_dir/cmake/WindowsStoreManifests.cmake" >/dev/null
sha=$(sha256sum "$zip" | cut -d' ' -f1)
python3 - "$work/manifests/glowpad.json" "$version" "$sha" "$top" <<'PYTHON' || fail "the scoop manifest"
import json, sys
path, version, sha, top = sys.argv[1:]
m = json.load(open(path))
for field in ("version", "description", "homepage", "license", "architecture", "bin"):
    assert field in m, field
assert m["version"] == version, m["version"]
arch = m["architecture"]["64bit"]
assert arch["hash"] == sha, arch["hash"]
assert arch["url"].endswith("/" + top + ".zip"), arch["url"]
assert arch["extract_dir"] == top
assert m["bin"] == "glowpad.exe"
PYTHON
winget=$work/manifests/Glowpad.Glowpad.yaml
for field in PackageIdentifier PackageVersion PackageLocale Publisher PackageName License ShortDescription \
             ManifestType ManifestVersion InstallerType NestedInstallerType RelativeFilePath InstallerUrl; do
  grep -qE "^ *(- )?$field: [^ ]" "$winget" || fail "the winget manifest has no $field"
done
expect_eq "winget: the version" "PackageVersion: $version" "$(grep '^PackageVersion:' "$winget")"
expect_eq "winget: the SHA-256" "$sha" "$(sed -n 's/^ *InstallerSha256: //p' "$winget" | tr 'A-F' 'a-f')"
grep -qF "InstallerUrl: https://example.invalid/v$version/$top.zip" "$winget" || fail "winget: the zip's address"
grep -qF "RelativeFilePath: $top\\glowpad.exe" "$winget" || fail "winget: the program in the zip"
pass "the winget and scoop manifests name the zip, its version and its SHA-256"

wine_e2e_init package "$prefix_file" "$exe"
expect_eq "the zip's glowpad.exe runs" "F0 41 10 16 12 20 00 00 48 45 4C 4C 4F 6C F7" "$(wine_program -m HELLO -x | tr -d '\r')"
