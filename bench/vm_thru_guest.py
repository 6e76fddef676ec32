# SPDX-License-Identifier: MIT
"""In the benchmark VM: starts thru_probe, then `glowpad --monitor --thru` to
the probe's receiver, tells the probe the monitor's port, and prints the
arrival figures of each run as "@@bench" lines."""
import os
import re
import subprocess
import sys
import time

run_dir = sys.argv[1]
settings = dict(line.rstrip("\n").split("=", 1) for line in open(os.path.join(run_dir, "settings")) if "=" in line)
glowpad, probe = settings["GLOWPAD"], settings["PROBE"]
count, interval, runs = settings["COUNT"], settings["INTERVAL_US"], int(settings["RUNS"])


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def say(text):
    print("@@bench " + text, flush=True)


# Whether the guest's clock reads are cheap (tsc: in the vDSO) or system calls.
with open("/sys/devices/system/clocksource/clocksource0/current_clocksource") as f:
    say(f"guest clock source: {f.read().strip()}, {os.cpu_count()} CPUs")

RELAYS = {"glowpad": lambda to: ["stdbuf", "-oL", glowpad, "--monitor", "--log", "--thru", to],
          "least relay": lambda to: [probe, "--relay", to]}
LISTENING = re.compile(r"(?:# listening on|relay) (\d+:\d+)")

for run, name in [(run, name) for run in range(1, runs + 1) for name in RELAYS]:
    tag = f"{run}-{name.replace(' ', '-')}"
    out_path = os.path.join(run_dir, f"arrivals-{tag}.txt")
    prober = subprocess.Popen([probe, count, interval, out_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)
    ready = prober.stdout.readline().split()
    if len(ready) != 3 or ready[0] != "ready":
        say(f"run {run}, {name} failed: the probe said {ready}")
        sys.exit(1)
    monitor = subprocess.Popen(RELAYS[name](ready[2]), stdout=subprocess.PIPE,
                               stderr=open(os.path.join(run_dir, f"relay-{tag}.err"), "w"), text=True)
    first = monitor.stdout.readline()
    m = LISTENING.match(first)
    if not m:
        say(f"run {run}, {name} failed: the monitor said {first!r}")
        sys.exit(1)
    tracer = None
    if settings.get("STRACE") == "1":  # the relay's system calls counted (this slows it)
        tracer = subprocess.Popen(["strace", "-c", "-f", "-p", str(monitor.pid), "-o",
                                   os.path.join(run_dir, f"strace-{tag}.txt")], stderr=subprocess.DEVNULL)
        time.sleep(1)
    prober.stdin.write(m.group(1) + "\n")
    prober.stdin.flush()
    status = prober.wait(100)
    if tracer:
        tracer.terminate()
        tracer.wait(5)
    monitor.terminate()
    monitor.wait(5)
    if status != 0:
        say(f"run {run}, {name} failed: the probe ended with {status}")
        sys.exit(1)
    rows = [list(map(int, line.split())) for line in open(out_path)]
    both = [(s, d, r) for _, s, d, r in rows if d >= 0 and r >= 0]
    lost_direct = sum(1 for row in rows if row[2] < 0)
    lost_relayed = sum(1 for row in rows if row[3] < 0)
    added = [(r - d) / 1e6 for _, d, r in both]
    direct = [(d - s) / 1e6 for s, d, _ in both]
    relayed = [(r - s) / 1e6 for s, _, r in both]
    say(f"run {run}, {name}: {len(rows)} notes {interval} us apart, {len(both)} arrived both ways, "
        f"lost direct {lost_direct}, lost through the relay {lost_relayed}")
    for what, values in (("direct, send to arrival", direct), ("through the relay, send to arrival", relayed),
                         ("added by the relay (through minus direct)", added)):
        if values:
            say(f"run {run}, {name}: {what}: median {percentile(values, 0.5):.3f} ms, "
                f"99th percentile {percentile(values, 0.99):.3f} ms, max {max(values):.3f} ms")
