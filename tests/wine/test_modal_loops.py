"""The window's timers while a loop of the system's runs under Wine instead of
the program's own: the window menu open after Alt+Space, the title bar held
down with the mouse and the window dragged. Clicking goes on, the readout
follows the cursor, and the rules for clicks on the program's own buttons
hold afterwards. In those loops the ticks come from a native timer, one
every 10 ms at most, so 1 ms clicks about a hundred times a second there."""
import contextlib
import threading
import unittest

from wine_session import READOUT_LABEL, STOP_BUTTON, SessionTestCase, wait_quiet, wait_until
from tick_checks import steady_period  # tests/tick_checks.py, on the path that wine_session set
from test_clicking import FIFTY_MS_RATE, ONE_MS_RATE, best_second

GUI_INMOVESIZE, GUI_INMENUMODE = 0x2, 0x4
PRESSES = ("WM_LBUTTONDOWN", "WM_LBUTTONDBLCLK")
RATES = ((50, FIFTY_MS_RATE), (1, ONE_MS_RATE))


def presses(events, after, before=None):
    return [(t, x, y) for name, t, x, y in events
            if name in PRESSES and t > after and (before is None or t < before)]


class ModalLoopsTest(SessionTestCase):
    def send(self, key):
        """Types one key; returns when it went out, on the messages' clock."""
        return int(self.session.command("keys", key)[-1].split()[-1])

    def close_menu(self, p):
        """Esc until the menu loop has ended. After Alt+Space, Wine's first
        Esc closes the menu but stays in menu mode, with the window menu's
        icon lit, and a second one ends it. With no menu, Esc would close the
        window: each Esc goes out only once the one before has been answered
        and the menu state has settled."""
        for _ in range(3):
            state = p.modes()
            if not state[0] & GUI_INMENUMODE:
                return
            self.session.keys("Esc")
            wait_until(lambda: p.modes() != state, 10, "the menu to answer Esc")
            wait_quiet(p.modes, 0.5, 10, "the menu state")
        self.fail("still in menu mode after three Esc")

    def drag(self, at, delta, hold_ms, move_ms, sample=None):
        """Presses the left button at `at`, holds it still for hold_ms, moves
        it by `delta` over move_ms and releases it, as a user would; calls
        sample() meanwhile. Returns the times of the steps and the samples."""
        done = {}

        def run():
            done["lines"] = self.session.command("drag", *at, *delta, hold_ms, move_ms,
                                                 timeout=60)

        thread = threading.Thread(target=run)
        thread.start()
        samples = []
        while thread.is_alive():
            if sample is not None:
                samples.append(sample())
            thread.join(0.05)
        self.assertIn("lines", done, "the drag did not run")
        return {line.split()[0]: int(line.split()[1]) for line in done["lines"]}, samples

    def assert_first_click_on_stop_stops(self, p, recorder):
        """At 1 ms, the first click on Stop stops: exactly one, on the button."""
        at = p.centre_of(STOP_BUTTON)
        self.session.move_cursor(*at)
        seen = recorder.count()
        self.session.keys("F7")
        wait_until(lambda: p.focus() == STOP_BUTTON, 10, "a click on Stop")
        events = wait_quiet(recorder.messages, 0.5, 10, "the clicks")[seen:]
        self.assertEqual([(name, x, y) for name, _, x, y in events],
                         [("WM_LBUTTONDOWN",) + at, ("WM_LBUTTONUP",) + at],
                         "exactly one click, on the Stop button")

    @contextlib.contextmanager
    def clicking(self, rate):
        """The program at left single clicks and that rate, and a recorder of
        every button event. The program, still running at the end, is closed
        and ends with 0; both are ended whatever happened, so that a failed
        case leaves the next one the desktop to itself."""
        p = self.run_program()
        recorder = self.recorder()
        try:
            p.choose(0, rate)
            yield p, recorder
            recorder.close()
            self.session.command("close", p.handle)
            self.assertEqual(p.exit_code(), 0)
        finally:
            recorder.close()
            p.stop()

    def assert_rate(self, period, times, what):
        span = (times[-1] - times[0]) / 1000.0
        print("\n%s at %d ms: %d presses in %.2f s, %.1f a second" % (
            what, period, len(times), span, (len(times) - 1) / span))
        if period == 1:
            # The native timer's 10 ms, not the high-resolution timers' 1 ms:
            # about a hundred a second here, fewer on a busy machine; a stall
            # gives none. More than the 50 ms rate's twenty tells them apart.
            self.assertGreater(best_second(times), 20, "clicks a second %s" % what)
        else:
            mean, left_out = steady_period(times, period)
            gaps = [b - a for a, b in zip(times, times[1:])]
            self.assertLessEqual(abs(mean - period), 2.5, "the period %s: %s" % (what, gaps))
            self.assertLessEqual(left_out, len(gaps) // 4, "irregular ticks %s: %s" % (what, gaps))

    def test_clicking_goes_on_while_the_window_menu_is_open(self):
        for period, rate in RATES:
            with self.subTest(period=period), self.clicking(rate) as (p, recorder):
                # Where the menu opens: the cursor cannot be moved while it is.
                self.session.keys("Alt+Space")
                menu = wait_until(lambda: p.modes()[1], 10, "the window menu")[0]
                self.close_menu(p)
                # Its first entry, Restore, is greyed for a window that is not
                # maximised: clicks on it leave the menu open, and they are
                # clicks on a window of the program's own.
                at = ((menu[0] + menu[2]) // 2, menu[1] + 8)
                self.session.move_cursor(*at)
                self.session.keys("Alt+Space")
                wait_until(lambda: p.modes() == (GUI_INMENUMODE, [menu]), 10, "the menu again")
                started = self.send("F7")
                wanted = 20 if period == 50 else 150
                wait_until(lambda: len(presses(recorder.messages(), started)) >= wanted, 30,
                           "%d clicks with the menu open" % wanted, interval=0.1)
                self.assertEqual(p.modes(), (GUI_INMENUMODE, [menu]), "the menu still open")
                stopped = self.send("F8")
                clicks = presses(wait_quiet(recorder.messages, 0.5, 10, "the clicks"), started)
                self.assertTrue(all(c[0] < stopped + 100 for c in clicks), "clicks after F8")
                self.assertEqual({c[1:] for c in clicks}, {at}, "every click on the menu")
                self.assert_rate(period, [c[0] for c in clicks], "with the window menu open")
                self.close_menu(p)
                if period == 1:
                    self.assert_first_click_on_stop_stops(p, recorder)

    def test_clicking_goes_on_while_the_title_bar_is_held_and_dragged(self):
        for period, rate in RATES:
            with self.subTest(period=period), self.clicking(rate) as (p, recorder):
                left, top, _, _ = p.rect()
                at = (left + 100, top + 10)
                self.session.move_cursor(*at)
                started = self.send("F7")
                wait_until(lambda: len(presses(recorder.messages(), started)) >= 3, 10,
                           "clicks on the title bar")
                # Up and out of the window: no click lands on a control.
                steps, _ = self.drag(at, (-60, -150), 1500, 2000)
                self.send("F8")
                events = wait_quiet(recorder.messages, 0.5, 10, "the clicks")
                # Each left click releases the held button as the system sees
                # it, which ends the drag; the next press on the title bar
                # starts a new one. The clicks come all the same.
                for what, start, end in (("with the title bar held", "pressed", "moving"),
                                         ("while dragged", "moving", "moved")):
                    times = [c[0] for c in presses(events, steps[start], steps[end])]
                    self.assertGreaterEqual(len(times), 3, "clicks %s" % what)
                    span = (steps[end] - steps[start]) / 1000.0
                    print("\n%s at %d ms: %d presses in %.2f s, %.1f a second" % (
                        what, period, len(times), span, len(times) / span))
                    if period == 1:
                        self.assertGreater(len(times) / span, 20, "clicks a second %s" % what)
                    else:
                        self.assertGreaterEqual(len(times), span * 1000 / period / 2,
                                                "clicks %s" % what)
                if period == 1:
                    self.assert_first_click_on_stop_stops(p, recorder)

    def test_the_readout_follows_the_cursor_while_the_window_is_dragged(self):
        p = self.run_program()
        left, top, right, bottom = p.rect()
        at = (left + 100, top + 10)
        self.session.move_cursor(*at)
        readout = lambda: p.children()[READOUT_LABEL]["text"]
        wait_until(lambda: readout() == "%d,%d" % at, 10, "the readout at the cursor")
        _, samples = self.drag(at, (200, 100), 500, 4000,
                               sample=lambda: (p.modes()[0], readout()))
        shown = [text for modes, text in samples if modes & GUI_INMOVESIZE]
        print("\nreadout while dragged: %s" % shown)
        self.assertGreaterEqual(len(set(shown)), 3, "the readout changing while dragged")
        self.assertEqual(p.rect(), (left + 200, top + 100, right + 200, bottom + 100),
                         "the window where it was dragged to")


if __name__ == "__main__":
    unittest.main()
