#!/usr/bin/env python3
"""Writes tests/fixtures/photos/: pictures as cameras and panoramas give them.

orient-1.jpg .. orient-8.jpg: one upright 32 x 24 picture (quadrants red, green / blue, white,
with a black 4 x 4 mark in the red one) stored as a camera would store it for each EXIF
orientation, with that orientation in an EXIF block, so that each shows the same upright
picture once its orientation is applied. ImageMagick encodes the pixels; the EXIF block is
written here.
panorama.png: 20000 x 800, wider than any screen: a yellow band on blue-grey.
large.jpg: 3200 x 2400, larger than the test screens: red, green / blue, white quadrants."""
import os
import struct
import subprocess
import tempfile
import zlib

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "tests", "fixtures", "photos")
W, H = 32, 24


def upright(x, y):
    if 2 <= x < 6 and 2 <= y < 6:
        return (0, 0, 0)
    if y < H // 2:
        return (255, 0, 0) if x < W // 2 else (0, 255, 0)
    return (0, 0, 255) if x < W // 2 else (255, 255, 255)


# For each orientation, the stored pixel at (sx, sy) of a picture of stored size (w, h) is the
# upright pixel that the orientation moves there.
def stored_picture(orientation):
    w, h = (H, W) if orientation >= 5 else (W, H)
    def pixel(sx, sy):
        x, y = {
            1: (sx, sy),
            2: (W - 1 - sx, sy),
            3: (W - 1 - sx, H - 1 - sy),
            4: (sx, H - 1 - sy),
            5: (sy, sx),
            6: (W - 1 - sy, sx),
            7: (W - 1 - sy, H - 1 - sx),
            8: (sy, H - 1 - sx),
        }[orientation]
        return upright(x, y)
    return w, h, pixel


def exif_block(orientation):
    # A big-endian TIFF header with one directory of one entry: Orientation, SHORT, 1 value.
    tiff = b"MM\x00\x2a" + struct.pack(">I", 8) + struct.pack(">H", 1)
    tiff += struct.pack(">HHIHH", 274, 3, 1, orientation, 0) + struct.pack(">I", 0)
    body = b"Exif\x00\x00" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


def write_jpeg(orientation, folder):
    w, h, pixel = stored_picture(orientation)
    ppm = os.path.join(folder, "stored.ppm")
    with open(ppm, "wb") as f:
        f.write(f"P6\n{w} {h}\n255\n".encode())
        for sy in range(h):
            for sx in range(w):
                f.write(bytes(pixel(sx, sy)))
    plain = os.path.join(folder, "plain.jpg")
    subprocess.run(["convert", ppm, "-strip", "-quality", "95", "-sampling-factor", "1x1", plain], check=True)
    data = open(plain, "rb").read()
    assert data[:2] == b"\xff\xd8"
    with open(os.path.join(out, f"orient-{orientation}.jpg"), "wb") as f:
        f.write(data[:2] + exif_block(orientation) + data[2:])


def write_panorama(path):
    # Written here: ImageMagick's default policy refuses pictures wider than 16000 pixels.
    w, h = 20000, 800
    back, band = bytes((0x20, 0x30, 0x40)), bytes((0xE0, 0xC0, 0x20))
    plain = b"\0" + back * w
    banded = b"\0" + back * 100 + band * (w - 200) + back * 100
    raw = b"".join(banded if 100 <= y < 700 else plain for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        for orientation in range(1, 9):
            write_jpeg(orientation, folder)
    write_panorama(os.path.join(out, "panorama.png"))
    subprocess.run(["convert", "-size", "1600x1200", "xc:red", "-size", "1600x1200", "xc:lime", "+append",
                    "(", "-size", "1600x1200", "xc:blue", "-size", "1600x1200", "xc:white", "+append", ")",
                    "-append", "-strip", "-quality", "75", os.path.join(out, "large.jpg")], check=True)


if __name__ == "__main__":
    main()
