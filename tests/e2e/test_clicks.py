"""Clicks as the click target receives them: kind, position, rate, stop."""

import unittest

from harness import (KIND_BUTTONS, LEFT_SINGLE, RATES_MS, ClickerTestCase, centre_of, clicks,
                     median, wait_until)


class ClickKindsTest(ClickerTestCase):
    def test_each_kind_arrives_as_its_button_events_at_the_cursor(self):
        target = self.target_beside()
        clicker = self.start()
        recorder = self.session.start_recorder()
        kind_box = self.session.unit_point(clicker.window, "组合框1")
        rate_box = self.session.unit_point(clicker.window, "组合框2")
        self.session.wheel(*rate_box, 1)  # 50 ms: ticks stand apart in the log
        centre_x, centre_y = centre_of(target)
        for kind in range(4):
            with self.subTest(kind=kind):
                if kind:
                    self.session.wheel(*kind_box, 1)
                point = (centre_x - 90 + 60 * kind, centre_y - 20 * kind)
                self.session.move_pointer(*point)
                started, stopped, events = self.click_for(recorder, target, kind, 50, 5)
                grouped = self.assert_ticks(events, kind, 50, point, started, stopped)
                if KIND_BUTTONS[kind][1] == 2:
                    # A second press stamped with the first's time is no
                    # second click to Chromium (tests/e2e/test_chromium.py).
                    self.assertEqual([t for t in grouped if t[1][3] <= t[0][3]], [],
                                     "double clicks whose presses share a server time")
                    print(f"kind {kind}: presses of a double click "
                          f"{max(t[1][3] - t[0][3] for t in grouped)} ms apart at most")
                if kind == 1:
                    self.session.screenshot("clicking", clicker.window)

    def test_rates_as_chosen_on_the_keyboard(self):
        for index, rate in enumerate(RATES_MS):
            with self.subTest(rate=rate), self.fresh_session(f"{rate}ms"):
                target = self.target_beside()
                self.start()
                recorder = self.session.start_recorder()
                self.session.move_pointer(*centre_of(target))
                self.session.key("Tab", *["Down"] * index)  # the rate box, then the rate
                count = {1: 200, 50: 6, 500: 3, 1000: 3}[rate]
                started, stopped, events = self.click_for(recorder, target, LEFT_SINGLE, rate,
                                                          count)
                if rate == 1:
                    # A rate, not a speed goal: 1 ms must not come out as 10 or 50.
                    presses = [c[3] for c in clicks(events)]
                    gaps = [b - a for a, b in zip(presses, presses[1:])]
                    self.assertLess(median(gaps), 5, "1 ms ticks")
                else:
                    self.assert_ticks(events, LEFT_SINGLE, rate, centre_of(target), started,
                                      stopped)


class PointerTest(ClickerTestCase):
    def test_nothing_clicks_before_a_start(self):
        target = self.target_beside()
        clicker = self.start()
        recorder = self.session.start_recorder()
        self.session.move_pointer(*centre_of(target))
        self.session.wait_for_refreshes(clicker.window, 4)
        self.assertEqual(target.log.buttons(), [])
        self.assertEqual(recorder.log.button_presses(), [])

    def test_moving_the_pointer_moves_the_clicks(self):
        target = self.target_beside()
        clicker = self.start()
        recorder = self.session.start_recorder()
        self.session.wheel(*self.session.unit_point(clicker.window, "组合框2"), 1)
        x, y = centre_of(target)
        first, second = (x - 100, y - 50), (x + 100, y + 60)
        self.session.move_pointer(*first)
        started = self.stamp(recorder, "F7")
        wait_until(lambda: len(target.log.presses(since=started)) >= 3, 10,
                   "clicks at the first point")
        self.session.move_pointer(*second)
        wait_until(lambda: [e for e in target.log.presses(since=started) if e[2:4] == second][2:],
                   10, "three clicks at the second point")
        self.stamp(recorder, "F8")
        positions = [c[1:3] for c in clicks(target.log.buttons(since=started))]
        switch = positions.index(second)
        self.assertEqual(set(positions[:switch]), {first})
        self.assertEqual(set(positions[switch:]), {second})


if __name__ == "__main__":
    unittest.main()
