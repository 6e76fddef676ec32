#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Songs for the command-line tests, made and read by mido, a MIDI library
that is not Glowpad's own.

  songs.py make PATH [REST]   a format 1 song with three tracks: tempo map,
                              bass with running status, piano; REST ticks
                              before the first note (default none)
  songs.py titled PATH TICK HEX  that song (no rest) with the SysEx message
                              HEX in its first track at TICK
  songs.py compare OLD NEW    checks that NEW is OLD with SysEx messages added
                              at the start of its first track and nothing
                              else changed; prints the messages' ticks
                              (tests/support/mido_dump.py gives the play times)
"""
import struct
import sys

import mido


def make(path, rest=0):
    song = mido.MidiFile(type=1, ticks_per_beat=480)
    conductor = mido.MidiTrack([
        mido.MetaMessage("track_name", name="Title", time=0),
        mido.MetaMessage("set_tempo", tempo=600000, time=0),
        mido.MetaMessage("set_tempo", tempo=400000, time=1920),
        mido.MetaMessage("end_of_track", time=0),
    ])
    bass = mido.MidiTrack([
        mido.Message("program_change", channel=1, program=33, time=0),
        mido.Message("note_on", channel=1, note=40, velocity=100, time=0),
        mido.Message("note_on", channel=1, note=40, velocity=0, time=480),
        mido.Message("note_on", channel=1, note=43, velocity=100, time=0),
        mido.Message("note_on", channel=1, note=43, velocity=0, time=480),
        mido.MetaMessage("end_of_track", time=0),
    ])
    piano = mido.MidiTrack([
        mido.Message("control_change", channel=2, control=7, value=100, time=0),
        mido.Message("note_on", channel=2, note=60, velocity=80, time=0),
        mido.Message("note_off", channel=2, note=60, velocity=0, time=960),
        mido.MetaMessage("end_of_track", time=0),
    ])
    bass[0].time += rest
    piano[0].time += rest
    song.tracks.extend([conductor, bass, piano])
    song.save(path)


def titled(path, tick, message):
    make(path)
    song = mido.MidiFile(path)
    events = timed(song.tracks[0])
    events.append((tick, mido.Message.from_hex(message)))
    events.sort(key=lambda event: event[0])
    song.tracks[0] = mido.MidiTrack()
    last = 0
    for at, event in events:
        song.tracks[0].append(event.copy(time=at - last))
        last = at
    song.save(path)


def chunks(data):
    """The file's chunks as (id, body)."""
    found = []
    at = 0
    while at < len(data):
        kind, length = struct.unpack(">4sI", data[at:at + 8])
        found.append((kind, data[at + 8:at + 8 + length]))
        at += 8 + length
    return found


def timed(track):
    """The track's messages with their absolute ticks."""
    tick = 0
    events = []
    for message in track:
        tick += message.time
        events.append((tick, message.copy(time=0)))
    return events


def compare(old_path, new_path):
    old = open(old_path, "rb").read()
    new = open(new_path, "rb").read()
    old_chunks, new_chunks = chunks(old), chunks(new)
    problems = []
    if len(old_chunks) != len(new_chunks):
        problems.append(f"{len(old_chunks)} chunks became {len(new_chunks)}")
    if old_chunks[0] != new_chunks[0]:
        problems.append("the header changed")
    for number, (before, after) in enumerate(zip(old_chunks[2:], new_chunks[2:]), start=2):
        if before != after:
            problems.append(f"track {number} changed")
    old_song, new_song = mido.MidiFile(old_path), mido.MidiFile(new_path)
    first = timed(new_song.tracks[0])
    added = [(tick, message) for tick, message in first if message.type == "sysex"]
    kept = [(tick, message) for tick, message in first if message.type != "sysex"]
    if kept != timed(old_song.tracks[0]):
        problems.append("the first track's own events changed")
    if first[:1] != added[:1]:
        problems.append("the first message is not the track's first event")
    for problem in problems:
        print("problem:", problem)
    for tick, message in added:
        print(f"tick {tick} {message.hex()}")
    return 1 if problems else 0


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 0)
    elif sys.argv[1] == "titled":
        titled(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    else:
        sys.exit(compare(sys.argv[2], sys.argv[3]))
