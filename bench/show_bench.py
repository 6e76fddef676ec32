#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How fast `glowpad --show` reads files, side by side with `xxd` on the same
files (both writing to /dev/null), and its peak memory (by GNU time).

The files, made once in the work directory:
  song.mid      a 60 MB format 1 song of 16 tracks without SysEx: notes,
                controllers and pitch bends, with and without running status
  same.syx      200 MB of one display message (HELLO) again and again
  titles.syx    200 MB of display messages of different titles, padded or
                not, for devices 10h to 1Fh
  alternate.syx 200 MB of two empty display messages in turn: the most text
                a byte of input gives

usage: show_bench.py GLOWPAD [--runs N] [--work DIR] [--only NAME...]
"""
import argparse
import os
import random
import statistics
import struct
import subprocess
import sys
import time


def variable_length(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(groups))


def display_message(text, device=0x10):
    data = [0x20, 0x00, 0x00] + list(text.encode("ascii"))
    return bytes([0xF0, 0x41, device, 0x16, 0x12] + data + [(128 - sum(data) % 128) % 128, 0xF7])


def track_events(rng, channel, size):
    """A sequencer's track: runs of notes (off as velocity 0), controllers and
    pitch bends, each status byte given where the kind of event changes."""
    events = bytearray([0x00, 0xC0 | channel, rng.randrange(128)])
    status = 0
    kind = 0x90
    while len(events) < size:
        if rng.random() < 0.1:
            kind = rng.choice([0x90, 0x90, 0xB0, 0xE0])
        if kind == 0x90:
            data = bytes([rng.randrange(36, 96), rng.choice([0, 64, 80, 100])])
        elif kind == 0xB0:
            data = bytes([rng.choice([1, 7, 10, 11, 64]), rng.randrange(128)])
        else:
            data = bytes([rng.randrange(128), rng.randrange(128)])
        events += variable_length(rng.choice([0, 0, 0, 30, 60, 120, 240, 480, 960]))
        if kind | channel != status:
            status = kind | channel
            events.append(status)
        events += data
    return bytes(events) + bytes([0x00, 0xFF, 0x2F, 0x00])


def make_song(path, size):
    rng = random.Random(19)
    tempo = bytes([0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00])
    chunks = [b"MTrk" + struct.pack(">I", len(tempo)) + tempo]
    for channel in range(15):
        events = track_events(rng, channel, size // 15)
        chunks.append(b"MTrk" + struct.pack(">I", len(events)) + events)
    with open(path, "wb") as out:
        out.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), 480) + b"".join(chunks))


def make_repeated(path, size, messages):
    block = b"".join(messages)
    with open(path, "wb") as out:
        for _ in range(size // len(block)):
            out.write(block)


def make_titles(path, size):
    with open(path, "wb") as out:
        written = number = 0
        while written < size:
            text = "TITLE %06d" % number
            if number % 3 == 0:
                text = text.ljust(20)
            message = display_message(text, 0x10 + number % 16)
            out.write(message)
            written += len(message)
            number += 1


FILES = {
    "song.mid": lambda path: make_song(path, 60_000_000),
    "same.syx": lambda path: make_repeated(path, 200_000_000, [display_message("HELLO")]),
    "titles.syx": lambda path: make_titles(path, 200_000_000),
    "alternate.syx": lambda path: make_repeated(
        path, 200_000_000, [display_message(""), display_message("", 0x11)]),
}


def run(command):
    """Seconds of one run."""
    start = time.perf_counter()
    status = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    seconds = time.perf_counter() - start
    if status not in (0, 1):
        sys.exit(f"show_bench: {' '.join(command)} ended with {status}")
    return seconds


def peak_memory(command):
    """Peak resident memory (MB) of one run, as GNU time measures it."""
    if not os.path.exists("/usr/bin/time"):
        return float("nan")
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    return int(result.stderr.split()[-1]) / 1024


def main():
    if sys.argv[1:2] == ["--make"]:
        FILES[sys.argv[2]](sys.argv[3])
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("glowpad")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", default="build-show-bench")
    parser.add_argument("--only", nargs="*", default=list(FILES))
    options = parser.parse_args()
    os.makedirs(options.work, exist_ok=True)
    print(f"medians of {options.runs} runs, output to /dev/null")
    print(f"{'file':14} {'size':>8} {'xxd':>9} {'--show':>9} {'xxd / --show':>13} {'--show memory':>14}")
    for name in options.only:
        path = os.path.join(options.work, name)
        if not os.path.exists(path):
            # Made by another process: this one stays small, and so do the
            # runs it starts (their peak memory counts from the start).
            subprocess.run([sys.executable, __file__, "--make", name, path], check=True)
        xxd, show = [], []
        for _ in range(options.runs):  # in turn, so that load on the machine falls on both
            xxd.append(run(["xxd", path]))
            show.append(run([options.glowpad, "--show", path]))
        memory = peak_memory([options.glowpad, "--show", path])
        size = os.path.getsize(path) / 1e6
        ratio = statistics.median(xxd) / statistics.median(show)
        print(f"{name:14} {size:6.0f} MB {statistics.median(xxd):7.3f} s {statistics.median(show):7.3f} s "
              f"{ratio:12.1f}x {memory:11.1f} MB")


if __name__ == "__main__":
    main()
