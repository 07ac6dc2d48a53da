#!/usr/bin/env python3
"""Writes tests/wic/fixtures/ (committed): a photograph-like JPEG for the scaled decoding, JPEG
files carrying each of the eight EXIF orientations (the EXIF segment written here, byte by
byte), a TIFF with an orientation, and one pattern in GIF, BMP, ICO and the newer formats
(WebP, HEIF, AVIF).
Needs ImageMagick with its HEIF and WebP coders."""
import os
import struct
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "fixtures")


def magick(*args):
    subprocess.run(["convert", *args], check=True)


def exif_segment(orientation, big_endian):
    """APP1 "Exif\\0\\0" with a TIFF header and one directory: Make, then Orientation."""
    e = ">" if big_endian else "<"
    entries = [
        (0x010F, 2, 4, b"qv\0\0"),                          # Make, ASCII, inside the entry
        (0x0112, 3, 1, struct.pack(e + "HH", orientation, 0)),  # Orientation, one SHORT
    ]
    tiff = (b"MM" if big_endian else b"II") + struct.pack(e + "HI", 42, 8)
    tiff += struct.pack(e + "H", len(entries))
    for tag, kind, count, value in entries:
        tiff += struct.pack(e + "HHI", tag, kind, count) + value
    tiff += struct.pack(e + "I", 0)  # no next directory
    body = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


def with_exif(jpeg, segment):
    assert jpeg[:2] == b"\xff\xd8"
    return jpeg[:2] + segment + jpeg[2:]


def main():
    os.makedirs(out, exist_ok=True)
    common = ["-strip", "+set", "date:create", "+set", "date:modify"]
    # Smooth colour with some edges, odd sizes so that the scaled sizes round up.
    magick("-seed", "7", "-size", "203x150", "plasma:fractal", "-blur", "0x2", *common,
           "-sampling-factor", "1x1", "-quality", "92", os.path.join(out, "photo.jpg"))
    with tempfile.TemporaryDirectory() as work:
        small = os.path.join(work, "small.jpg")
        magick("-size", "8x6", "xc:#3060C0", *common, "-quality", "90", small)
        with open(small, "rb") as f:
            jpeg = f.read()
        for orientation in range(1, 9):
            # One of them big-endian, the rest little-endian as most cameras write.
            segment = exif_segment(orientation, big_endian=orientation == 6)
            with open(os.path.join(out, f"orientation-{orientation}.jpg"), "wb") as f:
                f.write(with_exif(jpeg, segment))
        # The pattern of the newer formats, 32 x 24: red, green, blue and white quarters.
        quarters = os.path.join(work, "quarters.png")
        magick("-size", "16x12", "xc:red", "-size", "16x12", "xc:lime", "+append",
               "(", "-size", "16x12", "xc:blue", "-size", "16x12", "xc:white", "+append", ")", "-append",
               quarters)
        magick(quarters, "-orient", "LeftBottom", *common, "-compress", "none",
               os.path.join(out, "orientation-8.tif"))
        for name in ("quarters.gif", "quarters.bmp", "quarters.ico"):
            magick(quarters, *common, os.path.join(out, name))
        magick(quarters, *common, "-define", "webp:lossless=true", os.path.join(out, "quarters.webp"))
        magick(quarters, *common, "-quality", "90", os.path.join(out, "quarters.heic"))
        magick(quarters, *common, "-quality", "90", os.path.join(out, "quarters.avif"))


if __name__ == "__main__":
    sys.exit(main())
