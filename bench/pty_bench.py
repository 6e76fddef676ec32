#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Start-up, key echo, idle and memory benchmark of glowpad in a pseudo-terminal.

usage: python3 bench/pty_bench.py BUILD/glowpad [--static BUILD_STATIC/glowpad]
           [--variant "NAME=PATH [ARG...]"]... [--runs N] [--idle-seconds S] [--json FILE]
(bench/run.sh builds the variants and runs this.)

Each program runs in a fresh 80x25 pseudo-terminal (LANG=C.UTF-8,
TERM=xterm-256color), started with posix_spawn in a new session whose
controlling terminal is the pty's slave. The harness reads the master side and
timestamps every read with the monotonic clock. Programs compared, interleaved
within each run so that drift hits all alike:

  glowpad            the binary given
  glowpad-static     another build given with --static (any build: --variant NAME=PATH)
  glowpad-NAME       any further build given with --variant NAME=PATH, or the
                     same with arguments: --variant "NAME=PATH --port jack:x"
  glowpad-alsa-null  the binary given with ALSA_CONFIG_PATH at a config whose
                     default device is a file plugin writing to /dev/null (a
                     working sound device; without it, on a machine with no sound
                     card, opening ALSA fails and tones fall back to the bell)
  floor              bench/floor.cpp, g++ -O2, libstdc++ linked dynamically
  floor-static       the same with -static-libstdc++ -static-libgcc
  dialog             dialog --inputbox "Enter or edit" 8 40, ESCDELAY=25

Figures, each over every run (key figures over every measured key of every run):

  first byte    spawn call to the first read that returned output.
  first frame   spawn call to the last byte of the first complete frame. The
                frame counts as complete once its marker has been read and then
                nothing more for --quiet-ms; the time is that of the last read
                before the quiet spell that drew something, so neither the quiet
                wait nor a bell rung on its own afterwards is counted. Markers:
                glowpad, the message field: all 20 cells of row 12, columns
                28..47, written in SGR 30 and 47 (the output is followed through
                cursor moves and colour changes, so the order of the cells does
                not matter); dialog, its Cancel button ("ancel": its C is drawn
                in another colour), after which it only clears its input line;
                floor, the end of its one line. The bytes are all those read
                until the quiet spell.
  echo          for each key: the write of its bytes to the last byte of the
                output it caused (output until --echo-quiet-ms of silence), and
                the byte count. Keys, the same for every program:
                  type ×10   "abcdefghij" into the empty field (positions 1..10)
                  Home       not counted
                  Right ×8   positions 1 -> 9
                  Backspace ×8  positions 9 -> 1
                  type ×10   "klmnopqrst" at positions 1..10
                so the cursor never reaches either end of the 20-character field
                (glowpad leaves and re-enters a field at its edges, with a bell).
                glowpad types in overwrite mode; dialog only inserts, so its
                second ten characters push "ij" along. Cursor keys are sent as a
                terminal would: CSI (ESC [ C) normally, SS3 (ESC O C) once the
                program switched the keypad to application mode (dialog does).
  idle          after the keys: CPU time (utime+stime of /proc/PID/stat, all
                threads, in clock ticks), on-CPU time (/proc/PID/task/*/schedstat,
                nanoseconds) and context switches (voluntary + nonvoluntary over
                /proc/PID/task/*/status) across --idle-seconds with no input.
  peak RSS      VmHWM of /proc/PID/status just before quitting.

Every figure is printed with its median, minimum and maximum, and the medians
as ratios to dialog's and to the floor's. A benchmark, not a test: missed
targets are reported, never turned into a failing exit status (exit status 2
means the harness itself could not measure, e.g. a program did not start).
"""

import argparse
import fcntl
import json
import os
import re
import select
import shlex
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80
BENCH_DIR = os.path.dirname(os.path.abspath(__file__))

# Terminal output, tokenised: a control sequence (CSI, with its parameters and
# final byte; or another ESC sequence) or one byte.
TOKEN = re.compile(rb"\x1b\[([0-9;?]*)([ -/]*)([@-~])|\x1b[ -/]*[0-~]|[\x00-\xff]", re.S)


def field_drawn(out, row=12, first=28, last=47):
    """True once every cell of the message field (row 12, columns 28..47) has
    been written in black on grey (SGR 30 and 47), in whatever order."""
    y, x, fg, bg = 1, 1, 39, 49
    written = set()
    for match in TOKEN.finditer(out):
        params, intermediates, final = match.group(1), match.group(2), match.group(3)
        token = match.group(0)
        if final is not None:
            numbers = [int(p) if p else 0 for p in params.replace(b"?", b"").split(b";")]
            n = max(numbers[0], 1)
            if intermediates or params.startswith(b"?"):
                continue  # modes and cursor shapes
            if final == b"H":
                y, x = n, max(numbers[1], 1) if len(numbers) > 1 else 1
            elif final == b"A":
                y -= n
            elif final == b"B":
                y += n
            elif final == b"C":
                x += n
            elif final == b"D":
                x -= n
            elif final == b"J" and numbers[0] == 2:
                written.clear()
            elif final == b"m":
                for p in numbers:
                    if p == 0:
                        fg, bg = 39, 49
                    elif 30 <= p <= 39 or 90 <= p <= 97:
                        fg = p
                    elif 40 <= p <= 49:
                        bg = p
        elif token == b"\b":
            x = max(x - 1, 1)
        elif token == b"\r":
            x = 1
        elif token == b"\n":
            y += 1
        elif token[0] >= 0x20 and token[0] != 0x7f and not 0x80 <= token[0] < 0xc0:
            if y == row and first <= x <= last and (fg, bg) == (30, 47):
                written.add(x)
            x += 1
    return len(written) == last - first + 1
# ncurses' "keypad transmit" (smkx for xterm): cursor keys then send SS3.
APPLICATION_KEYPAD = b"\x1b[?1h"

TYPED_FIRST = "abcdefghij"
TYPED_SECOND = "klmnopqrst"
RIGHT_PRESSES = 8
BACKSPACE_PRESSES = 8

ALSA_FILE_CONFIG = (
    'pcm.!default { type file slave.pcm { type null } file "/dev/null" format "raw" }\n'
)


class BenchError(Exception):
    pass


def now_ns():
    return time.monotonic_ns()


class PtyProgram:
    """One program running on a fresh pseudo-terminal of ROWS x COLUMNS."""

    def __init__(self, argv, env):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        slave_name = os.ttyname(self.slave)
        actions = [
            # After setsid, opening the slave without O_NOCTTY makes it the
            # controlling terminal, so the program can open /dev/tty.
            (os.POSIX_SPAWN_OPEN, 0, slave_name, os.O_RDWR, 0),
            (os.POSIX_SPAWN_DUP2, 0, 1),
            (os.POSIX_SPAWN_DUP2, 0, 2),
        ]
        self.started = now_ns()
        self.pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
        self.output = bytearray()
        self.first_output = None  # time of the first read that returned bytes
        self.exit_status = None

    def read_for(self, seconds):
        """Reads whatever arrives within `seconds`; returns the byte count."""
        deadline = time.monotonic() + seconds
        count = 0
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return count
            chunk = self._read(left)
            if chunk:
                count += len(chunk[1])

    def drain(self):
        """Bytes already waiting, without waiting for more."""
        count = 0
        while True:
            chunk = self._read(0)
            if not chunk:
                return count
            count += len(chunk[1])

    def read_until(self, complete, quiet_ns, timeout_s):
        """Reads until complete(bytes since the call) holds and then nothing
        arrives for quiet_ns. Returns (bytes, time of the last read that drew
        something): a read of nothing but bells (BEL, which glowpad rings for
        a tone when there is no sound device, with the frame after the tone)
        is sound, not drawing, and does not move the time."""
        got = bytearray()
        last = None
        drawn = None
        done = False
        deadline = time.monotonic() + timeout_s
        while True:
            if done:
                wait = (last + quiet_ns - now_ns()) / 1e9
                if wait <= 0:
                    return bytes(got), drawn if drawn is not None else last
            else:
                wait = deadline - time.monotonic()
                if wait <= 0:
                    raise BenchError(f"timed out; got {bytes(got[-200:])!r}")
            chunk = self._read(wait)
            if chunk:
                last = chunk[0]
                got += chunk[1]
                # Only output that draws can complete it; the check parses all
                # the output so far (milliseconds for a whole frame), so a bell
                # read on its own does not hold up the reading of what follows.
                if chunk[1].strip(b"\x07"):
                    drawn = chunk[0]
                    done = complete(bytes(got))

    def _read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not ready:
            return None
        try:
            data = os.read(self.master, 65536)
        except OSError:
            data = b""
        stamp = now_ns()
        if not data:
            time.sleep(min(max(timeout, 0), 0.01))  # the slave side is gone
            return None
        self.output += data
        if self.first_output is None:
            self.first_output = stamp
        return stamp, data

    def write(self, data):
        stamp = now_ns()
        os.write(self.master, data)
        return stamp

    def wait_exit(self, timeout_s):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.exit_status = os.waitstatus_to_exitcode(status)
                return self.exit_status
            self._read(0.01)
        return None

    def close(self):
        if self.exit_status is None:
            try:
                os.kill(self.pid, 9)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(self.master)
        os.close(self.slave)


# --- /proc readings -------------------------------------------------------------

def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime: fields 14 and 15


def task_sum(pid, reader):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            total += reader(f"/proc/{pid}/task/{task}")
        except FileNotFoundError:
            pass  # a thread that just ended
    return total


def context_switches_of(task_dir):
    count = 0
    with open(f"{task_dir}/status") as status:
        for line in status:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                count += int(line.split()[1])
    return count


def context_switches(pid):
    return task_sum(pid, context_switches_of)


def main_thread_switches(pid):
    return context_switches_of(f"/proc/{pid}/task/{pid}")


def on_cpu_ns(pid):
    def read(task_dir):
        with open(f"{task_dir}/schedstat") as schedstat:
            return int(schedstat.read().split()[0])
    return task_sum(pid, read)


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise BenchError(f"no {field} in /proc/{pid}/status")


def thread_count(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


# --- the programs ---------------------------------------------------------------

class Subject:
    def __init__(self, name, argv, marker, quit_steps, extra_env=None, expected_exit=0):
        self.name = name
        self.argv = argv
        self.marker = marker          # bytes of the start-up output -> frame complete
        self.quit_steps = quit_steps  # [(bytes to send, marker of what it shows or None)]
        self.extra_env = extra_env or {}
        self.expected_exit = expected_exit


def glowpad_subject(name, argv, extra_env=None):
    return Subject(name, argv, field_drawn,
                   [(b"\x1b", b"quit?"), (b"y", None)], extra_env)


def floor_subject(name, binary):
    return Subject(name, [binary], lambda out: b"quits\r\n" in out, [(b"\x1by", None)])


def dialog_subject(binary):
    return Subject("dialog", [binary, "--inputbox", "Enter or edit", "8", "40"],
                   lambda out: b"ancel" in out, [(b"\x1b", None)],
                   {"ESCDELAY": "25"}, expected_exit=255)


def base_environment(home):
    env = {"LANG": "C.UTF-8", "TERM": "xterm-256color", "HOME": home,
           "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    # A private JACK server for a variant that sends to a JACK port.
    if "JACK_DEFAULT_SERVER" in os.environ:
        env["JACK_DEFAULT_SERVER"] = os.environ["JACK_DEFAULT_SERVER"]
    return env


def key_plan(application_keypad):
    csi = b"\x1bO" if application_keypad else b"\x1b["
    plan = [("type", c.encode()) for c in TYPED_FIRST]
    plan.append(("home", csi + b"H"))
    plan += [("right", csi + b"C")] * RIGHT_PRESSES
    plan += [("backspace", b"\x7f")] * BACKSPACE_PRESSES
    plan += [("type", c.encode()) for c in TYPED_SECOND]
    return plan


def measure_once(subject, env, options):
    """One run of one program; a dict of its figures."""
    program = PtyProgram(subject.argv, {**env, **subject.extra_env})
    result = {"keys": {}, "stray_bytes": 0, "problems": []}
    try:
        start_out, last = program.read_until(subject.marker, options.quiet_ms * 1_000_000,
                                             options.timeout)
        result["first_frame_ms"] = (last - program.started) / 1e6
        result["first_byte_ms"] = (program.first_output - program.started) / 1e6
        result["first_frame_bytes"] = len(start_out)

        plan = key_plan(APPLICATION_KEYPAD in start_out)
        for kind, data in plan:
            result["stray_bytes"] += program.drain()
            written = program.write(data)
            echo, last = program.read_until(lambda out: len(out) > 0,
                                            options.echo_quiet_ms * 1_000_000, options.timeout)
            if kind == "type" and data not in echo:
                result["problems"].append(f"typed {data!r} but the echo was {echo!r}")
            result["keys"].setdefault(kind, []).append(
                {"ms": (last - written) / 1e6, "bytes": len(echo)})

        result["stray_bytes"] += program.read_for(0.1)  # let anything late arrive first
        ticks, switches, main_switches, cpu_ns = (
            cpu_ticks(program.pid), context_switches(program.pid),
            main_thread_switches(program.pid), on_cpu_ns(program.pid))
        idle_bytes = program.read_for(options.idle_seconds)
        result["idle_cpu_ms"] = (cpu_ticks(program.pid) - ticks) * 1000 / os.sysconf("SC_CLK_TCK")
        result["idle_switches"] = context_switches(program.pid) - switches
        result["idle_main_switches"] = main_thread_switches(program.pid) - main_switches
        result["idle_on_cpu_us"] = (on_cpu_ns(program.pid) - cpu_ns) / 1000
        result["idle_bytes"] = idle_bytes
        result["threads"] = thread_count(program.pid)
        result["peak_rss_kb"] = status_kb(program.pid, "VmHWM")

        for data, shows in subject.quit_steps:
            program.write(data)
            if shows is not None:
                program.read_until(lambda out, shows=shows: shows in out,
                                   options.echo_quiet_ms * 1_000_000, options.timeout)
        status = program.wait_exit(options.timeout)
        if status != subject.expected_exit:
            result["problems"].append(f"exit status {status}, expected {subject.expected_exit}")
    finally:
        program.close()
    return result


# --- building the floor -----------------------------------------------------------

def build_floor(work):
    source = os.path.join(BENCH_DIR, "floor.cpp")
    built = {}
    for name, flags in (("floor", []), ("floor-static", ["-static-libstdc++", "-static-libgcc"])):
        binary = os.path.join(work, name)
        subprocess.run(["g++", "-std=c++20", "-O2", "-Wall", "-Wextra", "-Werror", source,
                        "-o", binary, *flags], check=True)
        built[name] = binary
    return built


# --- the report -------------------------------------------------------------------

def figure_values(results, figure):
    """Every sample of `figure` over the runs of one program."""
    if figure.startswith("key:"):
        kind, field = figure[4:].split(".")
        return [key[field] for run in results for key in run["keys"].get(kind, [])]
    return [run[figure] for run in results if figure in run]


FIGURES = [
    ("first_frame_ms", "first complete frame (ms)", "{:.3f}"),
    ("first_byte_ms", "first output byte (ms)", "{:.3f}"),
    ("first_frame_bytes", "first frame (bytes)", "{:.0f}"),
    ("key:type.ms", "typed character: echo (ms)", "{:.3f}"),
    ("key:type.bytes", "typed character (bytes)", "{:.0f}"),
    ("key:right.ms", "Right arrow: echo (ms)", "{:.3f}"),
    ("key:right.bytes", "Right arrow (bytes)", "{:.0f}"),
    ("key:backspace.ms", "Backspace: echo (ms)", "{:.3f}"),
    ("key:backspace.bytes", "Backspace (bytes)", "{:.0f}"),
    ("idle_cpu_ms", "idle CPU, utime+stime (ms)", "{:.0f}"),
    ("idle_on_cpu_us", "idle on-CPU, schedstat (us)", "{:.1f}"),
    ("idle_switches", "idle context switches", "{:.0f}"),
    ("idle_main_switches", "idle context switches, main thread", "{:.0f}"),
    ("idle_bytes", "idle output (bytes)", "{:.0f}"),
    ("peak_rss_kb", "peak RSS, VmHWM (kB)", "{:.0f}"),
    ("threads", "threads at the end", "{:.0f}"),
]


def ratio(value, reference):
    if reference is None or value is None:
        return "-"
    if reference == 0:
        return "=" if value == 0 else "inf"
    return f"{value / reference:.2f}"


def median_of(all_results, name, figure):
    values = figure_values(all_results.get(name, []), figure)
    return statistics.median(values) if values else None


def print_table(all_results, names, runs, out):
    width = max(len(n) for n in names) + 2
    print(f"glowpad pty benchmark: {runs} runs, {COLUMNS}x{ROWS}, LANG=C.UTF-8, "
          f"TERM=xterm-256color", file=out)
    print("median, min and max over every run (key figures: over every key of every run);"
          " x dialog and x floor: the median over dialog's and the floor's", file=out)
    for figure, title, fmt in FIGURES:
        print(f"\n{title}", file=out)
        print(f"  {'':<{width}}{'median':>10}{'min':>10}{'max':>10}{'x dialog':>10}{'x floor':>10}",
              file=out)
        dialog = median_of(all_results, "dialog", figure)
        floor = median_of(all_results, "floor", figure)
        for name in names:
            values = figure_values(all_results.get(name, []), figure)
            if not values:
                continue
            med = statistics.median(values)
            cells = [fmt.format(v) for v in (med, min(values), max(values))]
            print(f"  {name:<{width}}{cells[0]:>10}{cells[1]:>10}{cells[2]:>10}"
                  f"{ratio(med, dialog):>10}{ratio(med, floor):>10}", file=out)


def over(value, limit, unit):
    """How far a missed target is missed, or "" when it is met."""
    if value <= limit:
        return ""
    if limit == 0:
        return f"; over by {value:g} {unit}"
    return f"; over by {value - limit:.4g} {unit} ({value / limit:.2f} x the limit)"


def target_lines(all_results, name):
    """The targets for one glowpad variant: (met, text) pairs."""
    def med(who, figure):
        return median_of(all_results, who, figure)

    def top(figure):
        values = figure_values(all_results.get(name, []), figure)
        return max(values) if values else None

    lines = []
    first = med(name, "first_frame_ms")
    dialog_first, floor_first = med("dialog", "first_frame_ms"), med("floor", "first_frame_ms")
    if first is not None and dialog_first is not None:
        limit = dialog_first / 2
        lines.append((first <= limit, f"first frame {first:.3f} ms <= dialog/2 = {limit:.3f} ms"
                      + over(first, limit, "ms")))
    if first is not None and floor_first is not None:
        limit = floor_first * 1.3
        lines.append((first <= limit, f"first frame {first:.3f} ms <= 1.3 x floor = {limit:.3f} ms"
                      + over(first, limit, "ms")))
    for kind, limit in (("type", 4), ("right", 3)):
        most = top(f"key:{kind}.bytes")
        if most is not None:
            lines.append((most <= limit, f"{kind}: at most {most:.0f} bytes per key <= {limit}"
                          + over(most, limit, "bytes")))
    for kind in ("type", "right", "backspace"):
        mine, floor = med(name, f"key:{kind}.ms"), med("floor", f"key:{kind}.ms")
        if mine is not None and floor is not None:
            lines.append((mine - floor <= 0.1,
                          f"{kind} echo {mine:.3f} ms within 0.1 ms of the floor's {floor:.3f} ms"
                          f" (difference {mine - floor:+.3f} ms)"))
    for figure, what in (("idle_cpu_ms", "idle CPU ms"), ("idle_switches", "idle context switches"),
                         ("idle_main_switches", "idle context switches, main thread")):
        most = top(figure)
        if most is not None:
            lines.append((most == 0, f"{what}: at most {most:.0f} in any run, target 0"))
    rss = top("peak_rss_kb")
    if rss is not None:
        lines.append((rss <= 2048, f"peak RSS at most {rss:.0f} kB <= 2048 kB"
                      + over(rss, 2048, "kB")))
    return lines


def print_targets(all_results, names, out):
    for name in names:
        if not name.startswith("glowpad"):
            continue
        print(f"\ntargets for {name}:", file=out)
        for met, text in target_lines(all_results, name):
            print(f"  {'met   ' if met else 'MISSED'}  {text}", file=out)


def print_problems(all_results, out):
    for name, runs in all_results.items():
        for index, run in enumerate(runs):
            for problem in run["problems"]:
                print(f"note: {name} run {index + 1}: {problem}", file=out)
            if run.get("stray_bytes"):
                print(f"note: {name} run {index + 1}: {run['stray_bytes']} bytes arrived after a"
                      " key's echo had gone quiet", file=out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("glowpad", help="the glowpad binary to measure")
    parser.add_argument("--static", help="another glowpad build, shown as glowpad-static")
    parser.add_argument("--variant", action="append", default=[], metavar="NAME=PATH [ARG...]",
                        help="one more glowpad build (or arguments) to measure, shown as"
                             " glowpad-NAME")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--idle-seconds", type=float, default=3.0)
    parser.add_argument("--quiet-ms", type=float, default=50.0,
                        help="silence that ends the first frame")
    parser.add_argument("--echo-quiet-ms", type=float, default=20.0,
                        help="silence that ends a key's echo")
    parser.add_argument("--timeout", type=float, default=5.0)
    parser.add_argument("--no-dialog", action="store_true")
    parser.add_argument("--json", help="write every sample to this file")
    options = parser.parse_args()

    work = tempfile.mkdtemp(prefix="glowpad-bench-")
    try:
        floors = build_floor(work)
        alsa_config = os.path.join(work, "alsa-file-null.conf")
        with open(alsa_config, "w") as config:
            config.write(ALSA_FILE_CONFIG)
        subjects = [glowpad_subject("glowpad", [os.path.abspath(options.glowpad)])]
        if options.static:
            subjects.append(glowpad_subject("glowpad-static", [os.path.abspath(options.static)]))
        for variant in options.variant:
            name, _, command = variant.partition("=")
            path, *arguments = shlex.split(command)
            subjects.append(glowpad_subject(f"glowpad-{name}", [os.path.abspath(path), *arguments]))
        subjects.append(glowpad_subject("glowpad-alsa-null", [os.path.abspath(options.glowpad)],
                                        {"ALSA_CONFIG_PATH": alsa_config}))
        subjects += [floor_subject(name, path) for name, path in floors.items()]
        dialog = shutil.which("dialog")
        if dialog and not options.no_dialog:
            subjects.append(dialog_subject(dialog))
        elif not options.no_dialog:
            print("note: dialog not found (apt-get install -y dialog); no dialog ratios")

        # glowpad saves nothing here, but runs in a scratch directory all the same.
        home = os.path.join(work, "home")
        os.mkdir(home)
        os.chdir(home)
        env = base_environment(home)
        all_results = {s.name: [] for s in subjects}
        for run in range(options.runs):
            for subject in subjects:
                try:
                    all_results[subject.name].append(measure_once(subject, env, options))
                except BenchError as error:
                    print(f"{subject.name} run {run + 1}: {error}", file=sys.stderr)
                    return 2
            print(f"run {run + 1}/{options.runs} done", file=sys.stderr)

        names = [s.name for s in subjects]
        print_table(all_results, names, options.runs, sys.stdout)
        print_targets(all_results, names, sys.stdout)
        print_problems(all_results, sys.stdout)
        if options.json:
            with open(options.json, "w") as dump:
                json.dump(all_results, dump, indent=1)
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
