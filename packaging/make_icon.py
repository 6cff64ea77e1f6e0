#!/usr/bin/env python3
"""Draws the clicker's icon and writes it as packaging/icon.ico (32 x 32,
24-bit colour with a transparency mask, for the Windows resources) and
packaging/icon.png (the same picture, for the Linux window icon).

The artwork: a red and white target with a mouse pointer on its centre.
Only the standard library is used, so the files can be remade anywhere:
    python3 packaging/make_icon.py
"""
import os
import struct
import zlib

SIZE = 32
RED = (214, 32, 38)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

# The pointer, tip at the top left; '#' outline, '.' fill.
POINTER = [
    "#",
    "##",
    "#.#",
    "#..#",
    "#...#",
    "#....#",
    "#.....#",
    "#......#",
    "#.......#",
    "#........#",
    "#.....#####",
    "#..#..#",
    "#.# #..#",
    "##  #..#",
    "#    #..#",
    "     #..#",
    "      ##",
]
POINTER_LEFT, POINTER_TOP = 15, 14


def draw():
    """Returns SIZE rows of SIZE pixels, each an (r, g, b) or None (transparent)."""
    pixels = [[None] * SIZE for _ in range(SIZE)]
    centre = (SIZE - 1) / 2
    for y in range(SIZE):
        for x in range(SIZE):
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            if d <= 15.5:
                ring = int((15.5 - d) // 3.1)  # five rings, red outside and in the middle
                pixels[y][x] = RED if ring % 2 == 0 else WHITE
    for dy, row in enumerate(POINTER):
        for dx, c in enumerate(row):
            x, y = POINTER_LEFT + dx, POINTER_TOP + dy
            if c != " " and x < SIZE and y < SIZE:
                pixels[y][x] = BLACK if c == "#" else WHITE
    return pixels


def ico(pixels):
    """One 32 x 32 image: a 24-bit colour bitmap and a 1-bit AND mask, bottom-up."""
    colour = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        bits = 0
        for x, p in enumerate(row):
            r, g, b = p or BLACK
            colour += bytes((b, g, r))
            if p is None:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 24, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    image = header + bytes(colour) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 6 + 16)
    return directory + entry + image


def png(pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for p in row:
            raw += bytes((*p, 255)) if p else bytes(4)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pixels = draw()
    with open(os.path.join(here, "icon.ico"), "wb") as f:
        f.write(ico(pixels))
    with open(os.path.join(here, "icon.png"), "wb") as f:
        f.write(png(pixels))


if __name__ == "__main__":
    main()
