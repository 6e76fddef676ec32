#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The ALSA sequencer, ALSA sound and the Linux console on a real kernel: boots
# Debian's kernel under qemu (TCG) with virtual MIDI, loopback sound and PC
# speaker drivers, runs the checks of guest/ in it against the built program,
# then measures what they recorded (tones, screendumps) here.
#   vm_test.sh SOURCE_DIR BUILD_DIR GLOWPAD
# GLOWPAD_VM_ONLY="ports tones" runs only those checks of guest/checks.sh
# (the others then count as failed).
# Exit 77 (skipped) where qemu, busybox-static, the kernel package or the
# tools used inside are missing; with GLOWPAD_VM_REQUIRED=1 (CI) that fails.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
glowpad=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
here=$source_dir/tests/vm
cache=${GLOWPAD_VM_CACHE:-$build_dir/vm-cache}
run_dir=$build_dir/tests/vm-run
deadline=${GLOWPAD_VM_DEADLINE:-100}

skip() {
  if [[ ${GLOWPAD_VM_REQUIRED:-0} == 1 ]]; then
    echo "FAIL: $* (GLOWPAD_VM_REQUIRED=1)"
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}

command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed (qemu-system-x86)"
if ! command -v busybox >/dev/null || ! file -L "$(command -v busybox)" | grep -q 'statically linked'; then
  skip "no static busybox (busybox-static)"
fi
for tool in aseqdump aplaymidi arecordmidi aconnect arecord tmux strace stdbuf python3 modinfo; do
  command -v $tool >/dev/null || skip "$tool is not installed (alsa-utils tmux strace coreutils python3 kmod)"
done
grep -qa snd_seq_open "$glowpad" || skip "this glowpad was built without the ALSA sequencer"
grep -qa snd_pcm_open "$glowpad" || skip "this glowpad was built without ALSA sound"
if [[ $source_dir == *[[:space:]]* || $build_dir == *[[:space:]]* ]]; then
  skip "the VM's shares cannot be paths with blanks"
fi
status=0
kernel_tree=$("$here/fetch_kernel.sh" "$cache") || status=$?
((status == 0)) || skip "the kernel package (linux-image-amd64's kernel) cannot be had"

rm -rf "$run_dir"
mkdir -p "$run_dir"
cat >"$run_dir/settings" <<SETTINGS
SOURCE_DIR=$source_dir
BUILD_DIR=$build_dir
RUN_DIR=$run_dir
GUEST_SCRIPT=$here/guest/checks.sh
GLOWPAD=$glowpad
E2E_LIB=$source_dir/tests/e2e/lib.sh
ONLY="${GLOWPAD_VM_ONLY:-}"
SETTINGS
"$here/make_initramfs.sh" "$kernel_tree" "$run_dir/settings" "$run_dir/initramfs.gz"
echo "kernel: $(basename "$kernel_tree"); run directory: $run_dir"

vm_status=0
python3 "$here/run_vm.py" --kernel "$(echo "$kernel_tree"/boot/vmlinuz-*)" \
  --initrd "$run_dir/initramfs.gz" --source-dir "$source_dir" --build-dir "$build_dir" --run-dir "$run_dir" \
  --deadline "$deadline" >"$run_dir/vm.log" 2>&1 || vm_status=$?
# The guest's part, less the kernel's own messages.
grep -v '^\[ *[0-9.]*\] ' "$run_dir/vm.log" || true

passed=0 failed=0
result() {  # NAME pass|fail
  echo "== $1: $2"
  if [[ $2 == pass ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}
for name in setup ports lost_port live_display port_back monitor monitor_screen tones no_pcm console; do
  line=$(grep -m1 "^@@vm check $name " "$run_dir/vm.log" || true)
  if [[ -n $line ]]; then
    result "guest $name" "$(awk '{print $4}' <<<"$line")"
  elif [[ $name != setup ]]; then
    result "guest $name (did not run)" fail
  fi
done

echo "-- the entry tones captured on the loopback card"
# The first entry's tones come while the device is being opened and its
# stream starts, and under TCG that has cut them (1000 Hz 4.0 ms and no
# 800 Hz; or fragments of half-periods, then 800 Hz): in the first burst only
# the steady tones are checked, in order; the second must be whole.
if python3 "$here/tones.py" "$run_dir/tones.wav" --expect 1000,800 --bursts 2 --first-may-be-cut; then
  result "tones recorded: 2 bursts of 1000 then 800 Hz" pass
else
  result "tones recorded: 2 bursts of 1000 then 800 Hz" fail
fi

echo "-- the VGA screen against the console's text"
for dump in "console-message --grey 12,28,47" "console-name --grey 12,28,47 --grey 20,28,47" "console-after"; do
  read -r name options <<<"$dump"
  # shellcheck disable=SC2086
  if python3 "$here/screen_check.py" "$run_dir/$name.ppm" "$run_dir/$name.vcsa" $options; then
    result "screendump $name" pass
  else
    result "screendump $name" fail
  fi
done

# The PC speaker as qemu recorded it: measured and shown, not checked. qemu
# writes only the stretches while its speaker sounds, without the silences
# between them, so bursts and their order cannot be told from it.
echo "-- the PC speaker as qemu recorded it (shown, not checked)"
python3 "$here/tones.py" "$run_dir/pcspk.wav" || true

grep '^@@host vm-seconds' "$run_dir/vm.log" | sed 's/^@@host vm-seconds/VM run, boot to power-off (s):/' || true
if ((vm_status == 124)); then
  result "the VM ended within its deadline of $deadline s" fail
fi
echo "vm checks: $passed passed, $failed failed"
((failed == 0))
