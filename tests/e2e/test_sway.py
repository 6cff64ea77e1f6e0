"""The clicker on sway: its window on Xwayland, clicks into a native Wayland
window through the compositor's virtual pointer, F7 and F8 through sway's key
bindings whatever window has the focus, keys the user's configuration binds
left alone."""

import os
import signal
import unittest

from harness import (KIND_BUTTONS, LEFT_DOUBLE, LEFT_SINGLE, OUTER_SIZE, RIGHT_DOUBLE,
                     RIGHT_SINGLE, TITLE, ClickerTestCase, clicks, drop_partial,
                     wait_quiet, wait_until)
from wayland import NATIVE_APP_ID, SwaySession

# Linux key codes, as the native target logs them.
KEY_F7, KEY_F8 = 65, 66
# Where the pointer clicks: on the tiled native target, clear of the floating
# clicker that sway centres on the output.
POINTER = (100, 200)


class SwayTestCase(ClickerTestCase):
    sway_config = ""
    lazy_xwayland = False

    @property
    def session(self):
        if self._session is None:
            self._session = SwaySession(self._name(), self.sway_config,
                                        lazy_xwayland=self.lazy_xwayland)
            self.addCleanup(self._session.close)
        return self._session

    def start_with_native_target(self, instances=1):
        """Clickers, then the native target, focused, with the pointer over it.
        Returns (clickers, target, the pointer in the target's surface pixels)."""
        clickers = [self.session.start_clicker(f"clicker-{i + 1}") for i in range(instances)]
        target = self.session.start_native_target()
        self.session.move_pointer(*POINTER)
        # The pointer in the target's own pixels, once the target has been told.
        point = wait_until(lambda: self._pointer_in_target(target), 5,
                           "the pointer over the native target")
        self.session.focus(app_id=NATIVE_APP_ID)
        return clickers, target, point

    def _pointer_in_target(self, target):
        view = self.session.view(app_id=NATIVE_APP_ID)
        rect, inside = view["rect"], view["window_rect"]
        expected = (POINTER[0] - rect["x"] - inside["x"], POINTER[1] - rect["y"] - inside["y"])
        told = [tuple(map(int, w[1:3])) for w in target.log.lines() if w[0] in ("enter", "motion")]
        return expected if told and told[-1] == expected else None

    def at_clicker(self, clicker, *keys):
        """Types keys into the clicker's window, then gives the focus back to the target."""
        self.session.focus(pid=clicker.pid)
        self.session.key(*keys)
        self.session.focus(app_id=NATIVE_APP_ID)

    def click_with_keys(self, target, kind, rate_ms, count):
        """F7, `count` ticks at the target, F8, quiet. Returns (F7 time, F8 time, events)."""
        per_tick = KIND_BUTTONS[kind][1]
        started = self.session.key("F7")[0]
        wait_until(lambda: len(target.log.presses(since=started)) >= count * per_tick,
                   count * rate_ms / 1000 + 10, f"{count} ticks at the native target")
        stopped = self.session.key("F8")[0]
        wait_quiet(target.log, max(0.3, 10 * rate_ms / 1000))
        return started, stopped, target.log.buttons(since=started)

    def assert_keys_reach(self, target, *codes):
        """F-keys typed at the target arrive there: nothing has them bound."""
        self.session.focus(app_id=NATIVE_APP_ID)
        since = self.session.key(*(f"F{code - KEY_F7 + 7}" for code in codes))[0]
        wait_until(lambda: {int(k[0]) for k in target.log.keys() if k[2] >= since} >= set(codes),
                   5, f"keys {codes} at the native target")

    def close(self, clicker):
        self.session.run(["x-close", "--id", hex(clicker.window)])
        self.assert_exits(clicker, 0)


class SwayClicksTest(SwayTestCase):
    def test_each_kind_reaches_the_native_window_with_f7_and_f8(self):
        (clicker,), target, point = self.start_with_native_target()
        self.at_clicker(clicker, "Tab", "Down", "shift+Tab")  # 50 ms
        for kind in (LEFT_SINGLE, LEFT_DOUBLE, RIGHT_SINGLE, RIGHT_DOUBLE):
            with self.subTest(kind=kind):
                if kind != LEFT_SINGLE:
                    self.at_clicker(clicker, "Down")
                started, stopped, events = self.click_with_keys(target, kind, 50, 4)
                self.assert_ticks(events, kind, 50, point, started, stopped)
                # The compositor's times are ours: a second press with the
                # first's time is no second click to a client that goes by them.
                if KIND_BUTTONS[kind][1] == 2:
                    times = [int(w[5]) for w in target.log.lines()
                             if w[0] == "press" and int(w[4]) >= started]
                    self.assertEqual([t for t in zip(times[::2], times[1::2]) if t[1] <= t[0]],
                                     [], "double clicks whose presses share a time")
        self.assertEqual(target.log.keys(), [], "F7 or F8 reached the native window")

    def test_one_millisecond_keeps_up_at_the_native_window(self):
        (clicker,), target, point = self.start_with_native_target()  # 1 ms at start
        started, stopped, events = self.click_with_keys(target, LEFT_SINGLE, 1, 300)
        grouped = self.assert_ticks(drop_partial(events), LEFT_SINGLE, 1, point, started,
                                    float("inf"))
        # F8 takes a few milliseconds through sway's IPC; then nothing more.
        # The bound leaves room for a busy machine, where sway stamps a backlog
        # of clicks sent before F8 with the time it takes them.
        late = [t[0][3] for t in grouped if t[0][3] > stopped + 500]
        self.assertEqual(late, [], f"ticks well after the stop at {stopped}")


class SwayOwnButtonsTest(SwayTestCase):
    """At 1 ms a click on the clicker's own window (on Xwayland) is handled
    before the next tick clicks: the first on Stop stops, the first on Exit
    ends the program."""

    def over_own_button(self, unit):
        """The pointer over a button of the clicker (at 1 ms, left single),
        the input recorder on Xwayland, the native target beside."""
        (clicker,), target, point = self.start_with_native_target()
        recorder = self.session.start_recorder()
        centre = self.session.unit_point(clicker.window, unit)
        self.session.move_pointer(*centre)

        # Xwayland follows the pointer only over X windows; sway puts it there
        # as a fraction of the output, which may come out a pixel short.
        def over_button():
            x, y = self.session.pointer()
            return (x, y) if abs(x - centre[0]) <= 1 and abs(y - centre[1]) <= 1 else None

        button = wait_until(over_button, 5, f"the pointer over {unit} at {centre}")
        return clicker, target, point, recorder, button

    def test_first_click_over_stop_stops_clicking(self):
        clicker, target, point, recorder, stop = self.over_own_button("按钮2")
        self.session.key("F7")
        wait_until(recorder.log.button_presses, 5, "the first click")
        wait_quiet(recorder.log, 0.3)
        self.assertEqual([p[:3] for p in recorder.log.button_presses()], [(1,) + stop],
                         "exactly one click, on Stop")
        # Stopped, not held: nothing reaches the native target, not even after
        # the longest a tick waits for a click to come back (a second).
        before = len(target.log.buttons())
        self.session.move_pointer(*POINTER)
        wait_until(lambda: self._pointer_in_target(target), 5, "the pointer back on the target")
        wait_quiet(target.log, 1.5)
        self.assertEqual(target.log.buttons()[before:], [], "clicks after Stop")
        # And F7 clicks again, now into the native window at full rate.
        started, stopped, events = self.click_with_keys(target, LEFT_SINGLE, 1, 100)
        self.assert_ticks(drop_partial(events), LEFT_SINGLE, 1, point, started, float("inf"))
        self.assertTrue(clicker.running())

    def test_first_click_over_exit_ends_the_program(self):
        clicker, target, point, recorder, exit_button = self.over_own_button("按钮5")
        self.session.key("F7")
        self.assert_exits(clicker, 0)
        wait_quiet(recorder.log, 0.3)
        self.assertEqual([p[:3] for p in recorder.log.button_presses()], [(1,) + exit_button],
                         "exactly one click, on Exit")
        self.assertEqual(target.log.buttons(), [], "clicks at the native target")


class SwayWindowTest(SwayTestCase):
    def test_title_size_and_keyboard_rules_then_keys_free_at_exit(self):
        (clicker,), target, point = self.start_with_native_target()
        self.assertEqual(self.session.run(["x-probe", "title", hex(clicker.window)])
                         .rstrip("\n"), TITLE)
        _, _, w, h, *frame = self.session.geometry(clicker.window)
        # sway frames it itself; the X window is the whole of the window's outer size.
        self.assertEqual(((w, h), frame), (OUTER_SIZE, [0, 0, 0, 0]))
        view = self.session.view(pid=clicker.pid)
        self.assertTrue(view["floating"], "a fixed-size window floats, untiled")
        self.assertEqual(view["name"], TITLE)

        # The keyboard rules, typed on a keyboard into the focused window.
        self.session.focus(pid=clicker.pid)
        self.session.key("Down", "Tab", "Down", "Tab")  # left double, 50 ms, on 按钮1
        started = self.session.key("space")[0]
        wait_until(lambda: len(target.log.presses(since=started)) >= 6, 10, "Space's clicks")
        # A click into a window focuses it, here as on any desktop: F8 stops.
        stopped = self.session.key("F8")[0]
        wait_quiet(target.log, 0.5)
        self.assert_ticks(target.log.buttons(since=started), LEFT_DOUBLE, 50, point, started,
                          stopped)
        self.session.focus(pid=clicker.pid)
        self.session.key("Escape")
        self.assert_exits(clicker, 0)

        wait_until(lambda: (self.session.focused() or {}).get("app_id") == NATIVE_APP_ID, 5,
                   "the focus back on the native target")
        self.assert_keys_reach(target, KEY_F7, KEY_F8)


    # signal: exit status. SIGTERM and SIGINT are close requests; SIGHUP ends
    # the program as it would anyway, after unbinding the keys.
    SIGNALS = {signal.SIGTERM: 0, signal.SIGINT: 0, signal.SIGHUP: -signal.SIGHUP}

    def test_keys_free_after_the_program_is_ended_by_a_signal(self):
        target = self.session.start_native_target()
        for number, status in self.SIGNALS.items():
            with self.subTest(signal=number):
                clicker = self.session.start_clicker(f"clicker-{number}")
                clicker.popen.send_signal(number)
                self.assertEqual(clicker.wait(10), status)
                self.assert_keys_reach(target, KEY_F7, KEY_F8)


    def test_keys_free_after_xwayland_is_gone(self):
        target = self.session.start_native_target()
        clicker = self.session.start_clicker()
        xwayland = self.session.xwayland_pid()
        self.assertIsNotNone(xwayland, "the session's Xwayland")
        os.kill(xwayland, signal.SIGKILL)
        self.assertEqual(clicker.wait(10), 255, "the runtime's fatal error, exit code -1")
        try:
            self.assert_keys_reach(target, KEY_F7, KEY_F8)
        except AssertionError:
            # Now and then sway 1.7 itself ends a moment after its Xwayland was
            # killed (about one run in ten side by side): then no binding is
            # left to check, and no key reaches anything.
            if self.session.compositor.running():
                raise
            self.skipTest("sway ended after its Xwayland")


class SwayXwaylandOnDemandTest(SwayTestCase):
    """A user's sway starts Xwayland only when the first X client connects,
    here the clicker: it waits for that Xwayland rather than taking the
    display for none, and then works as with Xwayland running from the start.
    sway 1.10 and later also end that Xwayland a while after its last client
    has gone (`-terminate 10`), and the next clicker starts it again."""
    lazy_xwayland = True

    def test_first_x_client_starts_xwayland_then_comes_up_and_clicks(self):
        self.assertIsNone(self.session.xwayland_pid(), "Xwayland before any X client")
        (clicker,), target, point = self.start_with_native_target()  # 1 ms at start
        xwayland = self.session.xwayland_pid()
        self.assertIsNotNone(xwayland, "Xwayland started by the clicker")
        _, _, w, h, *frame = self.session.geometry(clicker.window)
        self.assertEqual(((w, h), frame), (OUTER_SIZE, [0, 0, 0, 0]))
        self.assertEqual(self.session.view(pid=clicker.pid)["name"], TITLE)
        started, stopped, events = self.click_with_keys(target, LEFT_SINGLE, 1, 100)
        self.assert_ticks(drop_partial(events), LEFT_SINGLE, 1, point, started, float("inf"))
        self.close(clicker)

        # sway 1.7's Xwayland takes `-terminate` without a delay and keeps
        # running for sway's own window-manager connection.
        delay = self.session.xwayland_terminate_delay(xwayland)
        if delay is not None:
            wait_until(lambda: self.session.xwayland_pid() is None, delay + 20,
                       "Xwayland to end after its last client")
        clicker = self.session.start_clicker("clicker-again")
        self.assertIsNotNone(self.session.xwayland_pid(), "Xwayland for the next clicker")
        self.at_clicker(clicker, "Tab", "Down", "shift+Tab")  # 50 ms
        started, stopped, events = self.click_with_keys(target, LEFT_SINGLE, 50, 4)
        self.assert_ticks(events, LEFT_SINGLE, 50, point, started, stopped)
        self.close(clicker)


class SwaySecondInstanceTest(SwayTestCase):
    def test_second_instance_leaves_the_keys_with_the_first(self):
        (first, second), target, point = self.start_with_native_target(instances=2)
        self.at_clicker(first, "Down", "Down")  # the first clicks right, the second left
        started, stopped, events = self.click_with_keys(target, RIGHT_SINGLE, 1, 50)
        self.assertEqual({c[0] for c in clicks(drop_partial(events))}, {3},
                         "only the first instance clicks")
        self.close(first)
        # The keys are free now: the refused second instance did not take them.
        before = len(target.log.buttons())
        self.assert_keys_reach(target, KEY_F7)
        self.assertEqual(target.log.buttons()[before:], [], "F7 started the second instance")
        self.close(second)


class SwayConfigurationKeyTest(SwayTestCase):
    # The user's own F8, which writes a line each time it is pressed.
    sway_config = "bindsym F8 exec sh -c 'echo F8 >> {logs}/user-f8'"

    def _user_f8(self):
        try:
            with open(os.path.join(self.session.logs, "user-f8")) as f:
                return len(f.read().splitlines())
        except FileNotFoundError:
            return 0

    def test_a_key_bound_in_the_configuration_is_refused_the_other_works(self):
        (clicker,), target, point = self.start_with_native_target()
        started = self.session.key("F7")[0]
        wait_until(lambda: len(target.log.presses(since=started)) >= 20, 10, "F7's clicks")
        pressed = self.session.key("F8")[0]
        wait_until(lambda: self._user_f8() == 1, 5, "the user's F8 command")
        wait_until(lambda: len(target.log.presses(since=pressed + 100)) >= 20, 10,
                   "clicks going on after F8")
        self.close(clicker)
        wait_quiet(target.log, 0.3)
        self.session.key("F8")
        wait_until(lambda: self._user_f8() == 2, 5, "the user's F8 kept after the exit")
        self.assert_keys_reach(target, KEY_F7)
        self.assertEqual({c[1:3] for c in clicks(drop_partial(target.log.buttons()))}, {point})


if __name__ == "__main__":
    unittest.main()
