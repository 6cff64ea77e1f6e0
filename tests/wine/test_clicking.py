"""Clicking under Wine: each click kind reaching a window of another program
in order, Start and Stop by keys, buttons and hotkeys, the rates the timers
keep (1 ms means 1 ms), their phase, and clicks on the program's own buttons."""
import unittest

from wine_session import (EXIT_BUTTON, KIND_COMBO, RATE_COMBO, START_BUTTON, STOP_BUTTON,
                          SessionTestCase, wait_quiet, wait_until)
# tests/tick_checks.py, on the path that wine_session set
from tick_checks import phase_shift, restart_problem, steady_period, steady_problem, telling_offset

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
ONE_MS_RATE, FIFTY_MS_RATE, HALF_SECOND_RATE = 0, 1, 2


def presses_of(messages):
    return [m[1] for m in messages if m[0] in DOWN]


def best_second(times):
    """The most presses within any one second of the run."""
    best, first = 0, 0
    for last, stamp in enumerate(times):
        while stamp - times[first] >= 1000:
            first += 1
        best = max(best, last - first + 1)
    return best


class ClickingTest(SessionTestCase):
    def choose(self, p, kind, rate):
        p.choose(kind, rate)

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
                self.session.command("close", p.handle)
                self.assertEqual(p.exit_code(), 0)

    def test_f7_at_one_millisecond_clicks_at_the_1_ms_period(self):
        p = self.run_program()
        target = self.click_target()
        wait_until(lambda: p.focus() == KIND_COMBO, 10, "the program ready for keys")
        self.session.move_cursor(*target.centre)
        self.session.keys("F7")
        # The best second of the run, which goes on for three seconds at least
        # and for twenty at most: a busy machine may slow some of them.
        def enough():
            t = presses_of(target.messages())
            span = t[-1] - t[0] if t else 0
            return span >= 20000 or (span >= 3000 and best_second(t) >= 900)

        wait_until(enough, 90, "three seconds of clicks", interval=0.2)
        self.session.keys("F8")
        # A target that fell behind on a busy machine goes on receiving the
        # clicks sent before F8 for a while: 10 to 15 s with six such runs side
        # by side, where a thousand clicks a second outrun it.
        messages = wait_quiet(target.messages, 0.5, 60, "the clicks after F8")
        self.assertEqual([m[0] in DOWN for m in messages], [True, False] * (len(messages) // 2),
                         "presses and releases alternate")
        presses = presses_of(messages)
        gaps = sorted(b - a for a, b in zip(presses, presses[1:]))
        best = best_second(presses)
        print("\n1 ms timer under Wine: %.1f clicks a second over %.1f s, %d in the best second,"
              " gaps p50 %d p99 %d max %d ms" % (
                  1000.0 * (len(presses) - 1) / (presses[-1] - presses[0]),
                  (presses[-1] - presses[0]) / 1000.0, best, gaps[len(gaps) // 2],
                  gaps[len(gaps) * 99 // 100], gaps[-1]))
        # The figure itself (about 900 to 980 here) is the benchmark's to
        # judge (bench-wine): a slow or busy machine gives fewer. What a test
        # can hold on any machine is that the period is not the 10 ms or more
        # of a window-system timer, which gives at most 100 clicks a second.
        self.assertGreaterEqual(best, 300, "clicks in the best second at 1 ms")

    def test_start_button_at_fifty_milliseconds_and_a_click_of_its_own_on_stop(self):
        p = self.run_program()
        target = self.click_target()
        self.choose(p, 0, FIFTY_MS_RATE)
        self.session.keys("Tab")
        wait_until(lambda: p.focus() == START_BUTTON, 10, "the focus on the Start button")
        self.session.move_cursor(*target.centre)
        self.session.keys("Space")
        wait_until(lambda: len(presses_of(target.messages())) >= 41, 20, "forty-one clicks")
        presses = presses_of(target.messages())
        gaps = [b - a for a, b in zip(presses, presses[1:])]
        mean, left_out = steady_period(presses, 50)
        print("\n50 ms timer under Wine: period %.2f ms over %d steady gaps, %d left out"
              " (gaps %d..%d)" % (mean, len(gaps) - left_out, left_out, min(gaps), max(gaps)))
        # Ticks that fell due meanwhile merge into one: a short gap is the kept
        # phase coming back after a late tick, never a burst.
        self.assertIsNone(steady_problem(presses, 50))
        # Over the Stop button, the program's next click is one on its own Stop.
        self.session.move_cursor(*p.centre_of(STOP_BUTTON))
        wait_until(lambda: p.focus() == STOP_BUTTON, 10, "a click on the Stop button")
        count = target.count()
        self.session.move_cursor(*target.centre)
        self.assertEqual(wait_quiet(target.count, 0.5, 10, "the target"), count,
                         "no click after the Stop button was clicked")

    def test_at_one_millisecond_the_first_click_on_stop_stops_and_on_exit_ends(self):
        for button in (STOP_BUTTON, EXIT_BUTTON):
            with self.subTest(button=button):
                p = self.run_program()
                wait_until(lambda: p.focus() == KIND_COMBO, 10, "the program ready for keys")
                recorder = self.recorder()
                at = p.centre_of(button)
                self.session.move_cursor(*at)
                self.session.keys("F7")
                if button == EXIT_BUTTON:
                    p.wait_gone()
                    self.assertEqual(p.exit_code(), 0)
                else:
                    wait_until(lambda: p.focus() == STOP_BUTTON, 10, "a click on Stop")
                events = wait_quiet(recorder.messages, 0.5, 10, "the clicks")
                self.assertEqual([(name, x, y) for name, _, x, y in events],
                                 [("WM_LBUTTONDOWN",) + at, ("WM_LBUTTONUP",) + at],
                                 "exactly one click, on the button")
                if button == STOP_BUTTON:
                    self.assertEqual(p.window()["visible"], "1", "stopped, not gone")
                    self.session.command("close", p.handle)
                    self.assertEqual(p.exit_code(), 0)
                recorder.close()

    def test_f7_keeps_the_phase_at_the_same_rate_and_restarts_it_at_a_new_one(self):
        period = 50
        p = self.run_program()
        target = self.click_target()
        self.choose(p, 0, FIFTY_MS_RATE)
        self.session.move_cursor(*target.centre)

        def f7():
            lines = self.session.command("keys", "F7")
            return int(lines[-1].split()[-1])  # when it was sent

        def ticks(since):
            return [t for t in presses_of(target.messages()) if t > since]

        started = f7()
        wait_until(lambda: len(ticks(started)) >= 4, 10, "ticks")
        # A press well inside a period shows a restart as a shifted phase:
        # every later tick would come late by the press's offset.
        telling = 0
        for _ in range(20):
            pressed = f7()
            after = wait_until(lambda: ticks(pressed)[5:] and ticks(pressed)[:5], 10,
                               "ticks after F7")
            last = max(t for t in ticks(started - 1) if t <= pressed)
            offset = pressed - last
            if not telling_offset(offset, period):
                continue
            telling += 1
            shift = phase_shift(last, after, period)
            print("\nF7 %d ms after a tick: phase moved %d ms" % (offset, shift))
            self.assertLess(shift, offset / 2, "F7 at the same rate restarted the phase")
            if telling == 3:
                break
        self.assertEqual(telling, 3, "presses well inside a period")

        # A new rate takes effect at the next F7, one new period after it.
        self.session.keys("Down")
        wait_until(lambda: p.children()[RATE_COMBO]["selected"] == HALF_SECOND_RATE, 10,
                   "the 500 ms rate chosen")
        pressed = f7()
        wait_until(lambda: len(ticks(pressed + period)) >= 2, 10, "two ticks at the new rate")
        self.assertLessEqual(len(ticks(pressed)) - len(ticks(pressed + period)), 1,
                             "ticks at the old rate after F7")
        # The helper's clock and Wine's message times differ by a few ms.
        self.assertIsNone(restart_problem(pressed, ticks(pressed + period), 500, early=10))
        self.session.keys("F8")

if __name__ == "__main__":
    unittest.main()
