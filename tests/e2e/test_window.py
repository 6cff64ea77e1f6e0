"""The main window as the X server and the window manager see it."""

import subprocess
import unittest

from harness import OUTER_SIZE, TITLE, ClickerTestCase, tool

# Locales the program runs under, and those of the tools that read its title:
# (locale, the encoding its text comes in).
LOCALES = {"C": "utf-8", "en_US.UTF-8": "utf-8", "zh_CN.UTF-8": "utf-8",
           "zh_CN.GB18030": "gb18030"}


class WindowTest(ClickerTestCase):
    # An odd-sized screen as well, where centring has to truncate.
    SCREENS = [(1280, 1024), (1023, 767)]

    def test_title_outer_size_and_centred_position(self):
        for screen in self.SCREENS:
            size = f"{screen[0]}x{screen[1]}"
            with self.subTest(screen=screen), self.fresh_session(size, screen) as session:
                clicker = session.start_clicker()
                self.assertEqual(session.run([tool("x-probe"), "title",
                                              hex(clicker.window)]).rstrip("\n"), TITLE)
                x, y, w, h, left, right, top, bottom = session.geometry(clicker.window)
                self.assertEqual((left + w + right, top + h + bottom), OUTER_SIZE,
                                 "outer size, frame included")
                expected = ((screen[0] - OUTER_SIZE[0]) // 2, (screen[1] - OUTER_SIZE[1]) // 2)
                self.assertEqual((x - left, y - top), expected, "outer top-left corner")
                session.screenshot(f"window-{screen[0]}x{screen[1]}", clicker.window)

    def test_wm_name_reads_right_in_every_locale(self):
        """WM_NAME, which tools and window managers without _NET_WM_NAME read,
        as Xlib decodes it for a reader in each locale."""
        session = self.session
        for program_locale in LOCALES:
            with self.subTest(program=program_locale):
                session.env.pop("LC_ALL", None)
                session.env.update(LANG=program_locale, LC_CTYPE=program_locale)
                clicker = session.start_clicker(f"clicker-{program_locale}")
                for reader_locale, encoding in LOCALES.items():
                    if reader_locale == "C":
                        continue  # ASCII: no reader there can show the title
                    env = dict(session.env, LANG=reader_locale, LC_CTYPE=reader_locale)
                    shown = subprocess.run(["xprop", "-id", hex(clicker.window), "WM_NAME"],
                                           env=env, capture_output=True, check=True).stdout
                    self.assertEqual(shown.decode(encoding, "replace").strip(),
                                     f'WM_NAME(COMPOUND_TEXT) = "{TITLE}"',
                                     f"read under {reader_locale}")

    def test_fixed_size_with_close_box_only(self):
        clicker = self.session.start_clicker()
        actions = self.session.run([tool("x-probe"), "atoms", hex(clicker.window),
                                    "_NET_WM_ALLOWED_ACTIONS"]).split()
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        self.assertIn("_NET_WM_ACTION_MOVE", actions)
        for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                       "_NET_WM_ACTION_MAXIMIZE_VERT"):
            self.assertNotIn(action, actions)
        # openbox keeps an iconify button whatever a client asks for; the
        # program's own request must still leave out minimise and maximise.
        hints = self.session.run(["xprop", "-id", hex(clicker.window), "_MOTIF_WM_HINTS"])
        flags, functions, decorations = (int(v, 16) for v in
                                         hints.split("=")[1].split(",")[:3])
        self.assertTrue(flags & 1 and not functions & 1, f"function list given: {hints}")
        self.assertFalse(functions & (0x08 | 0x10), f"no minimise or maximise: {hints}")
        self.assertTrue(functions & 0x20, f"close allowed: {hints}")
        states = self.session.run([tool("x-probe"), "atoms", hex(clicker.window),
                                   "_NET_WM_STATE"]).split()
        self.assertNotIn("_NET_WM_STATE_ABOVE", states, "not topmost")
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", states, "has a taskbar entry")


if __name__ == "__main__":
    unittest.main()
