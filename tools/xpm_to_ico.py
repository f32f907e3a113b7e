#!/usr/bin/env python3
"""Writes the Windows icon resources/windows/mondrian.ico from resources/mondrian.xpm: the same picture
at 16, 32 and 48 pixels (nearest-neighbour scaling keeps its hard edges), 32-bit colour.

    python3 tools/xpm_to_ico.py resources/mondrian.xpm resources/windows/mondrian.ico
"""
import re
import struct
import sys


def read_xpm(path):
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', open(path, encoding="ascii").read())
    width, height, colours, per_pixel = (int(v) for v in strings[0].split()[:4])
    palette = {}
    for line in strings[1:1 + colours]:
        key, fields = line[:per_pixel], line[per_pixel:].split()
        value = fields[fields.index("c") + 1]
        palette[key] = None if value.lower() == "none" else (
            int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16))
    rows = strings[1 + colours:1 + colours + height]
    return [[palette[row[x * per_pixel:(x + 1) * per_pixel]] for x in range(width)] for row in rows]


def bitmap(pixels, size):
    source = len(pixels)
    rows = []
    for y in reversed(range(size)):  # bottom-up
        row = b""
        for x in range(size):
            colour = pixels[y * source // size][x * source // size]
            row += b"\0\0\0\0" if colour is None else bytes((colour[2], colour[1], colour[0], 255))
        rows.append(row)
    mask_row = b"\0" * (((size + 31) // 32) * 4)  # alpha decides; the AND mask is all opaque
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + mask_row * size


def main(xpm, ico):
    pixels = read_xpm(xpm)
    images = [(size, bitmap(pixels, size)) for size in (16, 32, 48)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    open(ico, "wb").write(out)


if __name__ == "__main__":
    main(*sys.argv[1:3])
