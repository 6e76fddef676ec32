# SPDX-License-Identifier: MIT
"""The program on the Linux console (/dev/tty1, TERM=linux) with no PCM device:
keys typed on the VM's keyboard, the screen read back from /dev/vcsa1 and
dumped from the VGA card by the host (checked there: screen_check.py), the
tones on the PC speaker seen as the KIOCSOUND calls the program makes
(strace) and as the kernel hands them to the speaker driver (its input
device's EV_SND events), and the console as it was after the quit."""
import os
import re
import select
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from midi_check import GLOWPAD, check, check_eq, finish, wait_for  # noqa: E402

RUN_DIR = os.environ["RUN_DIR"]
WORK = os.path.join(RUN_DIR, "console")
PIT_HZ = 1193182  # the PC's timer clock; a tone of f Hz is the divisor PIT_HZ / f
EV_SYN, SYN_REPORT, EV_SND, SND_TONE = 0x00, 0x00, 0x12, 0x02


def request(line):
    """A request to the harness on the host, on the serial console."""
    fd = os.open("/dev/console", os.O_WRONLY | os.O_NOCTTY)
    os.write(fd, f"@@vm {line}\n".encode())
    os.close(fd)


def screendump(name):
    request(f"screendump {name}")
    path = os.path.join(RUN_DIR, name + ".ppm")
    if not wait_for(lambda: os.path.exists(path), limit=10):
        raise RuntimeError(f"no screendump {name}")
    save_screen(name)


def type_keys(name, *keys):
    request(f"keys {name} {' '.join(keys)}")
    if not wait_for(lambda: os.path.exists(os.path.join(RUN_DIR, name + ".done")), limit=10):
        raise RuntimeError(f"keys {name} were not typed")


def screen():
    with open("/dev/vcsa1", "rb") as f:
        data = f.read()
    rows, cols, x, y = data[:4]
    cells = data[4:]
    return rows, cols, (y + 1, x + 1), cells


def row_text(n):
    rows, cols, _, cells = screen()
    return bytes(cells[(n - 1) * cols * 2:n * cols * 2:2]).decode("latin-1")


def cursor():
    return screen()[2]


def save_screen(name):
    with open("/dev/vcsa1", "rb") as f, open(os.path.join(RUN_DIR, name + ".vcsa"), "wb") as out:
        out.write(f.read())


def speaker_device():
    for name in sorted(os.listdir("/sys/class/input")):
        if name.startswith("event"):
            with open(f"/sys/class/input/{name}/device/name") as f:
                if f.read().strip() == "PC Speaker":
                    return "/dev/input/" + name
    return None


def record_speaker(path, events, stop):
    """Every EV_SND tone event of the PC speaker's input device: Hz values.

    The kernel hands events on in batches, at a sync event or when its
    buffer fills: once stopped, a sync written to the device passes on the
    rest. (The batches' times are when they were passed on: no lengths.)"""
    fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)
    size = struct.calcsize("llHHi")

    def read_events(wait):
        ready, _, _ = select.select([fd], [], [], wait)
        if not ready:
            return False
        data = os.read(fd, size * 64)
        for i in range(0, len(data) - size + 1, size):
            _, _, kind, code, value = struct.unpack_from("llHHi", data, i)
            if kind == EV_SND and code == SND_TONE:
                events.append(value)
        return True

    while not stop.is_set():
        read_events(0.1)
    os.write(fd, struct.pack("llHHi", 0, 0, EV_SYN, SYN_REPORT, 0))
    while read_events(0.3):
        pass
    os.close(fd)


os.makedirs(WORK, exist_ok=True)
device = speaker_device()
check("the PC speaker driver has its input device", device is not None)
events, stop = [], threading.Event()
recorder = threading.Thread(target=record_speaker, args=(device, events, stop))
recorder.start()

status_file = os.path.join(WORK, "status")
strace_log = os.path.join(WORK, "strace.log")
script = f"""
exec </dev/tty1 >/dev/tty1 2>&1
cd {WORK}
stty -g >stty.before
ALSA_CARD=VirMIDI TERM=linux strace -f -qq -ttt --seccomp-bpf -e trace=ioctl -e signal=none -o {strace_log} {GLOWPAD}
echo $? >status.tmp
stty -g >stty.after
mv status.tmp status
"""
# setsid: the shell leads a session of its own, and tty1, opened first, becomes
# its controlling terminal, as a login shell's is.
subprocess.Popen(["setsid", "bash", "-c", script], stdin=subprocess.DEVNULL)

try:
    check("the program starts on tty1 with the cursor in the message field",
          wait_for(lambda: cursor() == (12, 28), limit=15), f"cursor at {cursor()}")
    time.sleep(0.3)
    check_eq("row 2 shows the name", "Glowpad", row_text(2).strip())
    check_eq("row 12 shows the prompt", "your message - ->", row_text(12)[:27].strip())
    screendump("console-message")

    type_keys("console-typed", "h", "i", "ret")
    check("typed on the keyboard, the message is accepted and the name field entered",
          wait_for(lambda: cursor() == (20, 28), limit=10), f"cursor at {cursor()}")
    check_eq("the field kept what was typed", "hi", row_text(12)[27:47].strip())
    time.sleep(0.3)
    screendump("console-name")

    type_keys("console-esc", "esc")
    check("Esc asks whether to quit", wait_for(lambda: row_text(25).startswith("Do you want to quit?")),
          row_text(25))
    type_keys("console-quit", "y")
    check("Y ends the run", wait_for(lambda: os.path.exists(status_file), limit=10))
finally:
    time.sleep(0.2)
    stop.set()
    recorder.join()

with open(status_file) as f:
    check_eq("exit status", "0", f.read().strip())
with open(os.path.join(WORK, "stty.before")) as f, open(os.path.join(WORK, "stty.after")) as g:
    check_eq("the console's modes are as before", f.read(), g.read())
# The last screen stays, scrolled up one row for the line below it.
quit_rows = [row_text(n) for n in range(1, 26)]
with open(os.path.join(RUN_DIR, "console-name.vcsa"), "rb") as f:
    saved = f.read()
name_rows = [saved[4 + (n - 1) * 160:4 + n * 160:2].decode("latin-1") for n in range(1, 26)]
check_eq("the last screen stays, one row up: rows 2..24 of the name field's screen are rows 1..23",
         name_rows[1:24], quit_rows[0:23])
check_eq("row 24 holds the quit question", "Do you want to quit?", quit_rows[23].strip())
# What is written next (the shell's prompt) starts in column 1, in the
# console's own colours (light grey on black).
place = cursor()
with open("/dev/tty1", "w") as tty:
    tty.write("X")
rows, cols, _, cells = screen()
at = ((place[0] - 1) * cols + place[1] - 1) * 2
check_eq("the next text starts at column 1", 1, place[1])
check_eq("the next text is an X in light grey on black", (ord("X"), 0x07), (cells[at], cells[at + 1]))
screendump("console-after")

# The KIOCSOUND calls: the speaker probed (off), then the divisor of each
# tone in turn, and off after each burst. Whether two tones join or have a
# gap between them depends on the VM's timing (strace slows each call), so
# the order of the pitches is checked and the lengths are shown.
with open(strace_log) as f:
    calls = [(float(t), int(d, 0)) for t, d in
             re.findall(r"^\d+\s+(\d+\.\d+) ioctl\(\d+, KIOCSOUND, (0x[0-9a-f]+|\d+)\b", f.read(), re.M)]
divisors = [d for _, d in calls]
print("KIOCSOUND divisors:", divisors)
divisor = {f: round(PIT_HZ / f) for f in (1000, 800, 300)}
check_eq("the first KIOCSOUND turns the speaker off (the probe)", 0, divisors[0] if divisors else None)
check_eq("the divisors: the entry tones (1000, 800 Hz) twice, then the quit question's (1000, 300 Hz)",
         [divisor[f] for f in (1000, 800, 1000, 800, 1000, 300)], [d for d in divisors if d])
check_eq("the speaker is left off", 0, divisors[-1] if divisors else None)
print("as set (strace's clock):", ", ".join(
    f"{round(PIT_HZ / d)} Hz {1000 * (calls[i + 1][0] - t):.1f} ms" if d else f"off {1000 * (calls[i + 1][0] - t):.0f} ms"
    for i, (t, d) in enumerate(calls[:-1])))

# The same tones as the speaker driver got them: the kernel hands on PIT_HZ / divisor.
print("PC speaker driver events (Hz):", events)
check_eq("the speaker driver got 1000, 800, 1000, 800, 1000 and 300 Hz",
         [1000, 800, 1000, 800, 1000, 300], [v for v in events if v])
finish()
