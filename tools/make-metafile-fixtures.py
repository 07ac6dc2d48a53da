#!/usr/bin/env python3
"""Exports the drawings of tests/fixtures/metafile/drawings/ with Inkscape and with LibreOffice
Draw as EMF and placeable WMF, beside each exporter's own PNG of the same drawing, which is
kept as a 24-bit BMP on white (the tests load it with LoadImageW on both targets).

Output, per exporter (inkscape/, libreoffice/): NAME.emf, NAME.wmf, NAME.bmp, and
placement.txt with one line "FILE LEFT TOP" per metafile: where the metafile's picture, at its
own size at 96 dpi, lies in the reference. Inkscape's pictures cover the page (0 0); LibreOffice
trims the page by the same margin on every side in its metafiles but not in its PNG, so its
pictures lie that margin in. OMIT below lists the metafiles left out, and why.

Needs inkscape, libreoffice-draw and imagemagick (apt-get install inkscape libreoffice-draw
imagemagick); the tests need none of them: the results are committed.
Usage: tools/make-metafile-fixtures.py
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures", "metafile")
DRAWINGS = os.path.join(FIXTURES, "drawings")
DPI = 96

# Metafiles whose exporter writes something other than its PNG shows, left out of the tests:
OMIT = {
    # WMF has no clip paths: Inkscape writes the clipped shapes whole.
    ("inkscape", "clipped.wmf"),
    # LibreOffice gives the WMF's fonts a width equal to their height, which GDI draws
    # stretched to that average character width.
    ("libreoffice", "text.wmf"),
}


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=300)


def page_pixels(svg):
    text = open(svg, encoding="utf-8").read()
    width = re.search(r'<svg[^>]*\swidth="([0-9.]+)"', text)
    height = re.search(r'<svg[^>]*\sheight="([0-9.]+)"', text)
    return float(width.group(1)), float(height.group(1))


def picture_pixels(metafile):
    """The picture's size in pixels at 96 dpi, as OleLoadPicture sizes it."""
    data = open(metafile, "rb").read()
    if data[:4] == b"\xd7\xcd\xc6\x9a":  # placeable WMF: bounds and units per inch
        left, top, right, bottom, inch = struct.unpack_from("<4hH", data, 6)
        return (right - left) * DPI / inch, (bottom - top) * DPI / inch
    left, top, right, bottom = struct.unpack_from("<4i", data, 24)  # EMF frame, 0.01 mm
    return (right - left) * DPI / 2540, (bottom - top) * DPI / 2540


def reference(png, bmp):
    run(["convert", png, "-background", "white", "-flatten", "-type", "TrueColor",
         "BMP3:" + bmp])


def inkscape(svg, name, out):
    for kind in ("emf", "wmf", "png"):
        extra = ["--export-dpi=%d" % DPI] if kind == "png" else []
        run(["inkscape", svg, "--export-type=" + kind,
             "--export-filename=" + os.path.join(out, name + "." + kind)] + extra)


def libreoffice(svg, name, out, profile):
    for kind in ("emf", "wmf", "png"):
        run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
             "--convert-to", kind, "--outdir", out, svg])


def main():
    names = sorted(f[:-4] for f in os.listdir(DRAWINGS) if f.endswith(".svg"))
    with tempfile.TemporaryDirectory() as scratch:
        profile = os.path.join(scratch, "profile")
        for exporter in ("inkscape", "libreoffice"):
            out = os.path.join(FIXTURES, exporter)
            os.makedirs(out, exist_ok=True)
            lines = []
            for name in names:
                svg = os.path.join(DRAWINGS, name + ".svg")
                work = os.path.join(scratch, exporter)
                os.makedirs(work, exist_ok=True)
                if exporter == "inkscape":
                    inkscape(svg, name, work)
                else:
                    libreoffice(svg, name, work, profile)
                reference(os.path.join(work, name + ".png"), os.path.join(out, name + ".bmp"))
                page = page_pixels(svg)
                for kind in ("emf", "wmf"):
                    if (exporter, name + "." + kind) in OMIT:
                        continue
                    shutil.copy(os.path.join(work, name + "." + kind), out)
                    size = picture_pixels(os.path.join(out, name + "." + kind))
                    margin = [0, 0]
                    if exporter == "libreoffice":
                        margin = [round((page[i] - size[i]) / 2) for i in (0, 1)]
                    lines.append("%s.%s %d %d" % (name, kind, margin[0], margin[1]))
            with open(os.path.join(out, "placement.txt"), "w") as f:
                f.write("\n".join(lines) + "\n")
            print("wrote", out)


if __name__ == "__main__":
    sys.exit(main())
