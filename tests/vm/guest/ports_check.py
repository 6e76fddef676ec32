# SPDX-License-Identifier: MIT
"""The ALSA sequencer on a real kernel: the ports listed, and messages made on
the command line or read from files (--send) reaching the port they name,
byte for byte as a device on the wire would get them (virmidi clients 16 and
17 hand what their ports receive to /dev/snd/midiC0D0 and midiC0D1), or
refused with one line."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from midi_check import *  # noqa: E402,F401,F403

RUN_DIR = os.environ["RUN_DIR"]


def columns(lines, starts):
    """Each line cut where the header's columns start, blanks stripped."""
    bounds = list(starts) + [None]
    return [tuple(line[bounds[i]:bounds[i + 1]].strip() for i in range(len(starts))) for line in lines]


# --list-ports: the ports aplaymidi -l lists, the first column what -p takes;
# after a blank line and a title, the ports arecordmidi -l lists, which
# --monitor --from takes.
listed = run_glowpad(["--list-ports"])
check_eq("--list-ports exit status", 0, listed.returncode)
all_lines = listed.stdout.decode().splitlines()
blank = all_lines.index("") if "" in all_lines else len(all_lines)
lines, sending = all_lines[:blank], all_lines[blank + 1:]
check_eq("--list-ports lists the kernel's three clients", [
    "Port  Client name           Port name",
    "14:0  Midi Through          Midi Through Port-0",
    "16:0  Virtual Raw MIDI 0-0  VirMIDI 0-0",
    "17:0  Virtual Raw MIDI 0-1  VirMIDI 0-1"], lines)
for tool, ours_lines in (("aplaymidi", lines), ("arecordmidi", sending[1:])):
    reference = subprocess.run([tool, "-l"], capture_output=True, text=True).stdout.splitlines()
    header = ours_lines[0] if ours_lines else ""
    ours = columns(ours_lines[1:], [0, header.find("Client name"), header.find("Port name")])
    theirs = columns(reference[1:], [0, reference[0].index("Client name"), reference[0].index("Port name")])
    check_eq(f"--list-ports lists what {tool} -l lists", theirs, ours)
check_eq("the ports that send come under their title", "Ports that send MIDI, for --monitor --from:",
         sending[0] if sending else "")

def midi_file(message):
    """A format 0 MIDI file, 96 ticks a quarter, with `message` as its one SysEx event."""
    track = bytes([0, 0xF0, len(message) - 1]) + message[1:] + bytes([0, 0xFF, 0x2F, 0])
    return (b"MThd" + bytes([0, 0, 0, 6, 0, 0, 0, 1, 0, 96]) + b"MTrk" + len(track).to_bytes(4, "big") +
            track)


# --send: the files' messages, checked first; a MIDI file known by its content.
ONE_TWO = display_message("ONE") + display_message("TWO")
BAD = display_message("HI")[:-2] + bytes([display_message("HI")[-2] ^ 1, 0xF7])
files = {
    "two.syx": ONE_TWO,
    "three.dat": midi_file(display_message("THREE")),
    "bad.syx": display_message("OK") + BAD,
}
for name, data in files.items():
    with open(os.path.join(RUN_DIR, name), "wb") as f:
        f.write(data)
path = {name: os.path.join(RUN_DIR, name) for name in files}

H = display_message("HELLO")
AMBIGUOUS = ('glowpad: "Virtual" matches 2 ports: 16:0 "Virtual Raw MIDI 0-0", '
             '17:0 "Virtual Raw MIDI 0-1"\n')

# (arguments, exit status, stderr, bytes on 16:0, on 17:0, on 14:0)
cases = [
    (["-m", "HELLO", "-p", "16:0"], 0, "", H, b"", b""),
    (["--pad", "-m", "HELLO", "-p", "16:0"], 0, "", display_message("HELLO", pad=True), b"", b""),
    (["-m", "ONE", "-m", "TWO", "-m", "THREE", "-p", "17:0"], 0, "", b"",
     display_message("ONE") + display_message("TWO") + display_message("THREE"), b""),
    (["--device-id", "0x11", "-m", "HELLO", "-p", "16"], 0, "", display_message("HELLO", device=0x11), b"", b""),
    (["-m", "HELLO", "-p", "Virtual Raw MIDI 0-1"], 0, "", b"", H, b""),
    (["-m", "HELLO", "-p", "virtual raw midi 0-0"], 0, "", H, b"", b""),
    (["-m", "HELLO", "-p", "Virtual Raw MIDI 0-1:0"], 0, "", b"", H, b""),
    (["-m", "HELLO", "-p", "midi"], 0, "", b"", b"", H),
    (["-m", "HELLO", "-p", "Virtual"], 1, AMBIGUOUS, b"", b"", b""),
    (["-m", "HELLO", "-p", "Nothing"], 1,
     'glowpad: no port matches "Nothing"; glowpad --list-ports shows them\n', b"", b"", b""),
    (["-m", "HELLO", "-p", "16:1"], 1,
     'glowpad: no port matches "16:1"; glowpad --list-ports shows them\n', b"", b"", b""),
    (["-m", "HELLO", "-p", "jack:midi-monitor"], 1, "glowpad: no JACK server running\n", b"", b"", b""),
    (["--send", path["two.syx"], path["three.dat"], "-p", "17:0"], 0, "", b"",
     ONE_TWO + display_message("THREE"), b""),
    (["--send", path["bad.syx"], "-p", "16:0"], 1,
     f"glowpad: {path['bad.syx']}, message 2: checksum bad (expected {display_message('HI')[-2]:02X}); "
     "nothing sent (--force sends the messages as they are)\n", b"", b"", b""),
    (["--send", "-f", path["bad.syx"], "-p", "16:0"], 0, "", display_message("OK") + BAD, b"", b""),
]

through = SeqDump(os.path.join(RUN_DIR, "ports-through.log"), "14:0")
for args, status, stderr, on16, on17, on14 in cases:
    name = "glowpad " + " ".join(f'"{a}"' if " " in a else a for a in args)
    readers = [RawMidiReader("/dev/snd/midiC0D0"), RawMidiReader("/dev/snd/midiC0D1")]
    before = len(through.messages())
    result = run_glowpad(args)
    got16, got17 = (r.read_until_quiet() for r in readers)
    for r in readers:
        r.close()
    if on14:
        wait_for(lambda: len(through.messages()) > before, limit=3)
    got14 = b"".join(through.messages()[before:])
    check_eq(f"{name}: exit status", status, result.returncode)
    check_eq(f"{name}: stderr", stderr, result.stderr.decode())
    check_eq(f"{name}: bytes on 16:0", hex_bytes(on16), hex_bytes(got16))
    check_eq(f"{name}: bytes on 17:0", hex_bytes(on17), hex_bytes(got17))
    check_eq(f"{name}: messages on 14:0", hex_bytes(on14), hex_bytes(got14))
through.stop()
finish()
