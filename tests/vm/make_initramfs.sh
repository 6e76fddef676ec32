#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the VM's initramfs: busybox (static), the init script, its settings
# and the kernel modules the tests need, with the order to load them in (the
# tree has no modules.dep: each module's dependencies, read with modinfo,
# come before it).
#   make_initramfs.sh KERNEL_TREE SETTINGS_FILE OUT.cpio.gz
set -euo pipefail
tree=$1 settings=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)

# Modules and their parameters. virmidi gives sequencer clients 16 and 17
# whose input is read back from /dev/snd/midiC0D0 and midiC0D1; the
# loopback card is card 1: what plays on hw:Loopback,0 is captured on 1.
wanted=(
  "9p" "9pnet_virtio" "virtio_pci"
  "snd-seq-dummy" "snd-virmidi midi_devs=2 index=0" "snd-aloop index=1 pcm_substreams=1"
  "pcspkr" "evdev"
)

busybox=$(command -v busybox)
if ! file -L "$busybox" | grep -q 'statically linked'; then
  echo "$busybox is not statically linked (install busybox-static)" >&2
  exit 1
fi

modules_dir=$(echo "$tree"/lib/modules/*)
declare -A path_of=() params_of=() loaded=()
while IFS= read -r file; do
  name=${file##*/}
  name=${name%.ko}
  path_of[${name//-/_}]=$file
done < <(find "$modules_dir/kernel" -name '*.ko')

order=()
add_module() {  # NAME: its dependencies first, then itself
  local key=${1//-/_} dep
  [[ -n ${loaded[$key]:-} ]] && return
  local file=${path_of[$key]:-}
  if [[ -z $file ]]; then
    echo "module $1 is not in $modules_dir" >&2
    exit 1
  fi
  loaded[$key]=1
  for dep in $(modinfo -F depends "$file" | tr ',' ' '); do add_module "$dep"; done
  order+=("$key")
}

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging"/{bin,dev,proc,sys,newroot,modules}
for entry in "${wanted[@]}"; do
  read -r name params <<<"$entry"
  params_of[${name//-/_}]=$params
  add_module "$name"
done
for key in "${order[@]}"; do
  cp "${path_of[$key]}" "$staging/modules/$key.ko"
  echo "$key ${params_of[$key]:-}" >>"$staging/modules/order"
done
cp "$busybox" "$staging/bin/busybox"
cp "$here/init" "$staging/init"
cp "$settings" "$staging/settings"
chmod 755 "$staging/init" "$staging/bin/busybox"
(cd "$staging" && find . | LC_ALL=C sort | busybox cpio -o -H newc -R 0:0 2>/dev/null) | gzip -1 >"$out"
