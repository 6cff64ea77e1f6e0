"""The clicker in a KDE Plasma Wayland session (headless KWin): F7 and F8
through KDE's global shortcut service while a native Wayland window has the
focus, clicks through KWin's fake input into that window, and the readout
from a KWin script while the pointer is over it."""

import contextlib
import re
import unittest

from harness import (KIND_BUTTONS, LEFT_DOUBLE, LEFT_SINGLE, RIGHT_DOUBLE, RIGHT_SINGLE, LineLog,
                     ticks, wait_quiet, wait_until)
from desktop_versions import not_served_from
from kde import KdeSession

# Qt's key codes, as the shortcut service takes them.
QT_KEY_F7, QT_KEY_F8 = 0x01000036, 0x01000037
NATIVE_AT = (240, 210)  # clear of the clicker's window, which is centred


@not_served_from("KWin", (6,), "no program gets KWin's fake input, and no script runs at the "
                 "object path that loadScript returns")
class KdeTestCase(unittest.TestCase):
    def setUp(self):
        self.session = KdeSession(self.id().split(".", 1)[-1])
        self.addCleanup(self.session.close)

    def choose(self, kind=0, rate_index=0):
        """Picks kind and rate on the clicker's focused kind box, by keyboard."""
        keys = ["Down"] * kind
        if rate_index:
            keys += ["Tab", *["Down"] * rate_index, "shift+Tab"]
        if keys:
            self.session.x_key(*keys)

    def clicker(self, kind=0, rate_index=0, name="clicker"):
        clicker = self.session.start_clicker(name)
        if kind or rate_index:
            self.session.activate_clicker(clicker)
            self.choose(kind, rate_index)
        return clicker

    @contextlib.contextmanager
    def one_clicker(self, kind=0, rate_index=0):
        """A clicker for one case of a table, ended after it whatever happens."""
        clicker = self.clicker(kind, rate_index)
        try:
            yield clicker
        finally:
            clicker.stop()

    def click_for(self, target, count, start="F7", stop="F8"):
        """Types the start key, waits for `count` presses in the target, types
        the stop key and waits until nothing more arrives; returns the events."""
        before = len(target.log.buttons())
        self.session.key(start)
        wait_until(lambda: len(target.log.presses()[before:]) >= count, 30,
                   f"{count} presses at the native window")
        self.session.key(stop)
        wait_quiet(target.log, 1.0)
        return target.log.buttons()[before:]


class KdeClicksTest(KdeTestCase):
    def test_each_kind_reaches_the_native_window_between_f7_and_f8(self):
        target = None
        for kind in (LEFT_SINGLE, LEFT_DOUBLE, RIGHT_SINGLE, RIGHT_DOUBLE):
            with self.subTest(kind=kind), self.one_clicker(kind=kind, rate_index=1):  # 50 ms
                if target is None:
                    target = self.session.start_native_target(*NATIVE_AT)
                else:
                    self.session.activate_target(target)
                events = self.click_for(target, 10 * KIND_BUTTONS[kind][1])
                grouped = ticks(events, kind)
                self.assertGreaterEqual(len(grouped), 10)
                self.assertEqual(len({c[1:3] for tick in grouped for c in tick}), 1,
                                 "every click at the one pointer position")
                for tick in grouped:
                    self.assertLess(tick[-1][3] - tick[0][3], 25, "a double click's presses")

    def test_rates_of_one_and_fifty_milliseconds(self):
        """Which rate, not how exact: bench/ measures that; the figures are printed."""
        target = None
        for rate_index, interval, count in ((1, 50, 41), (0, 1, 1000)):
            with self.subTest(interval=interval), self.one_clicker(rate_index=rate_index):
                if target is None:
                    target = self.session.start_native_target(*NATIVE_AT)
                else:
                    self.session.activate_target(target)
                events = self.click_for(target, count)
                presses = [e[4] for e in events if e[0] == "press"][:count]
                mean = (presses[-1] - presses[0]) / (len(presses) - 1)
                print(f"KWin fake input at {interval} ms: {len(presses)} presses, "
                      f"mean gap {mean:.3f} ms, {1000 / mean:.0f} a second")
                self.assertTrue(0.6 * interval <= mean <= 1.6 * interval, f"mean gap {mean}")


class KdeReadoutTest(KdeTestCase):
    def test_readout_follows_the_pointer_over_the_native_window(self):
        clicker = self.clicker()
        target = self.session.start_native_target(*NATIVE_AT)
        x, y, width, height = target.rect
        shown = [self.session.readout(clicker.window)]
        for point in ((x + 10, y + 10), (x + width - 10, y + height - 10), (x + 10, y + 10)):
            self.session.move_pointer(*point)
            shown.append(self.session.readout(clicker.window, other_than=shown[-1]))
        a, b, again = shown[1:]
        self.assertNotEqual(a, b, "the readout moved with the pointer over the native window")
        self.assertEqual(a, again, "the same position shows the same text")


class KdeHotkeyTest(KdeTestCase):
    def register_other(self, component, key):
        """Another program's shortcut, registered with KDE's service as KDE's
        programs do; returns the keys the service gave it."""
        action = f"array:string:{component},act,{component},act"
        self.session.dbus("org.kde.kglobalaccel", "/kglobalaccel",
                          "org.kde.KGlobalAccel.doRegister", action)
        # The default key first (present, no autoloading, default), then the
        # present one (present): what the service answers is the key it gave.
        for flags in (14, 2):
            reply = self.session.dbus("org.kde.kglobalaccel", "/kglobalaccel",
                                      "org.kde.KGlobalAccel.setShortcut", action,
                                      f"array:int32:{key}", f"uint32:{flags}")
        return [int(key) for key in re.findall(r"int32 (-?\d+)", reply)]

    def watch_presses(self):
        """The shortcut service's pressed signals, as the bus carries them."""
        monitor = self.session.spawn(
            ["stdbuf", "-oL", "dbus-monitor", "--session",
             "type='signal',interface='org.kde.kglobalaccel.Component',"
             "member='globalShortcutPressed'"], "dbus-monitor")
        monitor.log = LineLog(monitor.stdout_path)
        wait_until(lambda: monitor.log.lines(), 10, "dbus-monitor to start")
        return monitor

    def test_a_key_held_by_another_program_is_refused_and_the_other_works(self):
        self.assertEqual(self.register_other("other", QT_KEY_F8), [QT_KEY_F8])
        monitor = self.watch_presses()
        self.clicker(rate_index=1)
        target = self.session.start_native_target(*NATIVE_AT)
        presses = lambda: len(target.log.presses())
        self.session.key("F7")
        wait_until(lambda: presses() >= 3, 10, "F7 to start clicking")
        self.session.key("F8")
        wait_until(lambda: any('"other"' in w for w in monitor.log.lines()), 5,
                   "the other program's F8 press")
        count = presses()
        wait_until(lambda: presses() >= count + 5, 5, "clicking to go on after F8")

    def test_a_second_instance_is_refused_the_keys(self):
        self.clicker(kind=RIGHT_SINGLE, rate_index=1)
        second = self.clicker(name="second", rate_index=1)  # left clicks, were it to get keys
        target = self.session.start_native_target(*NATIVE_AT)
        events = self.click_for(target, 10)
        self.assertEqual({e[1] for e in events}, {3}, "only the first instance clicks")
        self.assertTrue(second.running())


if __name__ == "__main__":
    unittest.main()
