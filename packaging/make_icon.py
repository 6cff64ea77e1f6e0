#!/usr/bin/env python3
"""Draws the clicker's icon at every size it ships in and writes
    packaging/icons/NxN.png   for N in PNG_SIZES (the Linux icon theme; the
                              32 x 32 one is also the X11 window icon)
    packaging/icons/scalable.svg   the same artwork as a vector drawing
    packaging/icon.ico        ICO_SIZES in one file, for the Windows resources

The artwork: a red and white target with a mouse pointer on its centre, kept
as shapes on a 32-unit canvas, so that every size is drawn from the same
shapes (anti-aliased by supersampling) rather than scaled from a bitmap.
Only the standard library is used, so the files can be remade anywhere:
    python3 packaging/make_icon.py [OUTPUT_DIR]   (default: packaging/)
"""
import os
import struct
import sys
import zlib

PNG_SIZES = (16, 24, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 24, 32, 48, 256)

CANVAS = 32
RED = (214, 32, 38)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

# Five rings, outermost first, around the canvas centre.
CENTRE = (16.0, 16.0)
RINGS = [(15.5, RED), (12.4, WHITE), (9.3, RED), (6.2, WHITE), (3.1, RED)]

# The pointer: a white arrow with a black outline, its tip near the centre.
TIP = (15.0, 14.0)
ARROW = [(0, 0), (0, 15), (3.5, 11.5), (6, 17), (8.5, 16), (6, 10.8), (11, 10.8)]
POINTER = [(TIP[0] + x, TIP[1] + y) for x, y in ARROW]
OUTLINE = 1.25  # units; never thinner than one pixel at small sizes


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def inside(polygon, x, y):
    """Even-odd rule."""
    result = False
    j = len(polygon) - 1
    for i in range(len(polygon)):
        (xi, yi), (xj, yj) = polygon[i], polygon[j]
        if (yi > y) != (yj > y) and x < xi + (y - yi) * (xj - xi) / (yj - yi):
            result = not result
        j = i
    return result


def segment_distance(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx - x, ay + t * dy - y
    return (px * px + py * py) ** 0.5


def colour_at(x, y, half_outline):
    """The artwork's colour at canvas point (x, y), None where transparent."""
    if POINTER_BOX[0] - 1 <= x <= POINTER_BOX[2] + 1 and POINTER_BOX[1] - 1 <= y <= POINTER_BOX[3] + 1:
        edges = zip(POINTER, POINTER[1:] + POINTER[:1])
        if min(segment_distance(x, y, a, b) for a, b in edges) <= half_outline:
            return BLACK  # a centred stroke with round joins, as the SVG draws it
        if inside(POINTER, x, y):
            return WHITE
    d = ((x - CENTRE[0]) ** 2 + (y - CENTRE[1]) ** 2) ** 0.5
    colour = None
    for radius, ring in RINGS:
        if d <= radius:
            colour = ring
    return colour


POINTER_BOX = (min(x for x, _ in POINTER), min(y for _, y in POINTER),
               max(x for x, _ in POINTER), max(y for _, y in POINTER))


def outline_width(size):
    return max(OUTLINE, CANVAS / size)


def draw(size):
    """Returns size rows of size (r, g, b, a) pixels."""
    samples = max(4, 128 // size)  # per pixel side
    scale = CANVAS / size
    half_outline = outline_width(size) / 2
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = opaque = 0
            for sy in range(samples):
                y = (py + (sy + 0.5) / samples) * scale
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) * scale, y, half_outline)
                    if c:
                        r, g, b, opaque = r + c[0], g + c[1], b + c[2], opaque + 1
            if opaque:
                row.append((round(r / opaque), round(g / opaque), round(b / opaque),
                            round(255 * opaque / samples ** 2)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def svg():
    shapes = ['<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (*CENTRE, r, hex_colour(c))
              for r, c in RINGS]
    points = " ".join("%g,%g" % p for p in POINTER)
    shapes.append('<polygon points="%s" fill="%s" stroke="%s" stroke-width="%g" '
                  'stroke-linejoin="round"/>' % (points, hex_colour(WHITE), hex_colour(BLACK),
                                                 OUTLINE))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">\n' % ((CANVAS,) * 4) +
            "".join("  %s\n" % s for s in shapes) + "</svg>\n").encode()


def png(pixels):
    size = len(pixels)
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for p in row:
            raw += bytes(p)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def bmp(pixels):
    """An icon image as Windows reads it: a 32-bit BGRA bitmap and a 1-bit
    AND mask (set where transparent, for systems that ignore the alpha),
    both bottom-up, each mask row padded to 32 bits."""
    size = len(pixels)
    colour = bytearray()
    mask = bytearray()
    stride = (size + 31) // 32 * 4
    for row in reversed(pixels):
        bits = bytearray(stride)
        for x, (r, g, b, a) in enumerate(row):
            colour += bytes((b, g, r, a))
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def ico(images):
    """images: {size: pixels}. The 256 px image is stored as PNG, as Windows
    expects for that size; the smaller ones as bitmaps."""
    datas = [(size, png(p) if size >= 256 else bmp(p)) for size, p in sorted(images.items())]
    out = struct.pack("<HHH", 0, 1, len(datas))
    offset = 6 + 16 * len(datas)
    for size, data in datas:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in datas)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    drawn = {size: draw(size) for size in sorted(set(PNG_SIZES) | set(ICO_SIZES))}
    files = {os.path.join("icons", "%dx%d.png" % (s, s)): png(drawn[s]) for s in PNG_SIZES}
    files[os.path.join("icons", "scalable.svg")] = svg()
    files["icon.ico"] = ico({s: drawn[s] for s in ICO_SIZES})
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
