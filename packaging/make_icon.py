#!/usr/bin/env python3
"""Draws the add-on's icon, icon.png (256x256 RGBA): a television on a blue tile with a play mark.

Run it again after changing the drawing: python3 make_icon.py icon.png
"""
import struct
import sys
import zlib

SIZE = 256


def inside_rounded(x, y, left, top, right, bottom, radius):
    """True when the pixel centre lies in the rectangle with rounded corners."""
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_play(x, y):
    """The play triangle in the middle of the screen, pointing right."""
    left, right, top, bottom = 104, 160, 78, 146
    if x < left or x > right:
        return False
    half = (bottom - top) / 2 * (right - x) / (right - left)
    middle = (top + bottom) / 2
    return middle - half <= y <= middle + half


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    if not inside_rounded(px, py, 0, 0, SIZE, SIZE, 40):
        return (0, 0, 0, 0)
    # The tile: a vertical blue gradient.
    shade = py / SIZE
    colour = (int(20 + 20 * shade), int(90 - 40 * shade), int(200 - 60 * shade), 255)
    # The stand and the foot of the set.
    if 118 <= px <= 138 and 176 <= py <= 200 or inside_rounded(px, py, 84, 196, 172, 210, 6):
        colour = (230, 236, 245, 255)
    # The cabinet, and the screen inside it.
    if inside_rounded(px, py, 40, 48, 216, 180, 18):
        colour = (230, 236, 245, 255)
        if inside_rounded(px, py, 54, 60, 202, 166, 10):
            colour = (16, 28, 56, 255)
            if inside_play(px, py):
                colour = (255, 176, 32, 255)
    # The two aerials.
    for (x0, y0, x1, y1) in ((128, 48, 88, 14), (128, 48, 168, 14)):
        t = max(0.0, min(1.0, ((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0))
                         / ((x1 - x0) ** 2 + (y1 - y0) ** 2)))
        if (px - x0 - t * (x1 - x0)) ** 2 + (py - y0 - t * (y1 - y0)) ** 2 <= 16:
            colour = (230, 236, 245, 255)
    return colour


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "icon.png"
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
