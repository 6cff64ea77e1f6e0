"""Clicks reach the program's own window like a user's: over Stop the first
click stops clicking, over Exit it ends the program; and the Start and Stop
buttons work with the real mouse."""

import unittest

from harness import LEFT_SINGLE, ClickerTestCase, centre_of, clicks, wait_quiet, wait_until


class OwnButtonsTest(ClickerTestCase):
    def _prepare(self, rate_notches):
        target = self.target_beside()
        clicker = self.start()
        recorder = self.session.start_recorder()
        self.session.wheel(*self.session.unit_point(clicker.window, "组合框2"), rate_notches)
        return target, clicker, recorder

    def test_first_click_over_stop_stops_clicking(self):
        target, clicker, recorder = self._prepare(1)  # 50 ms
        stop = self.session.unit_point(clicker.window, "按钮2")
        self.session.move_pointer(*stop)
        started = self.stamp(recorder, "F7")
        wait_until(lambda: recorder.log.button_presses(since=started), 5, "the first click")
        wait_quiet(recorder.log, 0.6)
        self.assertEqual([p[:3] for p in recorder.log.button_presses(since=started)],
                         [(1,) + stop], "exactly one click, on Stop")
        # Stopped, not gone: F7 clicks again, now on the target.
        self.session.move_pointer(*centre_of(target))
        restarted = self.stamp(recorder, "F7")
        wait_until(lambda: len(target.log.presses(since=restarted)) >= 2, 5, "clicks again")
        self.stamp(recorder, "F8")
        self.assertTrue(clicker.running())

    def test_first_click_over_exit_ends_the_program(self):
        target, clicker, recorder = self._prepare(1)
        exit_button = self.session.unit_point(clicker.window, "按钮5")
        self.session.move_pointer(*exit_button)
        started = self.stamp(recorder, "F7")
        self.assert_exits(clicker, 0)
        wait_quiet(recorder.log, 0.3)
        self.assertEqual([p[:3] for p in recorder.log.button_presses(since=started)],
                         [(1,) + exit_button], "exactly one click, on Exit")

    def test_start_and_stop_buttons_with_the_mouse(self):
        target, clicker, recorder = self._prepare(2)  # 500 ms
        self.session.click(*self.session.unit_point(clicker.window, "按钮1"))
        pressed = wait_until(lambda: recorder.log.button_presses(), 5, "the click on Start")
        started = pressed[0][3]
        self.session.move_pointer(*centre_of(target))
        wait_until(lambda: len(target.log.presses(since=started)) >= 2, 10, "two ticks")
        stop = self.session.unit_point(clicker.window, "按钮2")
        self.session.click(*stop)
        stopped = wait_until(lambda: [p for p in recorder.log.button_presses(since=started)
                                      if p[1:3] == stop], 5, "the click on Stop")[0][3]
        wait_quiet(recorder.log, 1.2)
        on_target = clicks(target.log.buttons(since=started))
        self.assertTrue(all(c[0] == 1 and c[1:3] == centre_of(target) for c in on_target))
        self.assert_ticks(target.log.buttons(since=started), LEFT_SINGLE, 500,
                          centre_of(target), started, stopped)
        late = [p for p in recorder.log.button_presses(since=stopped + 1)]
        self.assertLessEqual(len(late), 1, f"clicks after Stop: {late}")


if __name__ == "__main__":
    unittest.main()
