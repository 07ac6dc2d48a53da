#!/usr/bin/env python3
"""Draws the saver's own sample sprites and writes them into samples/ in every format the
loader must read: BMP (24 and 8 bit), PNG with transparency, JPEG, GIF, ICO and a placeable WMF.

Standard library only, so the committed files can be regenerated anywhere; the JPEG and GIF
encoders are written out here for that reason. The saver keys each image on its own corner
pixel; every sprite here is 128 x 128 on magenta, which is in its top-left and bottom-left
pixels. In the PNG and the GIF those pixels are transparent and keep magenta as their colour;
the icon stores them as transparent black, as icons do, because some players treat icon pixels
as premultiplied by their alpha.

The JPEG is the exception: lossy coding moves the pixels of an 8 x 8 block that holds an edge,
and a background pixel moved off the key by a level is no longer keyed out. So its key, white,
fills only whole blocks: with 4:4:4 sampling at quality 100 a flat block of a grey decodes to
exactly that grey in any decoder, and blocks never bleed into each other. Where a block holds
part of the figure, the rest of it is a night colour near the saver's dark background with a
faint glow, far from white, so no decoded pixel lands near the key.

Usage: tools/make-samples.py [output folder]   (default: samples/ beside tools/)
"""

import math
import os
import struct
import sys
import zlib

SIZE = 128
KEY = (255, 0, 255)
JPEG_KEY = (255, 255, 255)
# Around the JPEG figure, inside the blocks it touches: near the middle of the saver's
# background range (red 0..67, green 0..59, blue 0..73).
NIGHT = (28, 26, 34)
BLOCK = 8


# ---- Drawing --------------------------------------------------------------------------------
# Pixels are sampled at their centres without anti-aliasing: hard edges keep the key colour
# exact next to the figure.

class Canvas:
    def __init__(self, width, height, colour):
        self.width = width
        self.height = height
        self.rgb = [[colour] * width for _ in range(height)]
        self.alpha = [[255] * width for _ in range(height)]

    def paint(self, inside, colour):
        """Paints every pixel whose centre satisfies inside(x, y); colour is a triple or a
        function of the centre."""
        for y in range(self.height):
            for x in range(self.width):
                cx, cy = x + 0.5, y + 0.5
                if inside(cx, cy):
                    self.rgb[y][x] = colour(cx, cy) if callable(colour) else colour

    def make_key_transparent(self):
        for y in range(self.height):
            for x in range(self.width):
                if self.rgb[y][x] == KEY:
                    self.alpha[y][x] = 0


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    """Even-odd rule, as GDI's ALTERNATE fill."""
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                result = not result
        return result
    return inside


def star_points(cx, cy, outer, inner, count=5):
    points = []
    for i in range(count * 2):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / count
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def ball():
    c = Canvas(SIZE, SIZE, KEY)
    cx, cy, r = 64, 64, 54
    light = (-0.45, -0.55, 0.70)
    norm = math.sqrt(sum(v * v for v in light))
    light = tuple(v / norm for v in light)

    def shade(x, y):
        nx, ny = (x - cx) / r, (y - cy) / r
        nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
        d = max(0.0, nx * light[0] + ny * light[1] + nz * light[2])
        specular = d ** 24
        i = 0.25 + 0.75 * d
        return tuple(min(255, int(base * i + 255 * specular * 0.8)) for base in (40, 110, 230))

    c.paint(disc(cx, cy, r), shade)
    return c


def star():
    c = Canvas(SIZE, SIZE, KEY)
    c.paint(polygon(star_points(64, 68, 62, 25)), (240, 120, 0))
    c.paint(polygon(star_points(64, 68, 46, 18)), (255, 210, 0))
    c.paint(disc(56, 56, 5), (255, 255, 255))
    return c


def heart():
    c = Canvas(SIZE, SIZE, KEY)

    def inside(x, y):
        u, v = (x - 64) / 50, -(y - 60) / 50
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0

    c.paint(inside, (220, 30, 60))
    c.paint(lambda x, y: ((x - 44) / 10) ** 2 + ((y - 40) / 6) ** 2 <= 1, (255, 200, 210))
    c.make_key_transparent()
    return c


def moon():
    c = Canvas(SIZE, SIZE, JPEG_KEY)
    outer, bite = disc(60, 64, 54), disc(92, 46, 44)
    c.paint(lambda x, y: outer(x, y) and not bite(x, y), MOON)
    c.paint(disc(34, 70, 8), (215, 195, 110))
    c.paint(disc(52, 98, 6), (215, 195, 110))
    keep_key_to_whole_blocks(c, JPEG_KEY, glow=MOON)
    return c


MOON = (250, 230, 140)


def keep_key_to_whole_blocks(c, key, glow, reach=4.0, strength=0.3):
    """Repaints the key pixels of every block that also holds the figure: the night colour,
    lit by glow near the figure and fading out over reach pixels."""
    figure = [[c.rgb[y][x] != key for x in range(c.width)] for y in range(c.height)]
    r = int(reach) + 1
    for by in range(0, c.height, BLOCK):
        for bx in range(0, c.width, BLOCK):
            cells = [(x, y) for y in range(by, by + BLOCK) for x in range(bx, bx + BLOCK)]
            if not any(figure[y][x] for (x, y) in cells):
                continue
            for (x, y) in cells:
                if figure[y][x]:
                    continue
                near = min((math.hypot(u - x, v - y)
                            for v in range(max(0, y - r), min(c.height, y + r + 1))
                            for u in range(max(0, x - r), min(c.width, x + r + 1))
                            if figure[v][u]), default=reach)
                light = strength * max(0.0, 1 - (near - 1) / reach) if near < reach else 0.0
                c.rgb[y][x] = tuple(int(round(n + (g - n) * light)) for n, g in zip(NIGHT, glow))


def flower():
    c = Canvas(SIZE, SIZE, KEY)
    c.paint(lambda x, y: 60 <= x <= 68 and y >= 64, (40, 160, 60))
    for i in range(6):
        a = i * math.pi / 3
        c.paint(disc(64 + 30 * math.cos(a), 56 + 30 * math.sin(a), 19), (255, 110, 180))
    c.paint(disc(64, 56, 15), (255, 215, 0))
    c.make_key_transparent()
    return c


def gem():
    c = Canvas(SIZE, SIZE, KEY)
    c.paint(polygon([(34, 20), (94, 20), (120, 50), (8, 50)]), (140, 235, 255))
    c.paint(polygon([(8, 50), (120, 50), (64, 120)]), (30, 120, 220))
    c.paint(polygon([(40, 50), (88, 50), (64, 120)]), (70, 170, 240))
    c.make_key_transparent()
    return c


# ---- BMP ------------------------------------------------------------------------------------

def bmp_file(info_header, palette, rows):
    offset = 14 + len(info_header) + len(palette)
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info_header + palette + pixels


def info_header(width, height, bits, image_bytes, colours_used=0):
    # 2835 pixels per metre is 72 dpi, what most tools write.
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_bytes, 2835, 2835,
                       colours_used, 0)


def bmp24(c):
    stride = (c.width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(c.height)):
        row = b"".join(bytes((b, g, r)) for (r, g, b) in c.rgb[y])
        rows.append(row + b"\0" * (stride - len(row)))
    return bmp_file(info_header(c.width, c.height, 24, stride * c.height), b"", rows)


def indexed(c):
    colours = []
    index = {}
    pixels = []
    for y in range(c.height):
        line = []
        for x in range(c.width):
            key = c.rgb[y][x] if c.alpha[y][x] else KEY
            if key not in index:
                index[key] = len(colours)
                colours.append(key)
            line.append(index[key])
        pixels.append(line)
    assert len(colours) <= 256, "too many colours for a palette"
    return colours, pixels


def bmp8(c):
    colours, pixels = indexed(c)
    palette = b"".join(bytes((b, g, r, 0)) for (r, g, b) in colours)
    palette += b"\0" * (4 * (256 - len(colours)))
    stride = (c.width + 3) & ~3
    rows = [bytes(pixels[y]) + b"\0" * (stride - c.width) for y in reversed(range(c.height))]
    return bmp_file(info_header(c.width, c.height, 8, stride * c.height), palette, rows)


# ---- PNG ------------------------------------------------------------------------------------

def png(c):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = bytearray()
    for y in range(c.height):
        raw.append(0)  # filter: none
        for x in range(c.width):
            raw.extend(c.rgb[y][x])
            raw.append(c.alpha[y][x])
    ihdr = struct.pack(">IIBBBBB", c.width, c.height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# ---- JPEG (baseline, 4:4:4, the example tables of the JPEG standard) ---------------------------

LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
          14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
          18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
          49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
            24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32

DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f0"
    "2433627282090a161718191a25262728292a3435363738393a434445464748494a"
    "535455565758595a636465666768696a737475767778797a838485868788898a"
    "92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7"
    "c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0"
    "156272d10a162434e125f11718191a262728292a35363738393a434445464748"
    "494a535455565758595a636465666768696a737475767778797a82838485868788"
    "898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5"
    "c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))


def zigzag():
    order = []
    for s in range(15):
        cells = [(i, s - i) for i in range(8) if 0 <= s - i < 8]
        order.extend(cells if s % 2 else reversed(cells))
    return [r * 8 + col for (r, col) in order]


ZIGZAG = zigzag()


def huffman_codes(table):
    bits, values = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def write(self, value, length):
        for i in reversed(range(length)):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # byte stuffing
                self.acc = self.count = 0

    def flush(self):
        while self.count:
            self.write(1, 1)


def magnitude(value):
    size = abs(value).bit_length()
    return size, (value if value >= 0 else value + (1 << size) - 1)


def jpeg(c, quality=100):
    scale = 200 - 2 * quality if quality >= 50 else 5000 // quality
    tables = [[max(1, min(255, (q * scale + 50) // 100)) for q in base]
              for base in (LUMA_Q, CHROMA_Q)]
    cos = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]
    planes = [[[0.0] * c.width for _ in range(c.height)] for _ in range(3)]
    for y in range(c.height):
        for x in range(c.width):
            r, g, b = c.rgb[y][x]
            planes[0][y][x] = 0.299 * r + 0.587 * g + 0.114 * b - 128
            planes[1][y][x] = -0.168736 * r - 0.331264 * g + 0.5 * b
            planes[2][y][x] = 0.5 * r - 0.418688 * g - 0.081312 * b
    huff = [(huffman_codes(DC_LUMA), huffman_codes(AC_LUMA)),
            (huffman_codes(DC_CHROMA), huffman_codes(AC_CHROMA))]
    writer = BitWriter()
    previous_dc = [0, 0, 0]
    for by in range(0, c.height, 8):
        for bx in range(0, c.width, 8):
            for comp in range(3):
                block = [planes[comp][by + y][bx + x] for y in range(8) for x in range(8)]
                coeffs = []
                for v in range(8):
                    for u in range(8):
                        s = sum(block[y * 8 + x] * cos[u][x] * cos[v][y]
                                for y in range(8) for x in range(8))
                        cu = math.sqrt(0.5) if u == 0 else 1.0
                        cv = math.sqrt(0.5) if v == 0 else 1.0
                        coeffs.append(0.25 * cu * cv * s)
                q = tables[0 if comp == 0 else 1]
                quant = [int(round(coeffs[i] / q[i])) for i in range(64)]
                zz = [quant[i] for i in ZIGZAG]
                dc_codes, ac_codes = huff[0 if comp == 0 else 1]
                diff = zz[0] - previous_dc[comp]
                previous_dc[comp] = zz[0]
                size, bits = magnitude(diff)
                writer.write(*dc_codes[size])
                writer.write(bits, size)
                run = 0
                for k in range(1, 64):
                    if zz[k] == 0:
                        run += 1
                        continue
                    while run > 15:
                        writer.write(*ac_codes[0xF0])
                        run -= 16
                    size, bits = magnitude(zz[k])
                    writer.write(*ac_codes[(run << 4) | size])
                    writer.write(bits, size)
                    run = 0
                if run:
                    writer.write(*ac_codes[0x00])
    writer.flush()

    def segment(marker, data):
        return struct.pack(">BBH", 0xFF, marker, len(data) + 2) + data

    out = b"\xff\xd8"
    out += segment(0xE0, b"JFIF\0" + struct.pack(">BBBHHBB", 1, 1, 0, 1, 1, 0, 0))
    for i, t in enumerate(tables):
        out += segment(0xDB, bytes([i]) + bytes(t[k] for k in ZIGZAG))
    out += segment(0xC0, struct.pack(">BHHB", 8, c.height, c.width, 3) +
                   bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for cls_id, table in ((0x00, DC_LUMA), (0x10, AC_LUMA), (0x01, DC_CHROMA),
                          (0x11, AC_CHROMA)):
        out += segment(0xC4, bytes([cls_id]) + bytes(table[0]) + bytes(table[1]))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    return out + bytes(writer.out) + b"\xff\xd9"


# ---- GIF (GIF89a, one frame, LZW, the key colour as the transparent index) -------------------

def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out = bytearray()
    acc = count = 0

    def emit(code, size):
        nonlocal acc, count
        acc |= code << count
        count += size
        while count >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            count -= 8

    def fresh():
        return {(i,): i for i in range(clear)}, end + 1, min_size + 1

    table, next_code, size = fresh()
    emit(clear, size)
    word = ()
    for k in indices:
        candidate = word + (k,)
        if candidate in table:
            word = candidate
            continue
        emit(table[word], size)
        table[candidate] = next_code
        # The decoder learns each code one step later, so the width grows once the code
        # just assigned no longer fits.
        if next_code == (1 << size) and size < 12:
            size += 1
        next_code += 1
        word = (k,)
        if next_code >= 4000:  # start afresh well before the 12-bit table is full
            emit(table[word], size)
            emit(clear, size)
            table, next_code, size = fresh()
            word = ()
    if word:
        emit(table[word], size)
    emit(end, size)
    if count:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(c):
    colours, pixels = indexed(c)
    assert colours[0] == KEY, "the key colour must be the first colour met"
    bits = max(1, (len(colours) - 1).bit_length())
    table = b"".join(bytes(col) for col in colours) + b"\0" * (3 * ((1 << bits) - len(colours)))
    min_size = max(2, bits)
    data = lzw([i for row in pixels for i in row], min_size)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", c.width, c.height, 0xF0 | (bits - 1), 0, 0) + table
            + b"\x21\xf9\x04\x01\x00\x00\x00\x00"  # graphic control: transparent index 0
            + b"\x2c" + struct.pack("<HHHHB", 0, 0, c.width, c.height, 0)
            + bytes([min_size]) + blocks + b"\x00\x3b")


# ---- ICO (one 32-bit image with alpha and its AND mask) ---------------------------------------

def ico(c):
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((c.width + 31) // 32) * 4
    for y in reversed(range(c.height)):
        bits = bytearray(mask_stride)
        for x in range(c.width):
            r, g, b = c.rgb[y][x]
            a = c.alpha[y][x]
            if a == 0:
                r = g = b = 0
            xor.extend((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask.extend(bits)
    image = info_header(c.width, c.height * 2, 32, len(xor) + len(mask)) + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", c.width % 256, c.height % 256, 0, 0, 1, 32, len(image), 22)
    return directory + entry + image


# ---- Placeable WMF ----------------------------------------------------------------------------

def wmf_fish():
    """A fish drawn with the records clip art uses, on a window of 1280 x 1280 units that the
    placeable header says is 128 x 128 pixels at 96 dpi (960 units per inch)."""
    records = []

    def record(function, *words):
        records.append(struct.pack("<IH", 3 + len(words), function) +
                       struct.pack("<%dH" % len(words), *(w & 0xFFFF for w in words)))

    def colour(r, g, b):
        return (r | g << 8), b  # a COLORREF as two little-endian words

    def brush(r, g, b):
        lo, hi = colour(r, g, b)
        record(0x02FC, 0, lo, hi, 0)  # CREATEBRUSHINDIRECT: BS_SOLID, colour, hatch

    def pen(style, width, r, g, b):
        lo, hi = colour(r, g, b)
        record(0x02FA, style, width, 0, lo, hi)  # CREATEPENINDIRECT

    def select(index):
        record(0x012D, index)

    def delete(index):
        record(0x01F0, index)

    def points(xy):
        return [v for p in xy for v in p]

    record(0x0103, 8)            # SETMAPMODE MM_ANISOTROPIC
    record(0x020B, 0, 0)         # SETWINDOWORG y, x
    record(0x020C, 1280, 1280)   # SETWINDOWEXT y, x
    record(0x0106, 1)            # SETPOLYFILLMODE ALTERNATE
    record(0x0102, 1)            # SETBKMODE TRANSPARENT
    pen(0, 0, *KEY)              # object 0: a thin pen of the key colour
    brush(*KEY)                  # object 1
    select(0)
    select(1)
    # The background is exactly the window, so the picture's bounds are its window.
    record(0x041B, 1280, 1280, 0, 0)               # RECTANGLE bottom, right, top, left
    pen(5, 0, 0, 0, 0)           # object 2: PS_NULL
    select(2)
    delete(0)
    brush(255, 140, 0)           # object 0 again: the body
    select(0)
    delete(1)
    record(0x0324, 3, *points([(900, 640), (1220, 360), (1220, 920)]))     # POLYGON: tail
    record(0x0324, 3, *points([(480, 380), (700, 160), (780, 400)]))       # POLYGON: fin
    record(0x0418, 940, 980, 340, 180)              # ELLIPSE: body
    brush(255, 255, 255)         # object 1 again: the eye
    select(1)
    record(0x0418, 640, 460, 480, 300)              # ELLIPSE: eye
    brush(0, 0, 0)               # object 3: the pupil
    select(3)
    record(0x0418, 600, 420, 530, 350)              # ELLIPSE: pupil
    pen(0, 20, 120, 40, 0)       # object 4: a 2-pixel brown pen
    select(4)
    record(0x0325, 3, *points([(200, 700), (280, 740), (360, 720)]))        # POLYLINE: mouth
    record(0x0214, 420, 640)     # MOVETO y, x
    record(0x0213, 860, 640)     # LINETO y, x: a gill
    select(2)
    for index in (4, 0, 1):
        delete(index)
    record(0x0000)               # EOF

    body = b"".join(records)
    words = 9 + len(body) // 2
    largest = max(len(r) // 2 for r in records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, words, 5, largest, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 1280, 1280, 960, 0)
    checksum = 0
    for (w,) in struct.iter_unpack("<H", placeable):
        checksum ^= w
    return placeable + struct.pack("<H", checksum) + header + body


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "samples")
    os.makedirs(folder, exist_ok=True)
    files = {
        "ball.bmp": bmp24(ball()),
        "star.bmp": bmp8(star()),
        "heart.png": png(heart()),
        "moon.jpg": jpeg(moon()),
        "flower.gif": gif(flower()),
        "gem.ico": ico(gem()),
        "fish.wmf": wmf_fish(),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        print("%-12s %6d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
