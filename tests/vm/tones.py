#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures the square-wave tones in a WAV recording: the bursts (sound with
less than 20 ms of silence inside), and in each the parts of one pitch, with
their lengths. With --expect, checks the bursts' pitches in order:
  tones.py FILE [--expect 1000,800 --bursts 2]
A recording is read edge by edge: a square wave is flat between its edges,
so each stretch between two edges is half a period of a tone, or silence."""
import argparse
import sys
import wave


def read_mono(path):
    with wave.open(path, "rb") as w:
        rate, width, channels = w.getframerate(), w.getsampwidth(), w.getnchannels()
        frames = w.readframes(w.getnframes())
    if width == 1:
        values = [b - 128 for b in frames]
        full = 128
    elif width == 2:
        values = [int.from_bytes(frames[i:i + 2], "little", signed=True) for i in range(0, len(frames), 2)]
        full = 32768
    else:
        raise SystemExit(f"{path}: {8 * width}-bit samples are not read here")
    return rate, values[::channels], full


def levels(samples, peak):
    """Each sample as +1, -1 or 0 (silence); a sample between those, on an
    edge that a resampler softened, counts as the level before it."""
    out, last = [], 0
    for s in samples:
        if s > peak // 3:
            last = 1
        elif s < -peak // 3:
            last = -1
        elif abs(s) < peak // 10:
            last = 0
        out.append(last)
    return out


def stretches(samples, peak):
    """(start, length, level) of each run of one level. One or two samples
    near zero between two half-periods are the edge, not silence."""
    found, start = [], 0
    marks = levels(samples, peak)
    for i in range(1, len(marks) + 1):
        if i == len(marks) or marks[i] != marks[i - 1]:
            level, length = marks[start], i - start
            if found and found[-1][2] != 0 and level == 0 and length <= 2 and i < len(marks):
                found[-1] = (found[-1][0], found[-1][1] + length, found[-1][2])
            else:
                found.append((start, length, level))
            start = i
    return found


def analyse(rate, samples, full):
    peak = max((abs(s) for s in samples), default=0)
    if peak < full // 100:
        return []
    bursts, current = [], None
    for start, length, level in stretches(samples, peak):
        if level == 0:
            if current is not None and length >= 0.020 * rate:
                bursts.append(current)
                current = None
            elif current is not None:
                current["parts"].append(["gap", length])
            continue
        hz = rate / (2 * length)
        if current is None:
            current = {"start": start / rate, "parts": []}
        parts = current["parts"]
        last = parts[-1] if parts and parts[-1][0] != "gap" else None
        if last and abs(last[0] - hz) <= 0.08 * last[0]:
            last[1] += length
            last[2].append(hz)
        elif last and len(last[2]) == 1 and len(parts) > 1 and parts[-2][0] != "gap" and last[0] > parts[-2][0]:
            # The stretch before was the last half-period of the tone before it,
            # cut short where that tone ended.
            parts.pop()
            parts[-1][1] += last[1]
            parts.append([hz, length, [hz]])
        else:
            parts.append([hz, length, [hz]])
    if current is not None:
        bursts.append(current)
    for burst in bursts:
        parts = burst["parts"]
        if len(parts) > 1 and parts[-1][0] != "gap" and parts[-2][0] != "gap" and len(parts[-1][2]) == 1 \
                and parts[-1][0] > parts[-2][0]:
            parts[-2][1] += parts.pop()[1]  # the last tone's last half-period, cut short
    result = []
    for burst in bursts:
        parts = []
        for part in burst["parts"]:
            if part[0] == "gap":
                parts.append(("gap", 1000 * part[1] / rate))
            else:
                # The first and last half-periods of a tone can be cut short:
                # the ones between give its pitch, on average.
                halves = [rate / (2 * hz) for hz in part[2]]
                inner = halves[1:-1] if len(halves) >= 4 else halves
                parts.append((rate * len(inner) / (2 * sum(inner)), 1000 * part[1] / rate))
        result.append({"start": burst["start"], "parts": parts})
    return result


def describe(bursts):
    lines = []
    for i, burst in enumerate(bursts, 1):
        parts = ", ".join("silence %.1f ms" % ms if hz == "gap" else "%.0f Hz %.1f ms" % (hz, ms)
                          for hz, ms in burst["parts"])
        lines.append(f"burst {i} at {burst['start']:.3f} s: {parts}")
    return lines


# A tone the device plays steadily lasts longer than the fragments of
# half-periods it gives while its stream is starting.
STEADY_MS = 2.0


def in_order_run(pitches, expected):
    """True when `pitches` (not empty) match consecutive entries of `expected`."""
    return any(len(pitches) <= len(expected) - start and
               all(abs(p - e) <= 0.01 * e for p, e in zip(pitches, expected[start:]))
               for start in range(len(expected))) and bool(pitches)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("wav")
    parser.add_argument("--expect", help="pitches of each burst in order, e.g. 1000,800")
    parser.add_argument("--bursts", type=int)
    parser.add_argument("--first-may-be-cut", action="store_true",
                        help="the first burst may be cut while the device starts: its tones of "
                             f"{STEADY_MS} ms or more must be some of the expected ones, in order")
    args = parser.parse_args()
    rate, samples, full = read_mono(args.wav)
    bursts = analyse(rate, samples, full)
    print(f"{args.wav}: {len(samples) / rate:.2f} s at {rate} Hz, {len(bursts)} burst(s)")
    for line in describe(bursts):
        print("  " + line)
    if not args.expect:
        return 0
    expected = [int(f) for f in args.expect.split(",")]
    ok = True
    cut = False
    if args.bursts is not None and len(bursts) != args.bursts:
        print(f"FAIL: {len(bursts)} bursts, expected {args.bursts}")
        ok = False
    for i, burst in enumerate(bursts, 1):
        pitches = [hz for hz, _ in burst["parts"] if hz != "gap"]
        # Within 1 %: the half-periods between the first and the last, on average.
        same = len(pitches) == len(expected) and in_order_run(pitches, expected)
        steady = [hz for hz, ms in burst["parts"] if hz != "gap" and ms >= STEADY_MS]
        if not same and i == 1 and args.first_may_be_cut and in_order_run(steady, expected):
            print(f"note: burst 1 is cut while the device starts: {[round(p) for p in pitches]}, "
                  f"steadily {[round(p) for p in steady]}")
            cut = True
            continue
        if not same:
            print(f"FAIL: burst {i} has the pitches {[round(p) for p in pitches]}, expected {expected}")
            ok = False
    if ok:
        print(f"ok: {len(bursts)} bursts, each {' then '.join(f'{e} Hz' for e in expected)}"
              + (" (the first cut while the device starts)" if cut else ""))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
