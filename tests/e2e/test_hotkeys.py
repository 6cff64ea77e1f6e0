"""F7 and F8 system-wide: with another client focused, only the bare keys,
phase kept at the same rate, one instance holding them, free at the end, on
the keys that type them after the keyboard mapping changed."""

import contextlib
import os
import time
import unittest

from harness import (RIGHT_SINGLE, TITLE, ClickerTestCase, centre_of, clicks, median, tool,
                     wait_quiet, wait_until)
import tick_checks  # tests/tick_checks.py, on the path that harness set


class HotkeysTest(ClickerTestCase):
    def test_the_keys_sent_hold_only_the_modifiers_named(self):
        # What every hotkey test stands on: a key sender that adds a modifier
        # sends a key the clicker rightly ignores (xdotool adds Alt to F7
        # under xkeyboard-config 2.48, Debian testing's keymaps).
        target = self.target_beside(focus=True)
        target_window = int(target.log.lines()[0][1], 16)
        wait_until(lambda: self.session.focus() == target_window, 5, "the target to take the focus")
        self.session.key("F7", "shift+F7", "F8")
        keys = wait_until(lambda: [k[:2] for k in target.log.keys()][3:] and
                          [k[:2] for k in target.log.keys()], 5, "the keys at the target")
        self.assertEqual(keys, [("F7", 0), ("Shift_L", 0), ("F7", 1), ("F8", 0)],
                         "(keysym, modifier state) of each key press")

    def test_f7_and_f8_while_another_client_has_the_focus(self):
        clicker = self.start()
        recorder = self.session.start_recorder()
        self.choose(kind=RIGHT_SINGLE, rate_index=1)
        target = self.target_beside(focus=True)
        target_window = int(target.log.lines()[0][1], 16)
        wait_until(lambda: self.session.focus() == target_window, 5, "the target to take the focus")
        self.session.move_pointer(*centre_of(target))

        # Not grabbed, Shift+F7 goes to the focused client like any key.
        self.session.key("shift+F7")
        wait_until(lambda: target.log.keys(), 5, "Shift+F7 at the focused target")
        wait_quiet(target.log, 0.5)
        self.assertEqual(target.log.buttons(), [], "Shift+F7 started clicking")

        started, stopped, events = self.click_for(recorder, target, RIGHT_SINGLE, 50, 5)
        self.assert_ticks(events, RIGHT_SINGLE, 50, centre_of(target), started, stopped)
        function_keys = [k[:2] for k in target.log.keys() if k[0] in ("F7", "F8")]
        self.assertEqual(function_keys, [("F7", 1)], "F-keys the target saw: Shift+F7 only")
        self.assertEqual(self.session.focus(), target_window, "focus stayed with the target")

    def test_hotkeys_leave_the_focus_where_it_was(self):
        target = self.target_beside()
        clicker = self.start()
        self.session.move_pointer(*centre_of(target))  # the clicks between F7 and F8 land here
        # The boxes are compared with how they looked before the keys: after
        # the first paint, which a slow build does well after the window maps.
        self.session.wait_for_refreshes(clicker.window)
        kind_box = self.session.unit_rect(clicker.window, "组合框1", inset=2)
        rate_box = self.session.unit_rect(clicker.window, "组合框2", inset=2)
        kinds, rates = self.session.grab(kind_box), self.session.grab(rate_box)
        self.session.key("Tab", "F7", "F8", "Down")  # Down on 组合框2 changes the rate
        wait_until(lambda: self.session.grab(kind_box) != kinds
                   or self.session.grab(rate_box) != rates, 5, "a combo box to change")
        self.session.screenshot("after-hotkeys", clicker.window)
        self.assertEqual(self.session.grab(kind_box), kinds, "Down went to the kind box")
        self.assertNotEqual(self.session.grab(rate_box), rates)

    def test_keys_are_free_once_the_program_has_ended(self):
        clicker = self.start()
        grab_check = lambda *key: self.session.run([tool("grab-check"), *key], check=False)
        self.assertEqual(grab_check("F7"), "F7: taken\n")
        self.assertEqual(grab_check("F8"), "F8: taken\n")
        self.assertEqual(grab_check("--shift", "F7"), "Shift+F7: free\n")
        self.session.key("Escape")
        self.assert_exits(clicker, 0)
        self.assertEqual(grab_check("F7"), "F7: free\n")
        self.assertEqual(grab_check("F8"), "F8: free\n")


class HotkeyPhaseTest(ClickerTestCase):
    PERIOD = 50

    def _ticks(self, recorder, since):
        return [p[3] for p in recorder.log.button_presses(since=since)]

    def test_f7_keeps_the_phase_and_restarts_after_a_rate_change(self):
        target = self.target_beside()
        clicker = self.start()
        recorder = self.session.start_recorder()
        # Right clicks: harmless where the rate box is turned below.
        self.choose(kind=RIGHT_SINGLE, rate_index=1)
        self.session.move_pointer(*centre_of(target))
        started = self.stamp(recorder, "F7")
        wait_until(lambda: len(self._ticks(recorder, started)) >= 4, 5, "ticks")

        # A press well inside a period shows a restart as a shifted phase:
        # every later tick would come late by the press's offset.
        telling = 0
        for _ in range(20):
            pressed = self.stamp(recorder, "F7")
            last = max(t for t in self._ticks(recorder, started) if t <= pressed)
            after = wait_until(lambda: self._ticks(recorder, pressed + 1)[5:] and
                               self._ticks(recorder, pressed + 1)[:5], 5, "ticks after F7")
            offset = pressed - last
            if not tick_checks.telling_offset(offset, self.PERIOD):
                continue
            telling += 1
            shift = tick_checks.phase_shift(last, after, self.PERIOD)
            print(f"F7 {offset} ms after a tick: phase moved {shift} ms")
            self.assertLess(shift, offset / 2,
                            f"F7 {offset} ms after a tick shifted the phase by {shift} ms")
            if telling == 3:
                break
        self.assertEqual(telling, 3, "presses well inside a period")

        # A new rate chosen while clicking runs waits for the next start.
        self.session.wheel(*self.session.unit_point(clicker.window, "组合框2"), 1)  # 500 ms
        self.session.move_pointer(*centre_of(target))
        turned = max(self._ticks(recorder, started))
        wait_until(lambda: len(self._ticks(recorder, turned + 1)) >= 5, 5, "ticks after the turn")
        ticks = self._ticks(recorder, turned)
        # Still the old rate (not 500 ms), which a busy machine may stretch.
        self.assertLessEqual(median([b - a for a, b in zip(ticks, ticks[1:])]), self.PERIOD * 1.5)

        pressed = self.stamp(recorder, "F7")
        wait_until(lambda: len(self._ticks(recorder, pressed + self.PERIOD + 1)) >= 2, 5,
                   "two ticks at the new rate")
        under_way = [t for t in self._ticks(recorder, pressed + 1) if t <= pressed + self.PERIOD]
        self.assertLessEqual(len(under_way), 1, "ticks at the old rate after F7")
        self.assertIsNone(tick_checks.restart_problem(
            pressed, self._ticks(recorder, pressed + self.PERIOD + 1), 500))
        self.stamp(recorder, "F8")


class SecondInstanceTest(ClickerTestCase):
    def test_second_instance_leaves_the_hotkeys_with_the_first(self):
        target = self.target_beside()
        first = self.start()
        recorder = self.session.start_recorder()
        self.choose(kind=RIGHT_SINGLE)  # the first instance clicks right, the second left
        second = self.start()
        self.assertNotEqual(first.window, second.window)
        self.session.move_pointer(*centre_of(target))

        started, stopped, events = self.click_for(recorder, target, RIGHT_SINGLE, 1, 50)
        self.assertEqual({c[0] for c in clicks(events)}, {3}, "only the first instance clicks")

        self.session.run([tool("x-close"), "--id", hex(first.window)])
        self.assert_exits(first, 0)
        # The refused second instance kept no partial grab.
        self.assertEqual(self.session.run([tool("grab-check"), "F7"], check=False), "F7: free\n")
        pressed = self.stamp(recorder, "F7")
        self.session.wait_for_refreshes(second.window, 5)
        self.assertEqual(target.log.buttons(since=pressed), [], "F7 started the second instance")
        self.session.run([tool("x-close"), "--id", hex(second.window)])
        self.assert_exits(second, 0)


class KeysAtTargetCase(ClickerTestCase):
    """Keys sent to a focused click target, clicks counted there."""

    def _focused_target(self):
        target = self.target_beside(focus=True)
        target.window = int(target.log.lines()[0][1], 16)
        self._focus(target)
        return target

    def _focus(self, target):
        """Gives the target the focus again while a window manager, busy with
        new windows, may still give it to one of them; the pointer goes over it."""
        def focused():
            if self.session.focus() == target.window:
                return True
            self.session.run(["xdotool", "windowfocus", str(target.window)])
            return False
        wait_until(focused, 10, "the target to take the focus", interval=0.1)
        self.session.move_pointer(*centre_of(target))

    def _another_program_holds(self, key):
        holder = self.session.spawn([tool("grab-check"), "--hold", key], "holder")

        def held():
            with open(holder.stdout_path) as out:
                return "held" in out.read()
        wait_until(held, 5, f"another program to hold {key}")
        return holder

    def _press_until_clicking(self, target, key, timeout=10):
        """Presses `key` once a second until the target is clicked: the program
        takes a new mapping a moment after xmodmap has returned."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self._focus(target)
            before = len(target.log.presses())
            self.session.key(key)
            with contextlib.suppress(AssertionError):
                return wait_until(lambda: len(target.log.presses()) >= before + 5, 1,
                                  f"clicks after key {key}")
        raise AssertionError(f"key {key} started no clicking in {timeout} s; the target "
                             f"saw the keys {target.log.keys()}")

    def _stops(self, target, key):
        self.session.key(key)
        try:
            wait_quiet(target.log, 0.3, timeout=5)
        except AssertionError:
            raise AssertionError(f"key {key} did not stop the clicking") from None

    def _passes_through(self, target, key):
        """The key reaches the focused target and starts nothing. A window
        manager busy with a new window may take the focus from the target
        right after giving it back: where the key went to the window that
        then had the focus, it goes again."""
        presses = len(target.log.presses())
        for attempt in range(3):
            self._focus(target)
            keys = len(target.log.keys())
            self.session.key(key)
            try:
                wait_until(lambda: len(target.log.keys()) > keys, 5, f"key {key} at the target")
                break
            except AssertionError:
                focus_moved = self.session.focus() != target.window
                if len(target.log.presses()) > presses or not focus_moved or attempt == 2:
                    raise AssertionError(f"key {key} never reached the target, which has had "
                                         f"{len(target.log.presses()) - presses} clicks since"
                                         f"{' (the focus had moved)' if focus_moved else ''}"
                                         ) from None
        wait_quiet(target.log, 0.3)
        self.assertEqual(len(target.log.presses()), presses, f"key {key} started clicking")


class KeyboardMappingTest(KeysAtTargetCase):
    """The mapping changed with xmodmap while the program runs, keys sent by
    keycode (x-keys' keycode:N)."""

    def test_f7_and_f8_follow_their_keycodes(self):
        # Xvfb's keyboard: F7 is keycode 73, F8 74, F9 75.
        cases = [
            # (xmodmap expressions, keycodes that each start, the one that
            # stops, keycodes that now type other keys and must pass through)
            (["keycode 75 = F7"], ["keycode:75", "keycode:73"], "keycode:74", []),
            (["keycode 73 = F9", "keycode 75 = F7"], ["keycode:75"], "keycode:74",
             ["keycode:73"]),
            (["keycode 73 = F8", "keycode 74 = F7"], ["keycode:74"], "keycode:73", []),
        ]
        for expressions, starting, stop, passing in cases:
            with self.subTest(expressions=expressions), self.fresh_session(expressions):
                self.start()
                target = self._focused_target()
                self.session.run(["xmodmap", *[a for e in expressions for a in ("-e", e)]])
                for start in starting:
                    self._press_until_clicking(target, start)
                    self._stops(target, stop)
                for key in passing:
                    self._passes_through(target, key)

    def test_scroll_lock_mapped_to_a_modifier_and_locked(self):
        self.start()
        target = self._focused_target()
        self.session.run(["xmodmap", "-e", "add mod3 = Scroll_Lock"])
        self.session.key("Scroll_Lock")
        # A clicker window that maps late (a sanitizer build) may have taken
        # the focus meanwhile: "a" must go to the target.
        self._focus(target)
        self.session.key("a")
        wait_until(lambda: any(k[0] == "a" for k in target.log.keys()), 5, "a at the target")
        state = [k[1] for k in target.log.keys() if k[0] == "a"][0]
        self.assertTrue(state & 0x20, f"Mod3 locked: state {state:#x}")
        self._press_until_clicking(target, "F7")
        self._stops(target, "F8")
        # And with Num Lock on as well.
        self.session.key("Num_Lock")
        self._press_until_clicking(target, "F7")
        self._stops(target, "F8")

    def test_keys_another_program_holds_stay_its_own(self):
        swap = ["-e", "keycode 73 = F9", "-e", "keycode 75 = F7"]
        # (the key another program holds from before the start, keycodes
        # that pass through to the target after the swap, keycodes that go
        # to the other program)
        cases = [
            ("F7", ["keycode:75"], []),  # F7 refused at the start stays refused
            ("F9", ["keycode:73"], ["keycode:75"]),  # F7 moves onto keycode 75, held
        ]
        for held, passing, elsewhere in cases:
            with self.subTest(held=held), self.fresh_session(f"held-{held}"):
                self._another_program_holds(held)
                clicker = self.start()
                target = self._focused_target()
                self.session.run(["xmodmap", *swap])
                # The mapping notifications are on the program's connection
                # once xmodmap has returned: handled after two refreshes.
                self.session.wait_for_refreshes(clicker.window)
                presses = len(target.log.presses())
                for key in elsewhere:
                    self.session.key(key)
                for key in passing:
                    self._passes_through(target, key)
                self.assertEqual(len(target.log.presses()), presses, "clicks after the swap")


class CopiesTest(KeysAtTargetCase):
    """Copies of the program on one X server: F7 and F8 from a focused click
    target both reach one and the same copy, or none, or F7 would start
    clicking that no key stops."""

    ROUNDS = 20

    def _windows(self):
        out = self.session.run([tool("x-probe"), "find", TITLE], check=False)
        return [int(w, 16) for w in out.split()]

    def _round(self, number, target):
        """None when F7 started clicking and F8 stopped it, else what went wrong."""
        copies = [self.session.spawn([os.environ["CLICKER"]], f"copy-{number}-{n}")
                  for n in range(3)]
        try:
            wait_until(lambda: len(self._windows()) == 3, 20, "three windows")
            # Each copy has registered its keys before its window is mapped.
            self._focus(target)
            before = len(target.log.presses())
            self.session.key("F7")
            try:
                wait_until(lambda: len(target.log.presses()) >= before + 5, 5, "clicks")
            except AssertionError:
                return "F7 started no clicking"
            self.session.key("F8")
            try:
                wait_quiet(target.log, 0.3, timeout=3)
            except AssertionError:
                return "F8 did not stop the clicking that F7 started"
            return None
        finally:
            for copy in copies:  # all told at once: they end side by side
                copy.popen.terminate()
            for copy in copies:
                copy.stop()
            # Their grabs end with their connections, and so do their windows.
            wait_until(lambda: not self._windows(), 10, "the copies' windows to go")

    def test_three_copies_started_at_once(self):
        target = self._focused_target()
        failures = {}
        began = time.monotonic()
        for number in range(self.ROUNDS):
            failure = self._round(number, target)
            if failure:
                failures[number] = failure
        print(f"{self.ROUNDS - len(failures)} of {self.ROUNDS} rounds: both keys with one copy "
              f"({time.monotonic() - began:.0f} s)")
        self.assertEqual(failures, {}, "rounds that went wrong")

    def test_a_copy_refused_one_key_by_another_copy_keeps_neither(self):
        grab_check = lambda key: self.session.run([tool("grab-check"), key], check=False)
        holder = self._another_program_holds("F7")
        self.session.start_clicker("first")
        # F7 held by another program: the first copy keeps F8 alone.
        self.assertEqual(grab_check("F8"), "F8: taken\n")
        holder.stop()
        wait_until(lambda: grab_check("F7") == "F7: free\n", 5, "F7 to be free")

        second = self.session.start_clicker("second")
        # The second copy was given F7, then refused F8, which the first holds.
        target = self._focused_target()
        self._passes_through(target, "F7")
        self.assertEqual(grab_check("F7"), "F7: free\n", "F7 kept by the second copy")
        self.assertEqual(grab_check("F8"), "F8: taken\n", "F8 still with the first copy")
        self.assertTrue(second.running())


if __name__ == "__main__":
    unittest.main()
