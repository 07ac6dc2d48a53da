#!/usr/bin/env python3
"""Writes the small generated seeds of the loader harnesses into fuzz/seeds/<harness>/.
The bundled samples and the test fixtures are seeds as well, read where they are."""
import os
import struct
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
