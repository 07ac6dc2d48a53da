#!/usr/bin/env python3
"""Starts one saver run and watches it: the time from the start to the first screen that shows
a sprite, and the process's peak resident memory (VmHWM, what /usr/bin/time -v reports as the
maximum resident set size). Prints "first_ms peak_kib outcome" on one line; first_ms is -1 when
no sprite showed.

A screen shows a sprite when a sample of its pixels (xwd of the root window) holds more than
SPRITE_COLOURS colours: the saver's background is one colour, and before the saver the root of
an Xvfb started with -br is black, while a photo has thousands.

The machine may be shared: a run is stopped as soon as the memory the kernel reports available
falls below --min-free-mb, and the outcome says so.

Usage: photos_watch.py [--timeout S] [--settle S] [--min-free-mb N] [--log FILE] [--shot FILE]
                       -- COMMAND...
"""

import argparse
import array
import os
import signal
import struct
import subprocess
import sys
import time

SPRITE_COLOURS = 64
SAMPLE_STEP = 97  # every 97th pixel: some 21,000 of 1920 x 1080, a prime so no column repeats


def screen_colours():
    """Distinct colours in a sample of the root window (-1 when it cannot be read), and the
    window's xwd picture."""
    shot = subprocess.run(["xwd", "-root", "-silent"], capture_output=True).stdout
    if len(shot) < 100:
        return -1, shot
    fields = struct.unpack(">25I", shot[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bits_per_pixel, bytes_per_line, colours = fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        return -1, shot
    start = header_size + 12 * colours
    data = shot[start:start + bytes_per_line * height]
    pixels = array.array("I")
    pixels.frombytes(data[: len(data) // 4 * 4])
    return len({p & 0xFFFFFF for p in pixels[::SAMPLE_STEP]}), shot


def available_mb():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) // 1024
    return 1 << 30


def peak_kib(pid, last):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return max(last, int(line.split()[1]))
    except OSError:
        pass
    return last


def stop(process):
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=180)
    parser.add_argument("--settle", type=float, default=2)
    parser.add_argument("--min-free-mb", type=int, default=3072)
    parser.add_argument("--log", default=os.devnull)
    parser.add_argument("--shot", help="where to keep the first screen with a sprite (xwd)")
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()

    with open(options.log, "wb") as log:
        start = time.monotonic()
        process = subprocess.Popen(options.command, stdout=log, stderr=subprocess.STDOUT)
        first_ms, peak, outcome = -1, 0, "no sprite in %.0f s" % options.timeout
        shown_at = None
        while True:
            now = time.monotonic()
            peak = peak_kib(process.pid, peak)
            if process.poll() is not None:
                outcome = "exited with %d" % process.returncode if shown_at is None else "shown"
                break
            if available_mb() < options.min_free_mb:
                outcome = "stopped: the machine had under %d MiB free" % options.min_free_mb
                break
            if shown_at is None:
                colours, shot = screen_colours()
                if colours > SPRITE_COLOURS:
                    shown_at = time.monotonic()
                    first_ms = int((shown_at - start) * 1000)
                    if options.shot:
                        with open(options.shot, "wb") as f:
                            f.write(shot)
                elif now - start > options.timeout:
                    break
            elif now - shown_at >= options.settle:
                outcome = "shown"
                break
            time.sleep(0.05)
        peak = peak_kib(process.pid, peak)
        stop(process)
    print(first_ms, peak, outcome.replace(" ", "_"))


if __name__ == "__main__":
    sys.exit(main())
