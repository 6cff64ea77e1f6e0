"""The tick checks of tests/tick_checks.py on made-up tick series: right ones
pass, wrong rates and phases fail."""

import unittest

import tick_checks


def series(period, count, start=0):
    return [start + period * k for k in range(count)]


def late(times, index, by):
    """The tick at `index` made late; the phase is kept for the next."""
    times = list(times)
    times[index] += by
    return times


def stalled(times, first, last):
    """The ticks from `first` to `last` held back and merged into one at the
    next tick's time."""
    return times[:first] + times[last:]


ON_TIME = series(50, 40)


class RateTest(unittest.TestCase):
    def test_series_of_the_rate_pass(self):
        for name, times in [
            ("on time", ON_TIME),
            ("one late tick", late(ON_TIME, 10, 29)),
            ("ticks merged after a stall", stalled(series(50, 9), 2, 8)),
            ("late first tick", late(ON_TIME, 0, 40)),
            ("1 ms", series(1, 200)),
            ("1 ms bunched by a busy compositor", [0, 5, 6, 6, 6, 37, 37, 37, 46, 58, 61, 61]),
        ]:
            with self.subTest(name):
                rate = 1 if name.startswith("1 ms") else 50
                self.assertIsNone(tick_checks.rate_problem(times, rate))

    def test_other_rates_fail(self):
        for chosen, actual in [(50, 1), (50, 25), (50, 100), (50, 500), (1, 50), (500, 50)]:
            with self.subTest(chosen=chosen, actual=actual):
                self.assertIsNotNone(tick_checks.rate_problem(series(actual, 30), chosen))

    def test_a_stopped_timer_leaves_at_most_the_tick_under_way(self):
        self.assertIsNone(tick_checks.after_stop_problem(ON_TIME, ON_TIME[-1] - 1))
        self.assertIsNotNone(tick_checks.after_stop_problem(ON_TIME, ON_TIME[-3] - 1))


class SteadyTest(unittest.TestCase):
    def test_a_kept_phase_passes(self):
        for name, times in [("on time", ON_TIME), ("one late tick", late(ON_TIME, 20, 41)),
                            ("two late ticks", late(late(ON_TIME, 5, 30), 25, 20)),
                            ("merged", stalled(ON_TIME, 12, 14))]:
            with self.subTest(name):
                self.assertIsNone(tick_checks.steady_problem(times, 50))

    def test_a_wrong_timer_fails(self):
        bursty = ON_TIME[:10] + [ON_TIME[9] + 5, ON_TIME[9] + 10] + ON_TIME[10:]
        for name, times in [("51 ms", series(51, 40)), ("every other tick", series(100, 40)),
                            ("a burst of catch-up ticks", bursty),
                            ("irregular", [t + (30 if k % 2 else 0) for k, t in enumerate(ON_TIME)])]:
            with self.subTest(name):
                self.assertIsNotNone(tick_checks.steady_problem(times, 50))


class PhaseTest(unittest.TestCase):
    def test_kept_phase_and_restart(self):
        last, pressed = 1000, 1030  # F7 30 ms into the period
        kept = series(50, 5, start=1050)
        restarted = series(50, 5, start=pressed + 50)
        self.assertTrue(tick_checks.telling_offset(pressed - last, 50))
        self.assertFalse(tick_checks.telling_offset(3, 50))
        self.assertLess(tick_checks.phase_shift(last, kept, 50), 15)
        self.assertGreaterEqual(tick_checks.phase_shift(last, restarted, 50), 15)

    def test_restart_at_a_new_rate(self):
        pressed = 2000
        self.assertIsNone(tick_checks.restart_problem(pressed, [2500, 3000], 500))
        self.assertIsNone(tick_checks.restart_problem(pressed, [2560, 3060], 500))
        for name, after in [("the old rate", [2050, 2100]), ("from the old phase", [2470, 2970]),
                            ("no second period", [2500, 2550]), ("one tick", [2500])]:
            with self.subTest(name):
                self.assertIsNotNone(tick_checks.restart_problem(pressed, after, 500))


if __name__ == "__main__":
    unittest.main()
