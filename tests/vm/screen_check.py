#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks a screendump of the VM's VGA text screen against the console's own
record of it (/dev/vcsa1, saved at the same moment):
  screen_check.py NAME.ppm NAME.vcsa [--grey ROW,FIRST,LAST]...
Every cell shows only its two colours (the VGA palette's), a blank cell only
its background, a character some foreground; equal characters look the same
and different ones different, so the picture holds the console's text.
--grey: those cells (1-based row, columns FIRST..LAST) are black on light grey."""
import argparse
import sys

# The console's 16 colours as the VGA card's 6-bit palette holds them
# (0, 2Ah, 15h, 3Fh), each shown as 8 bits (times 4).
PALETTE = [tuple(4 * v for v in colour) for colour in [
    (0, 0, 0), (0, 0, 42), (0, 42, 0), (0, 42, 42), (42, 0, 0), (42, 0, 42), (42, 21, 0), (42, 42, 42),
    (21, 21, 21), (21, 21, 63), (21, 63, 21), (21, 63, 63), (63, 21, 21), (63, 21, 63), (63, 63, 21),
    (63, 63, 63)]]
GREY, BLACK = 7, 0


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:  # P6, width, height, maximum; comments are not written by qemu
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit(f"{path}: not a binary 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return width, height, pixels


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("ppm")
    parser.add_argument("vcsa")
    parser.add_argument("--grey", action="append", default=[])
    args = parser.parse_args()

    width, height, pixels = read_ppm(args.ppm)
    with open(args.vcsa, "rb") as f:
        vcsa = f.read()
    rows, cols, cursor_x, cursor_y = vcsa[:4]
    cells = vcsa[4:]
    failures = []
    if width % cols or height % rows:
        print(f"FAIL: a {width}x{height} picture is not {cols}x{rows} whole cells")
        return 1
    cw, ch = width // cols, height // rows
    print(f"{args.ppm}: {width}x{height}, cells of {cw}x{ch} pixels")

    def cell_pixels(r, c):
        out = []
        for y in range(r * ch, (r + 1) * ch):
            start = (y * width + c * cw) * 3
            row = pixels[start:start + cw * 3]
            out.extend(tuple(row[i:i + 3]) for i in range(0, len(row), 3))
        return out

    glyphs = {}  # (character, attribute) -> bitmap
    for r in range(rows):
        for c in range(cols):
            if (r, c) == (cursor_y, cursor_x):
                continue  # the hardware cursor may be drawn over it
            char, attr = cells[2 * (r * cols + c)], cells[2 * (r * cols + c) + 1]
            fg, bg = PALETTE[attr & 0x0F], PALETTE[(attr >> 4) & 0x07]
            seen = cell_pixels(r, c)
            bitmap = tuple(p == fg and fg != bg for p in seen)
            if any(p not in (fg, bg) for p in seen):
                failures.append(f"row {r + 1} column {c + 1}: colours other than {fg} and {bg}")
            elif char in (0x20, 0x00) and any(bitmap):
                failures.append(f"row {r + 1} column {c + 1}: a blank shows pixels")
            elif 0x21 <= char <= 0x7E and not any(bitmap):
                failures.append(f"row {r + 1} column {c + 1}: {chr(char)!r} shows nothing")
            else:
                known = glyphs.setdefault((char, attr), bitmap)
                if known != bitmap:
                    failures.append(f"row {r + 1} column {c + 1}: {chr(char)!r} drawn two ways")
    by_bitmap = {}
    for (char, attr), bitmap in glyphs.items():
        if any(bitmap):
            other = by_bitmap.setdefault((attr, bitmap), char)
            if other != char:
                failures.append(f"{chr(other)!r} and {chr(char)!r} look the same")
    print(f"  {len(glyphs)} different cells, each drawn one way, the text as the console holds it")

    for grey_cells in args.grey:
        row, first, last = (int(v) for v in grey_cells.split(","))
        before = len(failures)
        for c in range(first, last + 1):
            attr = cells[2 * ((row - 1) * cols + c - 1) + 1]
            seen = set(cell_pixels(row - 1, c - 1))
            if (attr & 0x0F, (attr >> 4) & 0x07) != (BLACK, GREY) or PALETTE[GREY] not in seen \
                    or not seen <= {PALETTE[GREY], PALETTE[BLACK]}:
                failures.append(f"row {row} column {c}: not black on grey (attribute {attr:02X})")
        if len(failures) == before:
            print(f"  row {row}, columns {first}..{last}: black on light grey")

    for f in failures[:10]:
        print("FAIL: " + f)
    if not failures:
        print("ok: " + args.ppm)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
