#!/usr/bin/env python3
"""Draws the saver's application icon (icon group 100) at 16, 32 and 48 pixels and writes
resources/qvScreenSaver.ico: a dark night sky with three bright sprites of different sizes.
With --png it writes the same art as PNG files for the Linux icon theme instead.

Standard library only. Each image is a 32-bit BGRA DIB with its AND mask, the icon format that
every Windows version reads.

Usage: tools/make-icon.py [output file]   (default: resources/qvScreenSaver.ico)
       tools/make-icon.py --png FOLDER    (FOLDER/qvScreenSaver-N.png for each theme size N)
"""

import os
import struct
import sys
import zlib

SIZES = (16, 32, 48)
# The sizes of the hicolor icon theme that desktops look up most.
PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# Sprites as (centre x, centre y, radius) in fractions of the size, with their colours.
SPRITES = (
    (0.34, 0.38, 0.22, (255, 196, 64)),
    (0.70, 0.30, 0.13, (96, 220, 255)),
    (0.64, 0.72, 0.17, (255, 96, 160)),
)


def pixel(size, x, y):
    """RGBA of one pixel, supersampled 4 x 4 so that small sizes keep round shapes."""
    corner = size * 0.18
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(4):
        for sx in range(4):
            px = (x + (sx + 0.5) / 4) / size
            py = (y + (sy + 0.5) / 4) / size
            # Rounded square background: outside the rounded corners stays transparent.
            dx = max(corner / size - px, 0, px - (1 - corner / size))
            dy = max(corner / size - py, 0, py - (1 - corner / size))
            if dx * dx + dy * dy > (corner / size) ** 2:
                continue
            shade = 1 - py * 0.6
            colour = (int(20 * shade), int(28 * shade), int(70 + 60 * shade))
            for cx, cy, r, c in SPRITES:
                if (px - cx) ** 2 + (py - cy) ** 2 <= r * r:
                    colour = c
            acc[0] += colour[0]
            acc[1] += colour[1]
            acc[2] += colour[2]
            acc[3] += 255
    n = 16
    alpha = acc[3] / n
    if alpha == 0:
        return (0, 0, 0, 0)
    covered = acc[3] / 255
    return (round(acc[0] / covered), round(acc[1] / covered), round(acc[2] / covered),
            round(alpha))


def dib(size):
    """BITMAPINFOHEADER (height doubled for the mask), bottom-up BGRA rows, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    mask_rows = []
    mask_stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        row = bytearray()
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            row += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
        mask_rows.append(bytes(bits))
    return header + b"".join(rows) + b"".join(mask_rows)


def icon():
    images = [dib(s) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def png(size):
    """An 8-bit RGBA PNG: IHDR, one IDAT of filter-0 rows, IEND."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            raw += bytes(pixel(size, x, y))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    if len(sys.argv) > 2 and sys.argv[1] == "--png":
        os.makedirs(sys.argv[2], exist_ok=True)
        for size in PNG_SIZES:
            with open(os.path.join(sys.argv[2], "qvScreenSaver-%d.png" % size), "wb") as f:
                f.write(png(size))
        return
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources",
                                                                "qvScreenSaver.ico")
    with open(target, "wb") as f:
        f.write(icon())


if __name__ == "__main__":
    main()
