#!/usr/bin/env python3
"""Writes the small generated seeds of the harnesses into fuzz/seeds/<harness>/: a few hundred
bytes each, so that every run stays fast. Text harnesses get text only. The damaged-bitmap
fixtures of tests/fixtures/bmp are seeds as well, read where they are."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def put(harness, name, data):
    folder = os.path.join(root, harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# Definitions files: ANSI with CR LF, escapes and an accent; UTF-16 with its mark; odd lines.
put("definitions", "ansi.txt", b"; heading\r\n41,ball.bmp\r\n42,pictures\\\\star.png\r\n43,caf\xe9.gif\r\n")
put("definitions", "utf16.txt", "\ufeff41,a.bmp\r\n60,\u00e9t\u00e9.png\r\n-7,x\\ty\r\n".encode("utf-16-le"))
put("definitions", "odd.txt", b"41,\n,\n2147483647,max\n-2147483648,min\n99999999999,over\n41,again\n\\\n")
put("definitions", "bundled.txt", b"".join(b"%d,%s\r\n" % (41 + i, name) for i, name in enumerate(
    [b"ball.bmp", b"star.bmp", b"heart.png", b"moon.jpg", b"flower.gif", b"gem.ico", b"fish.wmf"])))
put("definitions", "utf8.txt", "\ufeff41,\u00e9t\u00e9.png\n42,\u65e5\u672c.gif\n43,a\\tb\\nc\n".encode("utf-8"))


def bmp(width, height, bits, pixels, palette=b"", compression=0, top_down=False, masks=b""):
    header_size = 40
    info = struct.pack("<IiiHHIIiiII", header_size, width, -height if top_down else height, 1, bits,
                       compression, len(pixels), 2835, 2835, len(palette) // 4, 0)
    offset = 14 + len(info) + len(masks) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + masks + palette + pixels


grey = b"".join(struct.pack("<BBBB", v, v, v, 0) for v in (0, 255))
put("bmp", "mono.bmp", bmp(8, 2, 1, b"\xa5\x00\x00\x00\x5a\x00\x00\x00", grey))
put("bmp", "four.bmp", bmp(4, 2, 4, b"\x01\x23\x00\x00\x45\x67\x00\x00", grey * 8))
put("bmp", "eight.bmp", bmp(3, 2, 8, b"\x00\x01\x00\x00\x01\x00\x01\x00", grey))
put("bmp", "rle8.bmp", bmp(4, 2, 8, b"\x04\x01\x00\x00\x02\x00\x00\x02\x00\x01", grey, compression=1))
put("bmp", "rle4.bmp", bmp(4, 2, 4, b"\x04\x12\x00\x00\x00\x04\x12\x30\x00\x01", grey * 8, compression=2))
put("bmp", "rgb24-topdown.bmp", bmp(2, 2, 24, b"\xff\x00\x00\x00\xff\x00\x00\x00\x00\x00\xff\x00\xff\xff\xff\x00", top_down=True))
put("bmp", "rgb16-bitfields.bmp", bmp(2, 1, 16, b"\x1f\x00\xe0\x03", compression=3,
                                      masks=struct.pack("<III", 0x7C00, 0x03E0, 0x001F)))
put("bmp", "argb32.bmp", bmp(1, 1, 32, b"\x10\x20\x30\x80"))


def png(width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


put("picture", "rgba.png", png(2, 2, [b"\xff\x00\x00\xff\x00\xff\x00\x00", b"\x00\x00\xff\x80\xff\xff\xff\xff"]))
put("picture", "tiny.gif", b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00"
    b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
put("picture", "mono.bmp", bmp(8, 1, 1, b"\xa5\x00\x00\x00", grey))


def wmf(records, bbox=(0, 0, 100, 80), inch=1440):
    body = b"".join(struct.pack("<IH", 3 + len(params), kind) + b"".join(struct.pack("<h", p) for p in params)
                    for kind, params in records) + struct.pack("<IH", 3, 0)
    words = (len(body) + 18) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, words, 2, 8, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, *bbox, inch, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack_from("<H", placeable, i)[0]
    return placeable + struct.pack("<H", checksum) + header + body


put("metafile", "shapes.wmf", wmf([
    (0x0103, [8]),                       # SETMAPMODE anisotropic
    (0x020B, [0, 0]), (0x020C, [80, 100]),  # window origin and extent
    (0x02FC, [0, 0x00FF, 0x0000, 0]),     # CREATEBRUSHINDIRECT solid
    (0x02FA, [0, 1, 0, 0x0000, 0]),       # CREATEPENINDIRECT
    (0x012D, [0]), (0x012D, [1]),         # SELECTOBJECT both
    (0x041B, [70, 90, 10, 10]),           # RECTANGLE
    (0x0418, [60, 80, 20, 20]),           # ELLIPSE
    (0x0324, [3, 0, 0, 50, 0, 25, 40]),   # POLYGON
    (0x0817, [0, 0, 0, 100, 80, 100, 0, 0]),  # ARC
    (0x0521, [2, 0x6968, 5, 5]),          # TEXTOUT "hi"
    (0x01F0, [0]),                        # DELETEOBJECT
]))
put("metafile", "negative-box.wmf", wmf([(0x041B, [-5, -5, 5, 5])], bbox=(-100, -100, 100, 100), inch=96))

# Registry files: every value kind, a damaged line, a BOM with CR LF.
put("registry", "all-kinds.reg", (
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CURRENT_USER\\Software\\Zelkor_Programs\\qvScreenSaver]\n"
    "\"Path\"=\"\\\\home\\\\ann\\\\saver\"\n\"File\"=\"qvScreenSaver.txt\"\n"
    "\"GraphicMode\"=dword:00000002\n\"Note\"=hex(1):61,00,0a,00,62,00,00,00\n"
    "\"Blob\"=hex:01,02,ff\n@=\"default\"\n\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,\\\n"
    "  10,11,12\n\n[HKEY_CURRENT_USER\\Software\\Empty]\n").encode())
put("registry", "damaged.reg", b"\xef\xbb\xbfWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n"
    b"\"x\"=dword:123\r\n\"y\"=\"unterminated\r\n[HKEY_LOCAL_MACHINE\\B]\r\n\"z\"=hex(7):41,00,00,00\r\n"
    b"\"\\q\"=\"\\u\"\r\n[HKEY_CURRENT_USER\\C\r\n\"w\"=hex:,\r\n")


# ---- Every format the picture loaders read, small -------------------------------------------

def emf(records, frame=(0, 0, 2000, 1500), bounds=(0, 0, 75, 56)):
    """An enhanced metafile of (type, body) records, with its header and end record."""
    body = b"".join(struct.pack("<II", kind, 8 + len(data)) + data for kind, data in records)
    eof = struct.pack("<IIIII", 14, 20, 0, 0, 20)
    total = 88 + len(body) + len(eof)
    header = struct.pack("<II4i4iIIIIHHIIIiiii", 1, 88, *bounds, *frame, 0x464D4520, 0x10000, total,
                         len(records) + 2, 4, 0, 0, 0, 0, 1024, 768, 320, 240)
    return header + body + eof


def points16(*xy):
    return struct.pack("<4iI", 0, 0, 100, 100, len(xy) // 2) + struct.pack("<%dh" % len(xy), *xy)


def logfont(height, face):
    name = face.encode("utf-16-le").ljust(64, b"\0")
    return struct.pack("<5i8B", height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0) + name


def text_out(x, y, text):
    chars = text.encode("utf-16-le")
    padded = chars + b"\0" * (-len(chars) % 4)
    off_string = 76
    off_dx = off_string + len(padded)
    return (struct.pack("<4iIff", 0, 0, 100, 100, 1, 1.0, 1.0) +
            struct.pack("<iiIIIiiiiI", x, y, len(text), off_string, 0, 0, 0, 0, 0, off_dx) +
            padded + struct.pack("<%dI" % len(text), *([8] * len(text))))


def stretch_dibits(x, y, w, h):
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, w * h * 4, 0, 0, 0, 0)
    bits = b"".join(struct.pack("<I", 0x00FF0000 >> (8 * ((i + j) % 3))) for j in range(h) for i in range(w))
    off_info = 80
    return (struct.pack("<4i6i4I2I2i", 0, 0, 100, 100, x, y, 0, 0, w, h, off_info, 40, off_info + 40, len(bits),
                        0, 0x00CC0020, w * 4, h * 4) + info + bits)


emf_shapes = emf([
    (17, struct.pack("<I", 8)),                              # SETMAPMODE anisotropic
    (9, struct.pack("<ii", 200, 150)), (10, struct.pack("<ii", 0, 0)),  # window extent, origin
    (11, struct.pack("<ii", 75, 56)), (12, struct.pack("<ii", 0, 0)),   # viewport extent, origin
    (33, b""),                                               # SAVEDC
    (38, struct.pack("<IIiiI", 1, 0, 3, 0, 0x000000FF)),     # CREATEPEN
    (39, struct.pack("<IIII", 2, 0, 0x0000FF00, 0)),         # CREATEBRUSHINDIRECT
    (37, struct.pack("<I", 1)), (37, struct.pack("<I", 2)),  # SELECTOBJECT
    (43, struct.pack("<4i", 10, 10, 90, 60)),                # RECTANGLE
    (42, struct.pack("<4i", 20, 20, 120, 100)),              # ELLIPSE
    (44, struct.pack("<4i2i", 5, 5, 60, 40, 10, 10)),        # ROUNDRECT
    (45, struct.pack("<4i4i", 0, 0, 100, 80, 100, 0, 0, 80)),  # ARC
    (46, struct.pack("<4i4i", 0, 0, 100, 80, 0, 0, 100, 80)),  # CHORD
    (47, struct.pack("<4i4i", 50, 50, 150, 130, 150, 50, 50, 50)),  # PIE
    (86, points16(0, 0, 50, 10, 25, 60)),                    # POLYGON16
    (87, points16(0, 100, 100, 0, 150, 140)),                # POLYLINE16
    (27, struct.pack("<ii", 5, 140)), (54, struct.pack("<ii", 195, 5)),  # MOVETOEX, LINETO
    (19, struct.pack("<I", 2)), (18, struct.pack("<I", 1)),  # SETPOLYFILLMODE winding, SETBKMODE
    (24, struct.pack("<I", 0x00FFFFFF)), (25, struct.pack("<I", 0)),  # text and background colours
    (22, struct.pack("<I", 0)),                              # SETTEXTALIGN
    (82, struct.pack("<I", 3) + logfont(-20, "Sans")),       # EXTCREATEFONTINDIRECTW
    (37, struct.pack("<I", 3)),
    (84, text_out(10, 110, "qv")),                           # EXTTEXTOUTW
    (37, struct.pack("<I", 0x80000000 | 5)),                 # the stock null brush
    (40, struct.pack("<I", 2)),                              # DELETEOBJECT
    (34, struct.pack("<i", -1)),                             # RESTOREDC
])
put("emf", "shapes.emf", emf_shapes)
put("emf", "stretchdibits.emf", emf([(81, stretch_dibits(10, 10, 4, 3))]))
put("emf", "empty.emf", emf([]))
put("emf", "negative-frame.emf", emf([(43, struct.pack("<4i", -10, -10, 10, 10))], frame=(-500, -500, 500, 500),
                                      bounds=(-20, -20, 20, 20)))


def tiff(width, height, photometric, samples, pixels, compression=1):
    """A little-endian baseline TIFF, one strip."""
    entries = []
    extra = b""
    base = 8

    def entry(tag, kind, count, value):
        entries.append(struct.pack("<HHI", tag, kind, count) + value)

    ifd_size = 2 + 10 * 12 + 4
    data_at = base + ifd_size
    bits_at = data_at
    bits_value = struct.pack("<HH", 8, 0)
    if samples == 3:
        extra += struct.pack("<HHH", 8, 8, 8)
        bits_value = struct.pack("<I", bits_at)
    strip_at = data_at + len(extra) + (len(extra) % 2)
    entry(256, 3, 1, struct.pack("<HH", width, 0))
    entry(257, 3, 1, struct.pack("<HH", height, 0))
    entry(258, 3, samples, bits_value)
    entry(259, 3, 1, struct.pack("<HH", compression, 0))
    entry(262, 3, 1, struct.pack("<HH", photometric, 0))
    entry(273, 4, 1, struct.pack("<I", strip_at))
    entry(277, 3, 1, struct.pack("<HH", samples, 0))
    entry(278, 3, 1, struct.pack("<HH", height, 0))
    entry(279, 4, 1, struct.pack("<I", len(pixels)))
    entry(284, 3, 1, struct.pack("<HH", 1, 0))
    ifd = struct.pack("<H", len(entries)) + b"".join(entries) + struct.pack("<I", 0)
    return b"II*\0" + struct.pack("<I", base) + ifd + extra + b"\0" * (len(extra) % 2) + pixels


put("picture", "rgb.tiff", tiff(2, 2, 2, 3, b"\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff"))
put("picture", "grey.tiff", tiff(4, 2, 1, 1, bytes([0, 64, 128, 255, 255, 128, 64, 0])))
put("picture", "packbits.tiff", tiff(4, 2, 1, 1, b"\x03\x00\x40\x80\xff\xfd\x10", compression=32773))


def huffman_codes(bits, values):
    """The canonical codes of a JPEG Huffman table: symbol -> (code, length)."""
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def jpeg(width, height, blocks):
    """A baseline JPEG of flat 8 x 8 blocks: blocks[component] lists each block's level
    (0-255) in MCU order, every coefficient but DC zero, quantisers 1."""
    dc_bits = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
    dc_values = list(range(12))
    ac_bits = [1] + [0] * 15  # one code: end of block
    ac_values = [0]
    dc, ac = huffman_codes(dc_bits, dc_values), huffman_codes(ac_bits, ac_values)
    out, bitcount, acc = bytearray(), 0, 0

    def emit(value, length):
        nonlocal bitcount, acc
        for i in range(length - 1, -1, -1):
            acc = acc << 1 | (value >> i) & 1
            bitcount += 1
            if bitcount == 8:
                out.append(acc)
                if acc == 0xFF:
                    out.append(0)
                bitcount, acc = 0, 0

    previous = [0] * len(blocks)
    for mcu in range(len(blocks[0])):
        for c, levels in enumerate(blocks):
            coefficient = 8 * (levels[mcu] - 128)
            diff = coefficient - previous[c]
            previous[c] = coefficient
            category = abs(diff).bit_length()
            emit(*dc[category])
            if category:
                emit(diff if diff > 0 else diff + (1 << category) - 1, category)
            emit(*ac[0])
    while bitcount:
        emit(1, 1)
    n = len(blocks)

    def segment(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body

    sof = struct.pack(">BHHB", 8, height, width, n) + b"".join(bytes([i + 1, 0x11, 0]) for i in range(n))
    dht = (bytes([0x00]) + bytes(dc_bits) + bytes(dc_values) + bytes([0x10]) + bytes(ac_bits) + bytes(ac_values))
    sos = bytes([n]) + b"".join(bytes([i + 1, 0x00]) for i in range(n)) + bytes([0, 63, 0])
    return (b"\xff\xd8" + segment(0xDB, b"\x00" + b"\x01" * 64) + segment(0xC0, sof) + segment(0xC4, dht) +
            segment(0xDA, sos) + bytes(out) + b"\xff\xd9")


put("picture", "grey.jpg", jpeg(16, 8, [[30, 220]]))
put("picture", "colour.jpg", jpeg(16, 16, [[76, 150, 29, 255], [85, 44, 255, 128], [255, 21, 107, 128]]))


def ico(entries):
    """An icon file of (width, height, image bytes) entries."""
    head = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    directory, images = b"", b""
    for width, height, image in entries:
        directory += struct.pack("<BBBBHHII", width, height, 0, 0, 1, 32, len(image), offset + len(images))
        images += image
    return head + directory + images


def icon_dib(width, height, pixels):
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    mask = b"\0" * (((width + 31) // 32) * 4 * height)
    return info + pixels + mask


put("picture", "argb.ico", ico([(2, 2, icon_dib(2, 2, b"\x00\x00\xff\xff\x00\xff\x00\x80\xff\x00\x00\x00\xff\xff\xff\xff"))]))
put("picture", "png-inside.ico", ico([(2, 2, png(2, 2, [b"\xff\x00\x00\xff\x00\xff\x00\x00",
                                                         b"\x00\x00\xff\x80\xff\xff\xff\xff"]))]))
put("picture", "rgb24.bmp", bmp(2, 2, 24, b"\xff\x00\x00\x00\xff\x00\x00\x00\x00\x00\xff\x00\xff\xff\xff\x00"))
put("picture", "rle8.bmp", bmp(4, 2, 8, b"\x04\x01\x00\x00\x02\x00\x00\x02\x00\x01", grey, compression=1))
put("picture", "shapes.wmf", open(os.path.join(root, "metafile", "shapes.wmf"), "rb").read())
put("picture", "shapes.emf", emf_shapes)
put("picture", "two-frames.gif", b"GIF89a\x02\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
    b"!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    b"!\xf9\x04\x04\x0a\x00\x00\x00,\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x01\x00"
    b"!\xf9\x04\x05\x0a\x00\x01\x00,\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x8c\x01\x00;")

# WebP, HEIF and AVIF, which gdk-pixbuf reads through its webp, heif and avif loaders: written by
# their encoders (Debian's webp, libheif-examples, libavif-bin) from one 16 x 12 picture, its
# top-left corner transparent. Without an encoder its seeds stay as they are.
def encoded_pictures():
    def pixel(x, y):
        if x < 4 and y < 4:
            return b"\0\0\0\0"
        if x < 8:
            return b"\xff\0\0\xff"
        return b"\0\0\xff\xff" if y < 6 else b"\xff\xff\xff\xff"
    rows = [b"".join(pixel(x, y) for x in range(16)) for y in range(12)]
    opaque_rows = [b"".join(pixel(x, y)[:3] + b"\xff" for x in range(16)) for y in range(12)]
    with tempfile.TemporaryDirectory() as work:
        alpha, opaque = os.path.join(work, "alpha.png"), os.path.join(work, "opaque.png")
        with open(alpha, "wb") as f:
            f.write(png(16, 12, rows))
        with open(opaque, "wb") as f:
            f.write(png(16, 12, opaque_rows))
        for name, command in [
                ("lossless-alpha.webp", ["cwebp", "-quiet", "-lossless", "-exact", alpha, "-o"]),
                ("lossy-alpha.webp", ["cwebp", "-quiet", "-q", "50", "-alpha_q", "50", alpha, "-o"]),
                ("alpha.heic", ["heif-enc", "-q", "20", alpha, "-o"]),
                ("opaque.heic", ["heif-enc", "-q", "20", "--no-alpha", opaque, "-o"]),
                ("alpha.avif", ["avifenc", "-j", "1", "-s", "10", "--min", "30", "--max", "50", "--minalpha", "30",
                                "--maxalpha", "50", "-y", "420", alpha, "-o"]),
                ("grey.avif", ["avifenc", "-j", "1", "-s", "10", "--min", "40", "--max", "50", "-y", "400", opaque,
                               "-o"])]:
            target = os.path.join(work, name)
            try:
                subprocess.run(command + [target], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            except (OSError, subprocess.CalledProcessError):
                print("make-seeds: %s not written (no %s)" % (name, command[0]), file=sys.stderr)
                continue
            with open(target, "rb") as f:
                put("picture", name, f.read())


encoded_pictures()

# The sprites harness: three bytes of placement, then a picture of every kind.
for name in sorted(os.listdir(os.path.join(root, "picture"))):
    with open(os.path.join(root, "picture", name), "rb") as f:
        put("sprites", name, b"\x20\x10\x60" + f.read())
for name in ("mono.bmp", "four.bmp", "rgb16-bitfields.bmp", "argb32.bmp"):
    with open(os.path.join(root, "bmp", name), "rb") as f:
        put("sprites", "bitmap-" + name, b"\x05\x3a\xa0" + f.read())

# The command line: the line, then after a line break the XSCREENSAVER_WINDOW variable.
for i, line in enumerate([b"/s", b"/S", b"-s", b"/p 1234", b"/l:0x1F", b"/c", b"/c:42", b"-c 0x10", b"/a", b"/a 7",
                          b"", b"-root", b"--root -fps", b"-window-id 0x400007", b"--window-id=12345 --fps",
                          b"-fps /s", b"\n0x2a00005", b"-root\n77", b"/p", b"/p 0", b"/p 4294967296", b"/x",
                          b"/s extra", b"/c:", b"-window-id", b"\n", b"/" + b"q" * 1100]):
    put("cmdline", "line%02d.txt" % i, line)


# The settings store: operations of regstore.cpp (kind = op % 6, key = op >> 3, name = op >> 5).
def op(kind, key, name):
    return bytes([next(o for o in range(256) if o % 6 == kind and (o >> 3) % 3 == key and (o >> 5) % 5 == name)])


def store_op(key, name, spelling, type_index, data):
    return op(0, key, name) + bytes([spelling, type_index, len(data)]) + data


put("regstore", "store-read.bin", store_op(0, 1, 0, 0, "C:\\pics\0".encode("utf-16-le")) + op(1, 0, 1) + b"\x01" +
    store_op(1, 2, 1, 3, b"\x02\x00\x00\x00") + op(1, 1, 2) + b"\x00")
put("regstore", "damage.bin", store_op(0, 0, 0, 2, b"\x01\x02") + op(4, 0, 0) + b"\x00" + bytes([20]) +
    b"[HKEY_CURRENT_USER\\So" + b"\"x\"=dword:1\n" + b"\0" * 7 + store_op(0, 3, 0, 4, b"abc") + op(1, 0, 3) + b"\x00")
put("regstore", "locked.bin", store_op(2, 4, 0, 5, b"12345678") + op(5, 1, 1) + b"\x01\x00\x04\x01\x00\x00\x00" +
    b"\x78\x56\x34\x12" + op(1, 1, 1) + b"\x00")
put("regstore", "delete.bin", store_op(0, 1, 0, 0, b"a\0") + op(2, 0, 1) + b"\x01" + op(3, 0, 0) + b"\x00" +
    op(1, 0, 1) + b"\x00")


# The settings accessors: (name | type << 3, length, bytes) up to three times, then the mode
# (1: string, 2: write the default) and the default number.
def value(name, type_index, data):
    return bytes([name | type_index << 3, len(data)]) + data


put("settings", "path.bin", value(0, 0, "\\home\\ann\\pics\0".encode("utf-16-le")) + b"\x03" + b"\0\0\0\0")
put("settings", "mode-string.bin", value(2, 0, "2\0".encode("utf-16-le")) + b"\x02" + b"\x02\0\0\0")
put("settings", "short-number.bin", value(2, 2, b"\x02\x00") + b"\x02" + b"\x02\0\0\0")
put("settings", "qword.bin", value(3, 5, b"\x00\x01\0\0\0\0\0\0") + value(4, 3, b"\xff\xff\xff\xff") + b"\x00" + b"\0\0\0\0")
put("settings", "long-path.bin", bytes([0, 255]) + "x".encode("utf-16-le") * 268 + b"\x01" + b"\0\0\0\0")
