"""The clicker in a GNOME Wayland session (headless mutter): clicks through
the remote desktop portal (our stand-in on the session's bus, which grants the
session and passes the input on to mutter), asked for when clicking first
starts and restored by the stored token on the next run; --start and --stop
on the command line for the keys that GNOME does not give."""

import os
import subprocess
import tempfile
import unittest

from desktop_versions import not_served_from
from gnome import GnomeSession
from harness import tool, wait_quiet, wait_until

TOKEN_FILE = ("brivolt-clicker", "remote-desktop-token")


@not_served_from("mutter", (48,), "the clicker's window never gets the focus in the session")
class GnomeClicksTest(unittest.TestCase):
    def setUp(self):
        self.session = GnomeSession(self.id().split(".", 1)[-1])
        self.addCleanup(self.session.close)

    def click_for(self, target, count):
        """--start, `count` presses at the target, --stop, until nothing more
        arrives; returns the press times."""
        before = len(target.log.presses())
        self.assertEqual(self.session.command("--start"), (0, ""))
        try:
            wait_until(lambda: len(target.log.presses()) - before >= count, 30,
                       f"{count} presses at the native window")
        except AssertionError as error:
            raise AssertionError(f"{error}; portal: {self.session.portal_steps()}; "
                                 f"clickers: {[p.stderr() for p in self.session.processes]}")
        self.assertEqual(self.session.command("--stop"), (0, ""))
        wait_quiet(target.log, 1.0)
        presses = [e[4] for e in target.log.presses()[before:]]
        self.assertEqual({e[1] for e in target.log.presses()[before:]}, {1}, "left clicks")
        return presses[:count]

    def clicker_at_50ms(self, name="clicker"):
        """A clicker set to 50 ms (1 ms is for bench-desktops: through the
        portal each button is two D-Bus messages, too slow for a test's bounds
        on a sanitizer build)."""
        clicker = self.session.start_clicker(name)
        focus = lambda: int(self.session.run([tool("x-probe"), "focus"]).strip(), 16)
        wait_until(lambda: focus() == clicker.window, 10, f"{name} to have the focus")
        self.session.x_key("Tab", "Down", "shift+Tab")
        return clicker

    def figures(self, interval, presses):
        """Which rate, not how exact: bench-desktops measures that; the figures
        are printed."""
        mean = (presses[-1] - presses[0]) / (len(presses) - 1)
        print(f"remote desktop portal at {interval} ms: {len(presses)} presses, "
              f"mean gap {mean:.3f} ms, {1000 / mean:.0f} a second")
        self.assertTrue(0.6 * interval <= mean <= 1.6 * interval, f"mean gap {mean}")

    def test_the_first_start_asks_and_the_next_run_restores_the_session(self):
        session = self.session
        first = self.clicker_at_50ms()
        target = session.start_native_target()
        self.assertEqual(session.portal_steps(), ["ready"], "nothing asked before clicking")

        self.figures(50, self.click_for(target, 41))
        self.assertEqual(session.portal_steps(),
                         ["ready", "create-session", "select-devices -", "start asked"])
        token_file = os.path.join(session.folders["config"], *TOKEN_FILE)
        with open(token_file) as f:
            token = f.read().strip()
        self.assertTrue(token)
        first.stop()

        self.clicker_at_50ms("second")
        self.figures(50, self.click_for(target, 21))
        self.assertEqual(session.portal_steps()[4:],
                         ["create-session", f"select-devices {token}", "start restored"])


@not_served_from("mutter", (48,), "the pointer never reaches the native target")
class GnomeShortcutsTest(unittest.TestCase):
    """Where the desktop offers the global shortcuts portal (GNOME 48 and later)."""

    def test_f7_and_f8_through_the_global_shortcuts_portal(self):
        session = GnomeSession(self.id().split(".", 1)[-1], global_shortcuts=True)
        self.addCleanup(session.close)
        first = session.start_clicker()
        wait_until(lambda: "bind stop F8" in session.portal_steps(), 10, "the keys to be bound")
        self.assertEqual(session.portal_steps(),
                         ["ready", "shortcuts-session", "bind start F7", "bind stop F8"])
        second = session.start_clicker("second")
        target = session.start_native_target()
        self.assertEqual(session.portal_steps()[4:], [], "the second copy asked for no keys")
        self.assertEqual(session.command("--start")[0], 1, "no copy takes --start")

        session.press_shortcut("start")
        wait_until(lambda: len(target.log.presses()) >= 20, 10, "clicks after F7")
        session.press_shortcut("stop")
        wait_quiet(target.log, 1.0)
        self.assertEqual({e[1] for e in target.log.presses()}, {1})

        first.stop()  # a close request: its keys go with it
        wait_until(lambda: any(s.startswith("close ") for s in session.portal_steps()), 10,
                   "the shortcuts session to be closed")
        self.assertTrue(second.running())


class GnomeCommandLineTest(unittest.TestCase):
    def test_start_and_stop_without_a_running_copy(self):
        with tempfile.TemporaryDirectory() as runtime:
            env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
            env.pop("DISPLAY", None)
            for argument in ("--start", "--stop"):
                with self.subTest(argument=argument):
                    result = subprocess.run([os.environ["CLICKER"], argument], env=env,
                                            capture_output=True, text=True, timeout=10)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(f"no running copy of the clicker takes {argument}",
                                  result.stderr)
                    self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
