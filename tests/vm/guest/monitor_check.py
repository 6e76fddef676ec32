# SPDX-License-Identifier: MIT
"""glowpad --monitor on the ALSA sequencer of a real kernel, its --log lines
read here:
- aplaymidi plays a titled song into the monitor's port "display"; the log
  shows the title, and aseqdump on the --thru port gets every event in order,
  the two SysEx messages the interval apart;
- a long SysEx message written to a virtual raw MIDI device, whose port is
  connected to the monitor by aconnect, comes split by the sequencer and is
  logged, forwarded and captured whole;
- events the sequencer drops for a monitor that does not read are said;
- --from names another program's port; that program ended, the log says
  so, and started again it is taken again and what it sends is logged."""
import os
import re
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from midi_check import *  # noqa: E402,F401,F403

RUN_DIR = os.environ["RUN_DIR"]
sys.stdout.reconfigure(line_buffering=True)  # a check that hangs still shows how far it came
RULES = "MT-32 rules of the second generation (2.0x, CM-32L)"


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def song(events):
    """A format 0 MIDI file, 96 ticks a quarter at 120 a minute: `events` as
    (delta ticks, message) pairs, a SysEx message whole from F0 to F7."""
    track = b""
    for delta, message in events:
        if message[0] == 0xF0:
            message = b"\xF0" + variable_length(len(message) - 1) + message[1:]
        track += variable_length(delta) + message
    track += b"\x00\xFF\x2F\x00"
    return (b"MThd" + bytes([0, 0, 0, 6, 0, 0, 0, 1, 0, 96]) + b"MTrk" + len(track).to_bytes(4, "big") +
            track)


class Lines:
    """A process's standard output read line by line, each with the time it came."""

    def __init__(self, command, err_path):
        self.err = open(err_path, "w")
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.err)
        self.lines = []
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.process.stdout:
            with self.lock:
                self.lines.append((time.monotonic(), raw.decode(errors="replace").rstrip("\n")))

    def texts(self):
        with self.lock:
            return [text for _, text in self.lines]

    def timed(self):
        with self.lock:
            return list(self.lines)

    def stop(self, sig=signal.SIGTERM):
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            status = self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait(5)
        self.reader.join(2)
        self.err.close()
        return status


def monitor(args, name):
    return Lines(["stdbuf", "-oL", GLOWPAD, "--monitor", "--log"] + args, os.path.join(RUN_DIR, name + ".err"))


def untimed(lines):
    """The log's message lines without their first field (the time)."""
    return [line.split("\t", 1)[1] for line in lines if not line.startswith("#") and "\t" in line]


EVENT_LINE = re.compile(r"^\s*\d+:\d+\s+(\S+(?: \S+)*)\s{2,}")


def dump_events(lines):
    """aseqdump's events as (time, kind, line), less the sequencer's own
    announcements of the subscription."""
    found = []
    for at, line in lines:
        m = EVENT_LINE.match(line)
        if m and not line.lstrip().startswith("Source") and not m.group(1).startswith("Port "):
            found.append((at, m.group(1), line))
    return found


title = display_message("TITLE: GLOWPAD")
second = display_message("SECOND LINE")
song_path = os.path.join(RUN_DIR, "titled.mid")
with open(song_path, "wb") as f:
    f.write(song([(0, b"\xC0\x05"), (0, title), (0, b"\x90\x3C\x64"), (0, second), (48, b"\x80\x3C\x40")]))
capture_path = os.path.join(RUN_DIR, "monitor-capture.syx")

# The song into the monitor's port, forwarded to aseqdump.
dump = Lines(["stdbuf", "-oL", "aseqdump"], os.path.join(RUN_DIR, "monitor-dump.err"))
check("aseqdump starts", wait_for(lambda: any("Waiting for data" in t for t in dump.texts())), dump.texts())
watch = monitor(["--thru", "aseqdump", "--capture", capture_path], "monitor")
check("the monitor says where it listens", wait_for(lambda: watch.texts()), open(os.path.join(RUN_DIR, "monitor.err")).read())
first = watch.texts()[0] if watch.texts() else ""
m = re.fullmatch(r"# listening on (\d+):0 Glowpad:display; " + re.escape(RULES) +
                 r"; forwarding to aseqdump, SysEx 40 ms apart", first)
check("the first line names the port and the forwarding", m is not None, first)
client = m.group(1) if m else "Glowpad"
where = f"{client}:0 Glowpad:display"

played = subprocess.run(["aplaymidi", "-p", f"{client}:0", song_path], capture_output=True, text=True, timeout=20)
check_eq("aplaymidi plays the song into the port", 0, played.returncode)
check("the log shows the title", wait_for(lambda: len(untimed(watch.texts())) >= 2), watch.texts())
check_eq("the log's lines", [f"{where}\tMT-32 display text\tvalid\tTITLE: GLOWPAD",
                              f"{where}\tMT-32 display text\tvalid\tSECOND LINE"], untimed(watch.texts()))
check("aseqdump gets the five events", wait_for(lambda: len(dump_events(dump.timed())) >= 5), dump.texts())
events = dump_events(dump.timed())
check_eq("in the song's order", ["Program change", "System exclusive", "Note on", "System exclusive", "Note off"],
         [kind for _, kind, _ in events])
check_eq("the SysEx as sent", [title, second], SeqDump.parse("\n".join(line for _, _, line in events)))
sysex_times = [at for at, kind, _ in events if kind == "System exclusive"]
if len(sysex_times) == 2:
    gap = sysex_times[1] - sysex_times[0]
    print(f"the second SysEx came {gap * 1000:.1f} ms after the first")
    # 40 ms apart on the output; aseqdump's lines are read here a little late, each by as much.
    check("the SysEx messages are spaced", gap >= 0.030, f"{gap * 1000:.1f} ms")

# A long message through a virtual raw MIDI device, which the sequencer
# hands over in pieces: logged, forwarded and captured whole.
long_message = display_message("L" * 600)
connected = subprocess.run(["aconnect", "16:0", f"{client}:0"], capture_output=True, text=True)
check_eq("aconnect connects 16:0 to the monitor", 0, connected.returncode)
before = len(dump_events(dump.timed()))
with open("/dev/snd/midiC0D0", "wb", buffering=0) as raw:
    raw.write(long_message)
check("the long message is logged", wait_for(lambda: len(untimed(watch.texts())) >= 3), watch.texts())
logged = untimed(watch.texts())
check("as one line from the monitor's port", len(logged) == 3 and logged[2].startswith(where + "\t"), logged)
check("aseqdump gets it", wait_for(lambda: len(dump_events(dump.timed())) > before), dump.texts())
forwarded = b"".join(SeqDump.parse("\n".join(line for _, _, line in dump_events(dump.timed())[before:])))
check_eq("forwarded whole", hex_bytes(long_message), hex_bytes(forwarded))
status = watch.stop()
check_eq("SIGTERM ends the monitor with status 0", 0, status)
dump.stop()
with open(capture_path, "rb") as f:
    check_eq("the capture holds the three messages whole", hex_bytes(title + second + long_message),
             hex_bytes(f.read()))


# A monitor that does not read (stopped here, as a full --thru queue stops
# it reading) while 3000 events come: the sequencer drops what its input
# pool has no room for, and the log says so once it reads again.
flood_path = os.path.join(RUN_DIR, "flood.mid")
with open(flood_path, "wb") as f:
    f.write(song([(0, bytes([0x90 | (i % 16), 60, 1 + i % 100])) for i in range(3000)]))
watch = monitor([], "monitor-stopped")
check("the monitor starts", wait_for(lambda: watch.texts()), open(os.path.join(RUN_DIR, "monitor-stopped.err")).read())
m = re.match(r"# listening on (\d+):0", watch.texts()[0] if watch.texts() else "")
watch.process.send_signal(signal.SIGSTOP)
played = subprocess.run(["aplaymidi", "-p", f"{m.group(1) if m else 0}:0", flood_path], capture_output=True,
                        text=True, timeout=20)
check_eq("aplaymidi plays 3000 notes into the stopped monitor", 0, played.returncode)
watch.process.send_signal(signal.SIGCONT)
check("the log says that the sequencer dropped events",
      wait_for(lambda: any(t.startswith("# the sequencer found no room for events") for t in watch.texts())),
      watch.texts())
check_eq("SIGTERM ends it with status 0", 0, watch.stop())


# --from a source that ends and starts again: a second monitor that forwards
# to 17:0 from its own client "Glowpad", whose port "Glowpad" the first
# subscribes to; the song is played into the second's port.
def start_relay(name):
    relay = monitor(["--thru", "17:0"], name)
    check("the relay starts", wait_for(lambda: relay.texts()), open(os.path.join(RUN_DIR, name + ".err")).read())
    m = re.match(r"# listening on (\d+):0", relay.texts()[0] if relay.texts() else "")
    return relay, m.group(1) if m else "0"


relay, relay_client = start_relay("relay")
# With a --thru of its own, whose client has the relay's names too: that one
# is never taken for the source come back.
watch = monitor(["--from", "Glowpad", "--thru", "17:0"], "monitor-from")
check("the monitor starts", wait_for(lambda: watch.texts()), open(os.path.join(RUN_DIR, "monitor-from.err")).read())
first = watch.texts()[0] if watch.texts() else ""
check("the first line names the source",
      re.fullmatch(r"# listening on \d+:0 Glowpad:display, connected to Glowpad; " + re.escape(RULES) +
                   "; forwarding to Virtual Raw MIDI 0-1, SysEx 40 ms apart", first), first)
relay.stop()
check("the log says the source is gone", wait_for(lambda: "# Glowpad is gone" in watch.texts()), watch.texts())
relay, relay_client = start_relay("relay-again")
check("and that it is back", wait_for(lambda: "# Glowpad is back" in watch.texts()), watch.texts())
played = subprocess.run(["aplaymidi", "-p", f"{relay_client}:0", song_path], capture_output=True, text=True,
                        timeout=20)
check_eq("aplaymidi plays the song into the relay", 0, played.returncode)
check("what the source sends is logged", wait_for(lambda: len(untimed(watch.texts())) >= 2), watch.texts())
check_eq("from the source", ["Glowpad\tMT-32 display text\tvalid\tTITLE: GLOWPAD",
                             "Glowpad\tMT-32 display text\tvalid\tSECOND LINE"], untimed(watch.texts()))
time.sleep(0.5)
check_eq("and nothing more", 2, len(untimed(watch.texts())))
check_eq("SIGTERM ends it with status 0", 0, watch.stop())
relay.stop()
finish()
