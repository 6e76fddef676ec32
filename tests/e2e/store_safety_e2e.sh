#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Saves that fail leave every file as it was, with the real binary: a file
# rewritten in place (a second hard link, or a directory the user may not
# write) under a file-size limit and on a full file system; a kill while the
# bytes are written; names of 255 bytes; a link planted in a shared sticky
# directory by another user.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init store_safety "${1:-}"
cd "$E2E_DIR"
chmod 755 "$E2E_DIR"
G=$E2E_BINARY

# A song of about 100 KB (one text event), and an old 49-byte song.
python3 - <<'PY'
import struct
def song(path, text):
    length = bytearray([len(text) & 0x7F])
    value = len(text) >> 7
    while value:
        length.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    events = b"\x00\xff\x01" + bytes(length) + text + b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(events)) + events)
song("big.mid", b"x" * 100_000)
song("small.mid", b"y" * 19)
PY
expect_eq "the old song's size" "49" "$(stat -c %s small.mid)"

# Runs the binary with ARGS; sets status and err (its standard error).
run() {
  set +e
  err=$("$@" 2>&1 >/dev/null)
  status=$?
  set -e
}

# --- A hard-linked song under a size limit smaller than the new content: the
# limit is found before any byte changes.
cp small.mid old.mid
ln old.mid other.mid
run bash -c "ulimit -f 50; exec \"$G\" -m HI --into big.mid -f -o old.mid"
expect_eq "size limit, in place: exit status" "1" "$status"
expect_eq "size limit, in place: the message" "glowpad: cannot write old.mid: File too large" "$err"
cmp -s old.mid small.mid || fail "size limit, in place: old.mid changed ($(stat -c %s old.mid) bytes)"
cmp -s other.mid small.mid || fail "size limit, in place: its other name changed"
pass "size limit, in place: both names keep the old song"
rm -f old.mid other.mid

# --- The same as another user, in a directory that user may not write.
if [[ $(id -u) == 0 ]]; then
  mkdir locked
  cp small.mid locked/song.mid
  chmod 666 locked/song.mid
  cp big.mid locked/big.mid
  chmod 555 locked
  run setpriv --reuid=65534 --regid=65534 --clear-groups bash -c "ulimit -f 50; exec \"$G\" -m HI --into locked/big.mid -f -o locked/song.mid"
  expect_eq "read-only directory, another user: exit status" "1" "$status"
  cmp -s locked/song.mid small.mid || fail "read-only directory: song.mid changed ($(stat -c %s locked/song.mid) bytes)"
  pass "read-only directory, another user: the old song kept"
  expect_eq "read-only directory: no other entry" "big.mid song.mid" "$(ls -A locked | tr '\n' ' ' | sed 's/ $//')"
  chmod 755 locked
  rm -rf locked
else
  echo "skip: the read-only directory as another user needs root to change users"
fi

# --- A full file system: in place, the room is reserved before anything
# changes; a new file leaves nothing.
mounted=""
if [[ $(id -u) == 0 ]] && mkdir full && mount -t tmpfs -o size=256k tmpfs full 2>/dev/null; then
  mounted=$E2E_DIR/full
  trap 'umount "$mounted" 2>/dev/null || true; e2e_cleanup' EXIT
  cp small.mid full/song.mid
  ln full/song.mid full/other.mid
  head -c 200000 /dev/zero >full/filler || true
  run "$G" -m HI --into big.mid -f -o full/song.mid
  expect_eq "full file system, in place: exit status" "1" "$status"
  expect_eq "full file system, in place: the message" "glowpad: cannot write full/song.mid: No space left on device" "$err"
  cmp -s full/song.mid small.mid || fail "full file system: song.mid changed ($(stat -c %s full/song.mid) bytes)"
  cmp -s full/other.mid small.mid || fail "full file system: its other name changed"
  pass "full file system, in place: both names keep the old song"
  run "$G" -m HI --into big.mid -o full/new.mid
  expect_eq "full file system, new file: exit status" "1" "$status"
  expect_eq "full file system, new file: nothing left" "filler other.mid song.mid" "$(ls -A full | tr '\n' ' ' | sed 's/ $//')"
  umount "$mounted"
  mounted=""
  rmdir full
else
  echo "skip: a small tmpfs can only be mounted by root where mounts are allowed"
fi

# --- A kill while the bytes are written leaves no file, named or hidden.
python3 - "$G" <<'PY' || fail "kill during the write: see above"
import os, signal, subprocess, sys, time
binary = sys.argv[1]
here = os.getcwd()
text = b"x" * 60_000_000
import struct
length = bytearray([len(text) & 0x7F]); value = len(text) >> 7
while value:
    length.insert(0, (value & 0x7F) | 0x80); value >>= 7
events = b"\x00\xff\x01" + bytes(length) + text + b"\x00\xff\x2f\x00"
with open("huge.mid", "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(events)) + events)
before = sorted(os.listdir("."))
process = subprocess.Popen([binary, "-m", "HI", "--into", "huge.mid", "-o", "new.mid"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
# Killed once it has opened a file for the new content in this directory.
killed = False
while process.poll() is None and not killed:
    try:
        links = [os.readlink(f"/proc/{process.pid}/fd/{fd}") for fd in os.listdir(f"/proc/{process.pid}/fd")]
    except OSError:
        continue
    if any(link.startswith(here + "/") and not link.endswith("huge.mid") for link in links):
        process.kill()
        killed = True
process.wait()
os.remove("huge.mid")
left = sorted(set(os.listdir(".")) - set(before) - {"huge.mid"})
if not killed:
    print("note: the save ended before the kill")
elif left:
    print(f"FAIL: a kill during the write left {left}")
    sys.exit(1)
PY
pass "kill during the write: nothing left"

# --- Names of 248 to 255 bytes are created and replaced.
for length in 248 255; do
  name=$(printf 'n%.0s' $(seq 1 $((length - 4)))).syx
  run "$G" -m HI -o "$name"
  expect_eq "a name of $length bytes: created" "0 " "$status $err"
  run "$G" -m HO -f -o "$name"
  expect_eq "a name of $length bytes: replaced" "0 " "$status $err"
  expect_eq "a name of $length bytes: only it is there" "$name" "$(ls -A | grep '^n')"
  rm -f "$name"
done

# --- A link that another user planted in a shared sticky directory is not
# followed; the user's own link there is.
if [[ $(id -u) == 0 ]]; then
  mkdir -m 1777 shared
  printf 'mine' >mine.syx
  ln -s ../mine.syx shared/x.syx
  chown -h 65534:65534 shared/x.syx
  run "$G" -m HI -f -o shared/x.syx
  expect_eq "another user's link in a sticky directory: exit status" "1" "$status"
  expect_eq "another user's link: one line naming it" \
    "glowpad: not following shared/x.syx: a link in a shared sticky directory that belongs to neither you nor the directory's owner" "$err"
  expect_eq "another user's link: its target unchanged" "mine" "$(cat mine.syx)"
  chown -h 0:0 shared/x.syx
  run "$G" -m HI -f -o shared/x.syx
  expect_eq "the user's own link: followed" "0 12" "$status $(stat -c %s mine.syx)"
  rm -rf shared mine.syx
else
  echo "skip: another user's link needs root to give it away"
fi
