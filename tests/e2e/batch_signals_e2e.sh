#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A terminating signal during a save without the screen, sent by another
# process as soon as the temporary file is there (unnamed, or under a
# temporary name): the run ends by the signal, SIGPIPE and SIGXFSZ included,
# and neither the temporary file nor a new file is left. A round in which the
# save ended before the signal could be sent counts as done, not as a pass
# of this check; the rounds that caught the save are counted.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init batch_signals "${1:-}"
cd "$E2E_DIR"

result=$(python3 - "$E2E_BINARY" <<'PY'
import os, signal, struct, subprocess, sys, time

binary = sys.argv[1]
# A song of about 60 MB, so that the save takes a while: one text event.
text = b"x" * 60_000_000
length = bytearray([len(text) & 0x7F])
value = len(text) >> 7
while value:
    length.insert(0, (value & 0x7F) | 0x80)
    value >>= 7
events = b"\x00\xff\x01" + bytes(length) + text + b"\x00\xff\x2f\x00"
with open("big.mid", "wb") as song:
    song.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(events)) + events)
with open("old.mid", "wb") as old:
    old.write(b"old")

here = os.getcwd()

def saving(pid):
    """The new content is being written: a file of this directory is open, other than the song read."""
    if any(name.startswith(".glowpad-") for name in os.listdir(".")):
        return True
    try:
        links = [os.readlink(f"/proc/{pid}/fd/{fd}") for fd in os.listdir(f"/proc/{pid}/fd")]
    except OSError:
        return False
    return any(link.startswith(here + "/") and not link.endswith("/big.mid") for link in links)

signals = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGPIPE, signal.SIGXFSZ]
caught = 0
ended_by = set()
for round_ in range(2 * len(signals)):
    signal_ = signals[round_ % len(signals)]
    target = "old.mid" if (round_ // len(signals)) % 2 else "new.mid"
    command = [binary, "-m", "HI", "--into", "big.mid", "-f", "-o", target]
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    sent = False
    while process.poll() is None and not sent:
        if saving(process.pid):
            process.send_signal(signal_)
            sent = True
    status = process.wait()
    left = sorted(name for name in os.listdir(".") if name.startswith("."))
    if left:
        print(f"FAIL round {round_}: left {left}")
    if not sent:
        os.remove(target) if target == "new.mid" and os.path.exists(target) else None
        if target == "old.mid":
            with open("old.mid", "wb") as old:
                old.write(b"old")
        continue
    if status == 0:  # the signal came after the rename: the save is whole
        print(f"note: round {round_}: the save ended before the signal")
        os.remove(target) if target == "new.mid" else open("old.mid", "wb").write(b"old")
        continue
    caught += 1
    ended_by.add(signal_)
    if status != -signal_:
        print(f"FAIL round {round_}: status {status}, not death by {signal_.name}")
    if target == "new.mid" and os.path.exists("new.mid"):
        print(f"FAIL round {round_}: new.mid was made")
    if target == "old.mid" and open("old.mid", "rb").read() != b"old":
        print(f"FAIL round {round_}: old.mid changed")
# The write of 60 MB leaves time enough for each signal to come during it
# in one of its two rounds; one that never ends the run is ignored.
for signal_ in signals:
    if signal_ not in ended_by:
        print(f"FAIL {signal_.name} during the save never ended the run")
print(f"caught {caught}")
PY
)
if grep -q '^FAIL' <<<"$result"; then fail "$(grep '^FAIL' <<<"$result")"; fi
pass "a signal during the save: $(grep '^caught' <<<"$result") of 10 rounds while the temporary file was there, none left"
rm -f big.mid
