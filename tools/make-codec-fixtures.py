#!/usr/bin/env python3
"""Writes tests/fixtures/codecs/: small pictures in the codec formats, made by ImageMagick from
one pattern whose pixels the tests know, and two picture bombs (20000 x 20000, a few KB each)
written here, since no image program should be asked to make them.

The pattern, 16 x 12: the 4 x 4 top-left corner transparent, the rest of the left half red,
the right half blue above white; pixel (12, 9) green at alpha 200 (opaque for the saver) and
pixel (13, 9) green at alpha 50 (transparent). Grey pictures: black left, grey 128 right."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "tests", "fixtures", "codecs")
W, H = 16, 12


def rgba(x, y):
    if x < 4 and y < 4:
        return (0, 0, 0, 0)
    if (x, y) == (12, 9):
        return (0, 255, 0, 200)
    if (x, y) == (13, 9):
        return (0, 255, 0, 50)
    if x < 8:
        return (255, 0, 0, 255)
    return (0, 0, 255, 255) if y < 6 else (255, 255, 255, 255)


def grey(x, y):
    return 0 if x < 8 else 128


def pam(path, depth, pixel):
    tuple_type = {1: "GRAYSCALE", 2: "GRAYSCALE_ALPHA", 3: "RGB", 4: "RGB_ALPHA"}[depth]
    with open(path, "wb") as f:
        f.write(f"P7\nWIDTH {W}\nHEIGHT {H}\nDEPTH {depth}\nMAXVAL 255\nTUPLTYPE {tuple_type}\nENDHDR\n".encode())
        for y in range(H):
            for x in range(W):
                f.write(bytes(pixel(x, y)))


def magick(source, target, *options, coder=""):
    common = ["-define", "png:exclude-chunks=date,time", "+set", "date:create", "+set", "date:modify"]
    subprocess.run(["convert", source, *common, *options, coder + os.path.join(out, target)], check=True)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bomb(side):
    # 1-bit grey, every row its filter byte and zeros: a real, decodable picture.
    row = b"\0" * (1 + (side + 7) // 8)
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
    header = struct.pack(">IIBBBBB", side, side, 1, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data) + png_chunk(b"IEND", b"")


def tiff_bomb(side):
    # Little-endian, one strip of 1-bit white-is-zero rows, deflate-compressed.
    row = b"\0" * ((side + 7) // 8)
    packer = zlib.compressobj(9)
    strip = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
    entries = [  # tag, type (3 SHORT, 4 LONG), value
        (256, 4, side), (257, 4, side), (258, 3, 1), (259, 3, 8), (262, 3, 0),
        (273, 4, 0), (277, 3, 1), (278, 4, side), (279, 4, len(strip)),
    ]
    ifd_offset = 8
    strip_offset = ifd_offset + 2 + len(entries) * 12 + 4
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        if tag == 273:
            value = strip_offset
        ifd += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    ifd += struct.pack("<I", 0)
    return b"II*\0" + struct.pack("<I", ifd_offset) + ifd + strip


def main():
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        colour = os.path.join(work, "colour.pam")
        opaque = os.path.join(work, "opaque.pam")
        greys = os.path.join(work, "grey.pam")
        grey_alpha = os.path.join(work, "greyalpha.pam")
        pam(colour, 4, rgba)
        pam(opaque, 3, lambda x, y: rgba(x, y)[:3] if rgba(x, y)[3] >= 128 else (255, 0, 0))
        pam(greys, 1, lambda x, y: (grey(x, y),))
        pam(grey_alpha, 2, lambda x, y: (grey(x, y), 0 if x < 4 and y < 4 else 255))
        magick(colour, "palette-trns.png", coder="PNG8:")
        magick(greys, "grey.png", "-define", "png:color-type=0", "-depth", "8")
        magick(grey_alpha, "grey-alpha.png", "-define", "png:color-type=4", "-depth", "8")
        magick(colour, "rgba.png", coder="PNG32:")
        magick(colour, "rgba16.png", "-depth", "16", coder="PNG64:")
        magick(colour, "interlaced.png", "-interlace", "PNG", coder="PNG32:")
        magick(opaque, "rgb.tif", "-compress", "lzw")
    with open(os.path.join(out, "rgba.png"), "rb") as f:
        png = f.read()
    with open(os.path.join(out, "png-named.jpg"), "wb") as f:
        f.write(png)
    with open(os.path.join(out, "bomb-20000.png"), "wb") as f:
        f.write(png_bomb(20000))
    with open(os.path.join(out, "bomb-20000.tif"), "wb") as f:
        f.write(tiff_bomb(20000))


if __name__ == "__main__":
    sys.exit(main())
