"""Tab and Shift+Tab walk 组合框1 → 组合框2 → 按钮1 → 按钮2 → 按钮5 and
wrap around. The focus is seen only through what keys then do: Down on a
combo box changes its choice (kind or rate, seen in the clicks), Space or
Enter on 按钮1 starts clicking, on 按钮2 stops it, on 按钮5 ends the program."""

import unittest

from harness import (KIND_BUTTONS, LEFT_DOUBLE, LEFT_SINGLE, RIGHT_DOUBLE, RIGHT_SINGLE,
                     ClickerTestCase, centre_of, wait_quiet, wait_until)


class FocusOrderTest(ClickerTestCase):
    def _clicking(self, recorder, target, start_key, kind, rate_ms):
        started = self.stamp(recorder, start_key)
        wait_until(lambda: len(target.log.presses(since=started)) >= 3 * KIND_BUTTONS[kind][1],
                   3 * rate_ms / 1000 + 10, f"clicks after {start_key}")
        return started

    def _stopped(self, recorder, target, stop_key, kind, rate_ms, started):
        stopped = self.stamp(recorder, stop_key)
        wait_quiet(target.log, max(0.4, 4 * rate_ms / 1000))
        self.assert_ticks(target.log.buttons(since=started), kind, rate_ms, centre_of(target),
                          started, stopped)

    def test_tab_and_shift_tab_walk_the_focus_order(self):
        target = self.target_beside()
        clicker = self.start()
        recorder = self.session.start_recorder()
        self.session.move_pointer(*centre_of(target))
        key = self.session.key

        key("Down")  # focus starts on 组合框1: left double
        key("Tab", "Down")  # 组合框2: 50 ms
        key("Tab")  # 按钮1
        started = self._clicking(recorder, target, "space", LEFT_DOUBLE, 50)
        key("Tab")  # 按钮2
        self._stopped(recorder, target, "Return", LEFT_DOUBLE, 50, started)

        key("Tab", "Tab", "Down")  # 按钮5, wrap to 组合框1: right single
        key("shift+Tab", "shift+Tab", "shift+Tab")  # wrap back to 按钮5, 按钮2, 按钮1
        started = self._clicking(recorder, target, "Return", RIGHT_SINGLE, 50)
        key("Tab")  # 按钮2
        self._stopped(recorder, target, "space", RIGHT_SINGLE, 50, started)

        key("shift+Tab", "shift+Tab", "Down")  # 按钮1, 组合框2: 500 ms
        key("shift+Tab", "Down")  # 组合框1: right double
        key("Tab", "Tab")  # 组合框2, 按钮1
        started = self._clicking(recorder, target, "space", RIGHT_DOUBLE, 500)
        self.session.screenshot("walked", clicker.window)
        key("Tab")  # 按钮2
        self._stopped(recorder, target, "Return", RIGHT_DOUBLE, 500, started)

        key("Tab", "space")  # 按钮5
        self.assert_exits(clicker, 0)

    def test_focus_comes_back_after_switching_away(self):
        target = self.target_beside()
        clicker = self.start()
        recorder = self.session.start_recorder()
        self.session.move_pointer(*centre_of(target))
        self.session.key("Tab", "Tab")  # 按钮1
        other = self.session.start_target(800, 100, 300, 200, focus=True, managed=True,
                                          name="other")
        other_window = int(other.log.lines()[0][1], 16)
        wait_until(lambda: self.session.focus() == other_window, 5, "the other window's focus")
        self.session.run(["wmctrl", "-i", "-a", hex(clicker.window)])  # back, as from a task bar
        wait_until(lambda: self.session.focus() == clicker.window, 5, "the clicker's focus")
        # Space on 按钮1 again, not on 组合框1 where a fresh focus would start.
        self._clicking(recorder, target, "space", LEFT_SINGLE, 1)
        self.stamp(recorder, "F8")
        self.session.key("Escape")
        self.assert_exits(clicker, 0)


if __name__ == "__main__":
    unittest.main()
