"""Clicking under Wine: each click kind reaching a window of another program
in order, Start and Stop by keys, buttons and hotkeys, and the rates that
Windows timers deliver (a 1 ms timer ticks every 10 ms, as on Windows)."""
import statistics
import unittest

from wine_session import (KIND_COMBO, RATE_COMBO, START_BUTTON, STOP_BUTTON, SessionTestCase,
                          wait_quiet, wait_until)

DOWN = ("WM_LBUTTONDOWN", "WM_LBUTTONDBLCLK")
# What one tick delivers to a CS_DBLCLKS window, by kind, with ticks further
# apart than the double-click time.
TICKS = {
    0: ["WM_LBUTTONDOWN", "WM_LBUTTONUP"],
    1: ["WM_LBUTTONDOWN", "WM_LBUTTONUP", "WM_LBUTTONDBLCLK", "WM_LBUTTONUP"],
    2: ["WM_RBUTTONDOWN", "WM_RBUTTONUP"],
    3: ["WM_RBUTTONDOWN", "WM_RBUTTONUP", "WM_RBUTTONDBLCLK", "WM_RBUTTONUP"],
}
ONE_SECOND_RATE = 3  # the rate combo's "1000毫秒/下"


class ClickingTest(SessionTestCase):
    def choose(self, p, kind, rate):
        """Picks the click kind and rate with the keyboard, as a user would."""
        wait_until(lambda: p.focus() == KIND_COMBO, 10, "the focus on the kind combo box")
        self.session.keys(*(["Down"] * kind + ["Tab"] + ["Down"] * rate))
        wait_until(lambda: (p.children()[KIND_COMBO]["selected"],
                            p.children()[RATE_COMBO]["selected"]) == (kind, rate), 10,
                   "kind %d and rate %d chosen" % (kind, rate))

    def test_each_kind_reaches_the_target_in_order(self):
        for kind, tick in TICKS.items():
            with self.subTest(kind=kind):
                p = self.run_program()
                target = self.click_target()
                self.choose(p, kind, ONE_SECOND_RATE)
                self.session.move_cursor(*target.centre)
                self.session.keys("F7")
                wait_until(lambda: target.count() >= 2 * len(tick), 10, "two ticks of clicks")
                self.session.keys("F8")
                messages = wait_quiet(target.messages, 1.5, 10, "the clicks after F8")
                names = [m[0] for m in messages]
                ticks = len(names) // len(tick)
                self.assertEqual(names, tick * ticks, "whole ticks, each in order")
                self.assertTrue(all((x, y) == target.centre for _, _, x, y in messages),
                                "every click at the cursor")
                starts = [messages[i * len(tick)][1] for i in range(ticks)]
                for i in range(ticks):
                    group = [m[1] for m in messages[i * len(tick):(i + 1) * len(tick)]]
                    self.assertLess(group[-1] - group[0], 50, "a tick's events back to back")
                for earlier, later in zip(starts, starts[1:]):
                    self.assertGreaterEqual(later - earlier, 900, "ticks of the 1000 ms rate")
                target.close()
                self.session.helper("close", p.handle)
                self.assertEqual(p.exit_code(), 0)

    def test_f7_at_one_millisecond_clicks_as_often_as_windows_timers_tick(self):
        p = self.run_program()
        target = self.click_target()
        wait_until(lambda: p.focus() == KIND_COMBO, 10, "the program ready for keys")
        self.session.move_cursor(*target.centre)
        self.session.keys("F7")
        wait_until(lambda: sum(1 for m in target.messages() if m[0] in DOWN) >= 100, 20,
                   "a hundred clicks")
        self.session.keys("F8")
        messages = wait_quiet(target.messages, 0.5, 10, "the clicks after F8")
        self.assertEqual([m[0] in DOWN for m in messages], [True, False] * (len(messages) // 2),
                         "presses and releases alternate")
        presses = [m[1] for m in messages if m[0] in DOWN]
        rate = 1000.0 * (len(presses) - 1) / (presses[-1] - presses[0])
        print("\n1 ms timer under Wine: %.1f clicks a second" % rate)
        self.assertTrue(50 <= rate <= 150, "%.1f clicks a second" % rate)

    def test_start_button_at_fifty_milliseconds_and_a_click_of_its_own_on_stop(self):
        p = self.run_program()
        target = self.click_target()
        self.choose(p, 0, 1)
        self.session.keys("Tab")
        wait_until(lambda: p.focus() == START_BUTTON, 10, "the focus on the Start button")
        self.session.move_cursor(*target.centre)
        self.session.keys("Space")
        wait_until(lambda: sum(1 for m in target.messages() if m[0] in DOWN) >= 30, 20,
                   "thirty clicks")
        presses = [m[1] for m in target.messages() if m[0] in DOWN]
        gaps = [b - a for a, b in zip(presses, presses[1:])]
        print("\n50 ms timer under Wine: median %d ms between clicks (%d..%d)" % (
            statistics.median(gaps), min(gaps), max(gaps)))
        self.assertTrue(40 <= statistics.median(gaps) <= 70, gaps)
        # Over the Stop button, the program's next click is one on its own Stop.
        self.session.move_cursor(*p.centre_of(STOP_BUTTON))
        wait_until(lambda: p.focus() == STOP_BUTTON, 10, "a click on the Stop button")
        count = target.count()
        self.session.move_cursor(*target.centre)
        self.assertEqual(wait_quiet(target.count, 0.5, 10, "the target"), count,
                         "no click after the Stop button was clicked")


if __name__ == "__main__":
    unittest.main()
