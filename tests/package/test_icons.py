"""The icon files in packaging/ are what packaging/make_icon.py draws, at the
sizes their names promise, transparent around the target."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zlib

PACKAGING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging")
PNG_SIDES = (16, 24, 32, 48, 64, 128, 256)


def read_png(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA PNG whose rows
    are all unfiltered, as make_icon.py writes them."""
    with open(path, "rb") as f:
        data = f.read()
    assert data.startswith(b"\x89PNG\r\n\x1a\n"), path
    pos, header, idat = 8, None, b""
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour_type = header[:4]
    assert (depth, colour_type) == (8, 6), "8-bit RGBA"
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0, "unfiltered row"
        rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return width, height, rows


class IconFilesTest(unittest.TestCase):
    def test_checked_in_files_are_what_the_script_draws(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(PACKAGING, "make_icon.py"), out],
                           check=True)
            drawn = sorted(os.path.relpath(os.path.join(d, f), out)
                           for d, _, files in os.walk(out) for f in files)
            self.assertEqual(drawn, sorted(["icon.ico", "icons/scalable.svg"] +
                                           ["icons/%dx%d.png" % (s, s) for s in PNG_SIDES]))
            for name in drawn:
                with open(os.path.join(out, name), "rb") as new, \
                        open(os.path.join(PACKAGING, name), "rb") as kept:
                    self.assertTrue(new.read() == kept.read(),
                                    "packaging/%s is stale: run packaging/make_icon.py" % name)

    def test_each_png_has_its_size_and_a_transparent_surround(self):
        for side in PNG_SIDES:
            with self.subTest(side=side):
                width, height, rows = read_png(
                    os.path.join(PACKAGING, "icons", "%dx%d.png" % (side, side)))
                self.assertEqual((width, height), (side, side))
                corners = [rows[y][x] for y in (0, side - 1) for x in (0, side - 1)]
                self.assertEqual({p[3] for p in corners}, {0}, "corners transparent")
                # The outer ring, left of the centre: opaque red.
                r, g, b, a = rows[side // 2][side // 16]
                self.assertEqual(a, 255)
                self.assertGreater(r - max(g, b), 100, "red")

    def test_svg_is_a_square_drawing(self):
        root = ElementTree.parse(os.path.join(PACKAGING, "icons", "scalable.svg")).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        left, top, width, height = (float(v) for v in root.get("viewBox").split())
        self.assertEqual(width, height)
        self.assertGreater(len(root), 1, "shapes in the drawing")


if __name__ == "__main__":
    unittest.main()
