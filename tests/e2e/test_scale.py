"""The window at the desktop's scale (Xft.dpi, QT_SCALE_FACTOR,
QT_SCREEN_SCALE_FACTORS): the definition scaled as a whole in device pixels,
while the readout and the clicks stay in the X server's own pixels."""

import re
import unittest

from harness import LEFT_SINGLE, ClickerTestCase, centre_of, outer_size, wait_quiet, wait_until

SCALES = (1, 1.5, 2)
# Room for the window at 2 and for readouts of four-digit positions.
SCREEN = (1920, 1200)
# Units that are X windows of their own, so the X server tells their place.
NATIVE_UNITS = ("分组框1", "分组框3", "分组框6", "标签6", "标签7")


def native_descendants(session, window):
    """Root rectangles (x, y, w, h) of the X windows inside `window`."""
    tree = session.run(["xwininfo", "-tree", "-id", hex(window)])
    return [tuple(int(v) for v in (m[4], m[5], m[0], m[1])) for m in
            re.findall(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)\s*$", tree, re.M)]


class ScaleWindowTest(ClickerTestCase):
    screen = SCREEN

    def _ink_width(self, clicker, position):
        """(width of the readout's text, its pixels) with the pointer at `position`."""
        self.session.move_pointer(*position)
        self.session.wait_for_refreshes(clicker.window, 2)
        image = self.session.grab(self.session.unit_rect(clicker.window, "标签6"))
        background = image[0][0]
        columns = [c for c in range(len(image[0])) if any(row[c] != background for row in image)]
        return (columns[-1] - columns[0] + 1 if columns else 0), image

    def test_window_units_and_readout_at_each_scale(self):
        for scale in SCALES:
            with self.subTest(scale=scale), self.fresh_session(f"scale {scale}") as session:
                session.scale_by(scale)
                clicker = session.start_clicker()
                x, y, w, h, left, right, top, bottom = session.geometry(clicker.window)
                outer = (left + w + right, top + h + bottom)
                print(f"scale {scale}: outer {outer[0]}x{outer[1]}, client {w}x{h}, "
                      f"frame {left} {right} {top} {bottom}")
                self.assertEqual(outer, outer_size(scale), "outer size in device pixels")
                # Centred to within a logical pixel (the centring is in logical ones).
                for got, extent, size in ((x - left, SCREEN[0], outer[0]),
                                          (y - top, SCREEN[1], outer[1])):
                    self.assertLessEqual(abs(got - (extent - size) / 2), scale, "centred")

                # At a fractional scale a nested unit's place is rounded once per level.
                slack = 0 if scale == int(scale) else 1
                windows = native_descendants(session, clicker.window)
                for unit in NATIVE_UNITS:
                    expected = session.unit_rect(clicker.window, unit)
                    near = [r for r in windows
                            if max(abs(a - b) for a, b in zip(r, expected)) <= slack]
                    self.assertTrue(near, f"{unit} at {expected}; X windows {windows}")

                # The readout is in root pixels: each pixel of a move shows, and
                # a position has as many digits as it really has (in logical
                # pixels 1000,8 at 2 would read 500,4 and 10,100 would read 5,50).
                moves = [(999, 800), (1000, 800), (1001, 800), (1001, 801)]
                shown = [self._ink_width(clicker, position)[1] for position in moves]
                for (a, b), (was, now) in zip(zip(moves, moves[1:]), zip(shown, shown[1:])):
                    # Not assertNotEqual: its message would list every pixel.
                    self.assertTrue(was != now, f"the readout changes from {a} to {b}")
                two, _ = self._ink_width(clicker, (9, 9))
                four, _ = self._ink_width(clicker, (99, 99))
                digit = (four - two) / 2
                self.assertGreater(digit, 3 * scale, "digits have a width")
                five_a, _ = self._ink_width(clicker, (1000, 8))
                five_b, _ = self._ink_width(clicker, (10, 100))
                self.assertLess(abs(five_a - five_b), digit / 2,
                                f"1000,8 and 10,100 have five digits each: widths {two} "
                                f"(2 digits) {four} (4) {five_a} {five_b}")
                if scale in (1, 2):
                    session.move_pointer(1800, 1150)
                    session.wait_for_refreshes(clicker.window, 2)
                    session.screenshot(f"window-{round(scale * 100)}", clicker.window)

    def test_every_way_of_setting_the_scale(self):
        # case: (source, factor, with a window manager)
        sources = {"Xft.dpi": ("Xft.dpi", 2, True),
                   "QT_SCALE_FACTOR": ("QT_SCALE_FACTOR", 2, True),
                   "QT_SCREEN_SCALE_FACTORS": ("QT_SCREEN_SCALE_FACTORS", 2, True),
                   "Xft.dpi 144, no window manager": ("Xft.dpi", 1.5, False),
                   "Xft.dpi 192, no window manager": ("Xft.dpi", 2, False)}
        for case, (source, scale, managed) in sources.items():
            with self.subTest(case), self.fresh_session(case, window_manager=managed) as session:
                session.scale_by(scale, source)
                clicker = session.start_clicker()
                x, y, w, h, left, right, top, bottom = session.geometry(clicker.window)
                self.assertEqual((left + w + right, top + h + bottom), outer_size(scale))
                if not managed:
                    self.assertEqual((left, right, top, bottom), (0, 0, 0, 0), "no frame")


class ScaleInputTest(ClickerTestCase):
    screen = SCREEN

    def scaled(self, session, scale):
        """The desktop at `scale`: a target, the clicker, the input recorder."""
        session.scale_by(scale)
        target = session.start_target(40, 60, 400, 300)
        return target, self.start(), session.start_recorder()

    def test_clicks_at_the_pointer_at_each_scale(self):
        for scale in SCALES:
            with self.subTest(scale=scale), self.fresh_session(f"scale {scale}") as session:
                target, clicker, recorder = self.scaled(session, scale)
                # The rate box where the scaled definition has it: 50 ms.
                session.wheel(*session.unit_point(clicker.window, "组合框2"), 1)
                point = (centre_of(target)[0] + 31, centre_of(target)[1] - 17)
                session.move_pointer(*point)
                started, stopped, events = self.click_for(recorder, target, LEFT_SINGLE, 50, 5)
                self.assert_ticks(events, LEFT_SINGLE, 50, point, started, stopped)

    def test_first_click_over_stop_stops_at_1_ms_at_each_scale(self):
        for scale in SCALES:
            with self.subTest(scale=scale), self.fresh_session(f"scale {scale}") as session:
                target, clicker, recorder = self.scaled(session, scale)
                stop = session.unit_point(clicker.window, "按钮2")
                session.move_pointer(*stop)
                started = self.stamp(recorder, "F7")  # the first rate: 1 ms
                wait_until(lambda: recorder.log.button_presses(since=started), 5,
                           "the first click")
                wait_quiet(recorder.log, 0.5)
                self.assertEqual([p[:3] for p in recorder.log.button_presses(since=started)],
                                 [(1,) + stop], "exactly one click, on Stop")
                # Stopped, not gone; and Exit where the scaled definition has it.
                self.assertTrue(clicker.running())
                self.assertEqual(target.log.buttons(since=started), [])
                exit_button = session.unit_point(clicker.window, "按钮5")
                session.move_pointer(*exit_button)
                self.stamp(recorder, "F7")
                self.assert_exits(clicker, 0)


if __name__ == "__main__":
    unittest.main()
