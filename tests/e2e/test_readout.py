"""The position readout and the credit colour, read off the screen."""

import time
import unittest

from harness import ClickerTestCase


def lcg_values(count):
    state, values = 1, []
    for _ in range(count):
        state = (state * 214013 + 2531011) % 2**32
        values.append((state >> 16) & 0x7FFF)
    return values


def as_rgb(colour):
    """0x00BBGGRR as the screen's RRGGBB."""
    return f"{colour & 0xFF:02x}{(colour >> 8) & 0xFF:02x}{(colour >> 16) & 0xFF:02x}"


class ReadoutTest(ClickerTestCase):
    window_manager = False  # no frame needed; the readout is in the client area

    def _readout(self, clicker, position):
        self.session.move_pointer(*position)
        # Two repaints of the credit label after the move: the second comes
        # from a tick that read the pointer after it had moved.
        self.session.wait_for_refreshes(clicker.window, 2)
        return self.session.grab(self.session.unit_rect(clicker.window, "标签6"))

    @staticmethod
    def _ink_columns(image):
        background = image[0][0]
        return [c for c in range(len(image[0])) if any(row[c] != background for row in image)]

    def test_readout_follows_the_pointer(self):
        clicker = self.session.start_clicker()
        at_a = self._readout(clicker, (100, 100))
        self.session.screenshot("readout-100-100", clicker.window)
        at_b = self._readout(clicker, (1000, 800))
        at_c = self._readout(clicker, (100, 101))
        at_corner = self._readout(clicker, (0, 0))
        again_a = self._readout(clicker, (100, 100))

        self.assertTrue(self._ink_columns(at_a), "the readout shows text")
        self.assertNotEqual(at_a, at_b)
        self.assertNotEqual(at_a, at_c, "one pixel down changes the text")
        self.assertEqual(at_a, again_a, "the same position shows the same text")
        self.assertLess(len(self._ink_columns(at_corner)), len(self._ink_columns(at_b)),
                        '"0,0" is narrower than "1000,800"')


class CreditColourTest(ClickerTestCase):
    window_manager = False

    def test_credit_colour_follows_the_fixed_sequence(self):
        started = time.monotonic()
        clicker = self.session.start_clicker()
        rect = self.session.unit_rect(clicker.window, "标签7", inset=1)
        samples = self.session.sample(rect, 3000)
        sampled_until = time.monotonic()
        # A rectangle of one colour is the label before its first paint.
        inks = [(ms, ink) for ms, _, back, ink in samples if ink != back]
        seen = [ink for i, (_, ink) in enumerate(inks) if i == 0 or ink != inks[i - 1][1]]
        if seen[0] == "ff0000":  # the defined red, before the first refresh
            seen.pop(0)
        expected = [as_rgb(v) for v in lcg_values(1000)]
        self.assertIn(seen[0], expected, f"the sequence; seen {seen[:5]}")
        start = expected.index(seen[0])
        # The label is refreshed every 100 ms from the window's creation on, so
        # by the time a colour was first seen there cannot have been more
        # refreshes than 100 ms periods since the program started. The sampler
        # ran for its 3 s and had started by then at the latest.
        first_seen = next(ms for ms, ink in inks if ink == seen[0])
        seen_by = (sampled_until - started) * 1000 - 3000 + first_seen
        self.assertLessEqual(start, seen_by / 100,
                             f"colour {start + 1} of the sequence first seen at most "
                             f"{seen_by:.0f} ms after the start; seen {seen[:5]}")
        self.assertGreaterEqual(len(seen), 20, "refreshes in 3 s")
        # A sampled screen can miss a refresh (two may fall into one paint on
        # a busy machine) but never reorder one: the colours seen are the
        # sequence in order, some left out, and no more of it than the
        # sampled time had refreshes.
        positions, at = [], start
        for ink in seen:
            at = expected.index(ink, at) if ink in expected[at:] else -1
            self.assertGreaterEqual(at, 0, f"{ink} out of the sequence's order; seen {seen[:8]}")
            positions.append(at)
            at += 1
        last_seen = next(ms for ms, ink in reversed(inks) if ink == seen[-1])
        self.assertLessEqual(positions[-1] - positions[0], (last_seen - first_seen) / 100 + 2,
                             f"more refreshes than 100 ms periods; positions {positions[:8]}")
        self.assertTrue(all(c[4:] == "00" and int(c[2:4], 16) <= 127 for c in seen))

if __name__ == "__main__":
    unittest.main()
