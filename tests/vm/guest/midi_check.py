# SPDX-License-Identifier: MIT
"""What the checks inside the VM share: display messages made independently of
the program, raw MIDI devices read back, aseqdump's output read, results."""
import os
import re
import select
import subprocess
import sys
import time

GLOWPAD = os.environ.get("GLOWPAD", "glowpad")
failures = []


def display_message(text, pad=False, device=0x10):
    """The MT-32 display message for `text`, made here from its definition."""
    if pad:
        text = text.ljust(20)
    data = [0x20, 0x00, 0x00] + [ord(c) for c in text]
    checksum = (128 - sum(data) % 128) % 128
    return bytes([0xF0, 0x41, device, 0x16, 0x12] + data + [checksum, 0xF7])


def hex_bytes(data):
    return " ".join(f"{b:02X}" for b in data)


def check(what, ok, detail=""):
    if ok:
        print(f"ok: {what}")
    else:
        print(f"FAIL: {what}" + (f": {detail}" if detail else ""))
        failures.append(what)
    return ok


def check_eq(what, expected, actual):
    return check(what, expected == actual, f"expected {expected!r}, got {actual!r}")


def finish():
    sys.stdout.flush()
    sys.exit(1 if failures else 0)


class RawMidiReader:
    """Reads what a virtual raw MIDI device receives on its sequencer port.

    The device passes on events only once its input has been triggered, which
    a first (non-blocking) read does."""

    def __init__(self, path):
        self.path = path
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.data = b""
        self.read_available()

    def read_available(self):
        while True:
            try:
                chunk = os.read(self.fd, 4096)
            except BlockingIOError:
                return
            if not chunk:
                return
            self.data += chunk

    def read_until_quiet(self, quiet=0.1):
        while True:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                return self.data
            self.read_available()

    def close(self):
        os.close(self.fd)


def wait_for(predicate, limit=10.0, step=0.05):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


SYSEX_LINE = re.compile(r"^\s*(\d+):(\d+)\s+System exclusive\s+((?:[0-9A-F]{2} ?)+)\s*$")


class SeqDump:
    """aseqdump subscribed to a port (or making its own, "aseqdump"); the
    System Exclusive messages it printed, as bytes."""

    def __init__(self, log_path, port=None):
        self.log_path = log_path
        command = ["stdbuf", "-oL", "aseqdump"] + (["-p", port] if port else [])
        self.log = open(log_path, "w")
        self.process = subprocess.Popen(command, stdout=self.log, stderr=subprocess.STDOUT)
        if not wait_for(lambda: "Waiting for data" in self.text()):
            raise RuntimeError(f"aseqdump did not start: {self.text()!r}")

    def text(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    @staticmethod
    def parse(text):
        found = []
        for line in text.splitlines():
            m = SYSEX_LINE.match(line)
            if m:
                found.append(bytes(int(h, 16) for h in m.group(3).split()))
        return found

    def messages(self):
        return self.parse(self.text())

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)
        self.log.close()


def run_glowpad(args, timeout=20, **kwargs):
    return subprocess.run([GLOWPAD] + args, capture_output=True, timeout=timeout, **kwargs)

