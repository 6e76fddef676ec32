#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints what mido reads in a MIDI file, one line per item: the header,
every message of every track with its tick, and then the SysEx messages as
the file plays (all tracks merged, tempo map applied) with their time in
seconds."""
import sys

import mido


def describe(message):
    if message.is_meta:
        if message.type == "set_tempo":
            return f"meta set_tempo {message.tempo}"
        return f"meta {message.type}"
    return message.hex()


def main(path):
    song = mido.MidiFile(path)
    print(f"type {song.type} tracks {len(song.tracks)} ticks_per_beat {song.ticks_per_beat}")
    for number, track in enumerate(song.tracks):
        tick = 0
        for message in track:
            tick += message.time
            print(f"track {number} tick {tick} {describe(message)}")
    seconds = 0.0
    for message in song:
        seconds += message.time
        if message.type == "sysex":
            print(f"play {seconds:.4f} s {message.hex()}")


if __name__ == "__main__":
    main(sys.argv[1])
