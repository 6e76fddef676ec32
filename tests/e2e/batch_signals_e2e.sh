#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A terminating signal during a save without the screen, sent by another
# process as soon as the temporary file is there: the run ends by the signal,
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

caught = 0
for round_ in range(6):
    signal_ = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP][round_ % 3]
    target = "old.mid" if round_ % 2 else "new.mid"
    command = [binary, "-m", "HI", "--into", "big.mid", "-f", "-o", target]
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    sent = False
    while process.poll() is None and not sent:
        if any(name.startswith("." + target + ".") for name in os.listdir(".")):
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
    if status != -signal_:
        print(f"FAIL round {round_}: status {status}, not death by {signal_.name}")
    if target == "new.mid" and os.path.exists("new.mid"):
        print(f"FAIL round {round_}: new.mid was made")
    if target == "old.mid" and open("old.mid", "rb").read() != b"old":
        print(f"FAIL round {round_}: old.mid changed")
print(f"caught {caught}")
PY
)
if grep -q '^FAIL' <<<"$result"; then fail "$(grep '^FAIL' <<<"$result")"; fi
pass "a signal during the save: $(grep '^caught' <<<"$result") of 6 rounds while the temporary file was there, none left"
rm -f big.mid
