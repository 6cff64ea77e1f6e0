"""The clicker in a GNOME Wayland session (headless mutter): clicks through
the desktop's real remote desktop portal into a native window (wev), asked for
with the portal's dialog when clicking first starts, and the permission kept
for the next run where the portal keeps it (GNOME 48 and later); the refusal;
--start and --stop on the command line for the keys that GNOME 43 does not give.

F7 and F8 through the real global shortcuts chain where the portal has it
(GNOME 48 and later): gnome-shell, which grabs the keys, and
gnome-control-center's dialog, which adds them (ShellSession).

The portal stand-in (StandInSession) is only for what the real chain cannot
do here: restore tokens on GNOME 43's portal (1.16, remote desktop version 1),
and the global shortcuts portal on GNOME 43, which has none."""

import os
import subprocess
import tempfile
import time
import unittest

from desktop_versions import version
from gnome import (LEFT, GnomeSession, ShellSession, StandInSession, offers_global_shortcuts,
                   restores_sessions, wev_buttons)
from harness import tool, wait_until

TOKEN_FILE = ("brivolt-clicker", "remote-desktop-token")
REFUSED = "clicks reach X11 windows only"


def presses(events):
    return [e for e in events if e[2]]


def wait_still(wev, quiet=1.0, timeout=60):
    """Until wev has logged no button for `quiet` seconds; its events."""
    last = [None, 0.0]

    def still():
        now = len(wev_buttons(wev))
        if now != last[0]:
            last[0], last[1] = now, time.monotonic()
        return time.monotonic() - last[1] >= quiet

    wait_until(still, timeout, "wev to receive nothing more", interval=0.1)
    return wev_buttons(wev)


class GnomeTestCase(unittest.TestCase):
    session_class = GnomeSession

    def setUp(self):
        self.session = self.session_class(self.id().split(".", 1)[-1])
        self.addCleanup(self.session.close)

    def start_clicker(self, interval, name="clicker"):
        """A clicker set to `interval` ms (1 ms is where it starts)."""
        clicker = self.session.start_clicker(name)
        if interval == 50:
            focus = lambda: int(self.session.run([tool("x-probe"), "focus"]).strip(), 16)
            # mutter 48 and later may map it without the focus: brought up
            # as a user would, from the overview.
            wait_until(lambda: focus() == clicker.window or self.session.run(
                ["xdotool", "windowactivate", str(clicker.window)], check=False) and False,
                       10, f"{name} to have the focus", interval=0.3)
            self.session.choose_rate(clicker.window, 1)
        return clicker

    def start_wev(self):
        wev = self.session.start_wev()
        self.session.point_at_wev(wev)
        return wev

    def granted(self, interval):
        """A clicker at `interval` ms, wev under the pointer, and the portal's
        session granted by the dialog in a first --start; returns both. A
        click of that first round may be cut in two by the dialog on its way
        out (its press on the dialog, its release on wev): only no button
        may be left down."""
        session = self.session
        clicker = self.start_clicker(interval)
        wev = self.start_wev()
        self.assertEqual(session.clicker_calls("CreateSession"), [], "nothing asked before")
        self.assertEqual(session.command("--start"), (0, ""))
        clicker.dialog = session.answer_dialog(allow=True)
        self.assertEqual(session.command("--stop"), (0, ""))
        session.point_at_wev(wev)
        wait_still(wev)
        self.assert_no_button_down(wev)
        return clicker, wev

    def assert_in_pairs(self, events, what):
        """Left presses each followed by its release, nothing else."""
        self.assertLessEqual({e[1] for e in events}, {LEFT}, f"{what}: left buttons")
        states = "".join("P" if e[2] else "R" for e in events)
        self.assertEqual(states, "PR" * (len(events) // 2), f"{what}: presses and releases")

    def assert_no_button_down(self, wev):
        """A probe click of the test's own, through mutter, arrives as a plain
        press and release: no button is held."""
        before = len(wev_buttons(wev))
        self.session.probe_click()
        probe = wait_until(lambda: wev_buttons(wev)[before:] if len(wev_buttons(wev)) >= before + 2
                           else None, 10, "the probe click at wev")
        self.assertEqual([e[2] for e in probe], [True, False], "the probe click")


class GnomePortalClicksTest(GnomeTestCase):
    """The real portal: it serves each call in a thread of its own."""

    def clicks_arrive(self, interval, count):
        session = self.session
        clicker, wev = self.granted(interval)
        sent_before, before = session.button_calls(), len(wev_buttons(wev))
        self.assertEqual(session.command("--start"), (0, ""))
        wait_until(lambda: len(presses(wev_buttons(wev)[before:])) >= count, 60,
                   f"{count} presses at wev")
        self.assertEqual(session.command("--stop"), (0, ""))
        events = wait_still(wev)[before:]
        sent = session.button_calls() - sent_before
        print(f"real portal at {interval} ms: {sent // 2} clicks sent, "
              f"{len(presses(events))} presses and {len(events) - len(presses(events))} "
              f"releases received")
        self.assert_in_pairs(events, f"at {interval} ms")
        self.assertEqual(len(events), sent, "every button event sent reached wev")
        if interval > 1:  # the rate chosen, not 1 ms: the median press to press
            times = sorted(e[3] for e in presses(events))
            gaps = sorted(b - a for a, b in zip(times, times[1:]))
            self.assertAlmostEqual(gaps[len(gaps) // 2], interval, delta=interval / 5)
        self.assert_no_button_down(wev)

        # The dialog was the clicker window's, and the desktop tied it to it
        # (GTK 3's dialog; GTK 4's, a Wayland window, takes no X parent).
        start = session.clicker_calls("Start")
        self.assertEqual(len(start), 1)
        self.assertIn(f'string "x11:{clicker.window:x}"', start[0][1])
        if clicker.dialog is not None:
            self.assertEqual(clicker.dialog[1], clicker.window, "the dialog's parent")
        self.assertNotIn(REFUSED, clicker.stderr())

    def test_at_1ms(self):
        self.clicks_arrive(1, 500)

    def test_at_50ms(self):
        self.clicks_arrive(50, 100)

    def test_a_click_cut_short_by_the_end_of_the_run(self):
        """Ended while clicking at 1 ms: the queue goes out before the end."""
        session = self.session
        clicker, wev = self.granted(1)
        sent_before, before = session.button_calls(), len(wev_buttons(wev))
        self.assertEqual(session.command("--start"), (0, ""))
        wait_until(lambda: len(presses(wev_buttons(wev)[before:])) >= 100, 60,
                   "100 presses at wev")
        clicker.stop()  # SIGTERM: ends as when the user closes the window
        events = wait_still(wev)[before:]
        self.assert_in_pairs(events, "at the end of the run")
        self.assertEqual(len(events), session.button_calls() - sent_before)
        self.assert_no_button_down(wev)


class GnomePortalRefusalTest(GnomeTestCase):
    def test_cancel_leaves_the_clicks_to_x_windows_and_asks_no_more(self):
        """From mutter 50 on, Xwayland sends XTest's input through the same
        portal: a click through it would make GNOME ask again, for Xwayland,
        and reach nothing until allowed. There a Cancel means no clicks."""
        session = self.session
        xtest_asks = version("mutter") >= (50,)
        clicker = self.start_clicker(50)
        target = session.start_target(20, 20, 200, 150)
        session.move_pointer_to(120, 95)
        self.assertEqual(session.command("--start"), (0, ""))
        session.answer_dialog(allow=False)
        session.move_pointer_to(120, 95)
        refusals = lambda: [l for l in clicker.stderr().splitlines()
                            if "did not allow remote interaction" in l]
        wait_until(refusals, 10, "the refusal on standard error")
        if xtest_asks:
            self.assertIn("no clicks", refusals()[0])
            session.wait_for_refreshes(clicker.window, 10, 10000)  # 20 ticks' time at 50 ms
            self.assertEqual(target.log.presses(), [], "no click through XTest")
        else:
            self.assertIn(REFUSED, refusals()[0])
            wait_until(lambda: len(target.log.presses()) >= 5, 20, "clicks at the X window")
        self.assertEqual(session.command("--stop"), (0, ""))

        before = len(target.log.presses())
        self.assertEqual(session.command("--start"), (0, ""))
        if xtest_asks:
            session.wait_for_refreshes(clicker.window, 10, 10000)
            self.assertEqual(len(target.log.presses()), before)
        else:
            wait_until(lambda: len(target.log.presses()) >= before + 5, 20, "clicks again")
        self.assertEqual(session.command("--stop"), (0, ""))
        self.assertEqual(len(session.clicker_calls("CreateSession")), 1, "asked once")
        self.assertEqual(len(session.dialogs()), 1, "one dialog")
        self.assertEqual(len(session.monitor.calls("org.freedesktop.impl.portal.RemoteDesktop",
                                                   "Start")), 1, "nobody else asked either")
        self.assertEqual(len(refusals()), 1, clicker.stderr())
        self.assertEqual(session.button_calls(), 0, "no click to the portal")


class GnomeRestoreTokenTest(GnomeTestCase):
    """The real portal, from remote desktop version 2 on (GNOME 48 and
    later): the permission given once is kept for the next run by the
    restore token that the answer to Start carries."""

    @classmethod
    def setUpClass(cls):
        if not restores_sessions():
            raise unittest.SkipTest("this portal (remote desktop version 1) keeps no "
                                    "permission; GnomeRestoreTokenStandInTest covers the token")

    def test_the_next_run_clicks_without_asking(self):
        session = self.session
        first, wev = self.granted(50)
        with open(os.path.join(session.folders["config"], *TOKEN_FILE)) as f:
            token = f.read().strip()
        self.assertTrue(token, "the token kept")
        first.stop()

        self.start_clicker(50, "second")
        session.point_at_wev(wev)
        before = len(wev_buttons(wev))
        self.assertEqual(session.command("--start"), (0, ""))
        # No dialog answered: the clicks come by themselves.
        wait_until(lambda: len(presses(wev_buttons(wev)[before:])) >= 10, 30,
                   "10 presses at wev without a dialog")
        self.assertEqual(session.command("--stop"), (0, ""))
        self.assert_in_pairs(wait_still(wev)[before:], "the next run")
        select = session.clicker_calls("SelectDevices")
        self.assertEqual(len(select), 2)
        self.assertIn(f'string "{token}"', select[1][1], "the second run named the token")
        self.assertEqual(len(session.dialogs()), 2, "the portal asked its backend twice")
        self.assertTrue(session.answered(session.dialogs()[1]))


class GnomeRestoreTokenStandInTest(GnomeTestCase):
    """The stand-in, where the portal (1.16 on GNOME 43: remote desktop
    version 1) has no restore tokens and shows its dialog on every run: the
    token asked for, kept and named again as the newer portals take it."""

    session_class = StandInSession

    def click_for(self, wev, count):
        before = len(presses(wev_buttons(wev)))
        self.assertEqual(self.session.command("--start"), (0, ""))
        wait_until(lambda: len(presses(wev_buttons(wev))) - before >= count, 30,
                   f"{count} presses at wev")
        self.assertEqual(self.session.command("--stop"), (0, ""))
        self.assert_in_pairs(wait_still(wev), "through the stand-in")

    def test_the_first_start_asks_and_the_next_run_restores_the_session(self):
        session = self.session
        first = self.start_clicker(50)
        wev = self.start_wev()
        self.assertEqual(session.portal_steps(), ["ready"], "nothing asked before clicking")

        self.click_for(wev, 20)
        self.assertEqual(session.portal_steps(),
                         ["ready", "create-session", "select-devices -", "start asked"])
        token_file = os.path.join(session.folders["config"], *TOKEN_FILE)
        with open(token_file) as f:
            token = f.read().strip()
        self.assertTrue(token)
        first.stop()

        self.start_clicker(50, "second")
        session.point_at_wev(wev)
        self.click_for(wev, 10)
        self.assertEqual(session.portal_steps()[4:],
                         ["create-session", f"select-devices {token}", "start restored"])


class GnomeShortcutsTest(GnomeTestCase):
    """The stand-in, as the global shortcuts portal (GNOME 48 and later; the
    portal here has none) beside the remote desktop portal: the two sessions
    of one copy coexist, as the real portal allows only with paths of their own."""

    def setUp(self):
        self.session = StandInSession(self.id().split(".", 1)[-1], global_shortcuts=True)
        self.addCleanup(self.session.close)

    def test_f7_and_f8_through_the_global_shortcuts_portal(self):
        session = self.session
        first = session.start_clicker()
        wait_until(lambda: "bind stop F8" in session.portal_steps(), 10, "the keys to be bound")
        self.assertEqual(session.portal_steps(),
                         ["ready", "shortcuts-session", "bind start F7", "bind stop F8"])
        second = session.start_clicker("second")
        wev = self.start_wev()
        self.assertEqual(session.portal_steps()[4:], [], "the second copy asked for no keys")
        self.assertEqual(session.command("--start")[0], 1, "no copy takes --start")

        session.press_shortcut("start")
        wait_until(lambda: len(presses(wev_buttons(wev))) >= 20, 10, "clicks after F7")
        session.press_shortcut("stop")
        self.assert_in_pairs(wait_still(wev), "after F8")
        self.assertEqual(session.portal_steps()[4:7],
                         ["create-session", "select-devices -", "start asked"],
                         "the remote desktop session beside the shortcuts session")
        self.assertNotIn(REFUSED, first.stderr())

        first.stop()  # a close request: its keys go with it
        wait_until(lambda: any(s.startswith("close ") for s in session.portal_steps()), 10,
                   "the shortcuts session to be closed")
        self.assertTrue(second.running())


class GnomeRealShortcutsTest(GnomeTestCase):
    """The real global shortcuts chain (GNOME 48 and later): gnome-shell
    grabs F7 and F8 for the portal once the user has added them in
    gnome-control-center's dialog, and reports their presses, here typed
    through mutter's own keyboard while a native window has the focus."""

    session_class = ShellSession

    @classmethod
    def setUpClass(cls):
        if not offers_global_shortcuts():
            raise unittest.SkipTest("this xdg-desktop-portal-gnome (before 48) has no global "
                                    "shortcuts portal; GnomeShortcutsTest covers the keys")

    def test_f7_and_f8_typed_into_a_native_window(self):
        session = self.session
        clicker = session.start_clicker()
        session.answer_shortcuts_dialog()
        grabbed = lambda: session.monitor.calls("org.gnome.Shell", "GrabAccelerators")
        wait_until(grabbed, 10, "gnome-shell to grab the keys")
        self.assertIn('string "F7"', grabbed()[0][1])
        self.assertIn('string "F8"', grabbed()[0][1])
        binds = session.monitor.calls("org.freedesktop.portal.GlobalShortcuts", "BindShortcuts")
        self.assertIn(f'string "x11:{clicker.window:x}"', binds[0][1], "the dialog's parent")
        response, results = wait_until(session.bind_response, 10, "the answer to BindShortcuts")
        self.assertIn('string "Press F7"', results, "the bound keys in the answer")
        self.assertNotIn("global shortcuts portal", clicker.stderr(),
                         f"the clicker kept the keys bound (answered {response})")
        wev = session.start_wev(keyboard=True)
        session.point_at_wev(wev)
        wait_until(lambda: session.wev_focused(wev), 10, "wev to have the keyboard")
        self.assertEqual(session.clicker_calls("CreateSession"), [], "no clicks before F7")

        session.x_key("F7")
        session.answer_dialog(allow=True)
        wait_until(lambda: len(presses(wev_buttons(wev))) >= 20, 30, "clicks after F7")
        session.x_key("F8")
        wait_still(wev)  # the first round's clicks may go to the dialog on its way out

        # Again, with the permission kept: no dialog, and every click at wev.
        sent_before, before = session.button_calls(), len(wev_buttons(wev))
        session.x_key("F7")
        wait_until(lambda: len(presses(wev_buttons(wev)[before:])) >= 100, 30,
                   "clicks after the second F7")
        session.x_key("F8")
        events = wait_still(wev)[before:]
        self.assert_in_pairs(events, "after the second F8")
        self.assertEqual(len(events), session.button_calls() - sent_before,
                         "every button event sent reached wev")
        self.assert_no_button_down(wev)
        self.assertEqual(len(session.dialogs()), 1, "one dialog")
        self.assertEqual(session.wev_keys(wev), [], "F7 and F8 went to gnome-shell, not wev")
        self.assertNotIn("global shortcuts portal", clicker.stderr())

        # The keys go with the clicker: F7 reaches wev then.
        clicker.stop()
        wait_until(lambda: session.monitor.calls("org.gnome.Shell", "UngrabAccelerators"), 10,
                   "gnome-shell to let the keys go")
        session.x_key("F7")
        wait_until(lambda: session.wev_keys(wev), 10, "F7 at wev")

    def test_cancel_in_the_shortcuts_dialog_leaves_the_keys_to_x_windows(self):
        session = self.session
        clicker = session.start_clicker()
        session.answer_shortcuts_dialog(allow=False)
        fallback = lambda: [l for l in clicker.stderr().splitlines()
                            if "global shortcuts portal did not bind the keys" in l]
        wait_until(fallback, 10, "the fallback on standard error")
        wev = session.start_wev(keyboard=True)
        session.point_at_wev(wev)
        wait_until(lambda: session.wev_focused(wev), 10, "wev to have the keyboard")
        session.x_key("F7")
        wait_until(lambda: session.wev_keys(wev), 10, "F7 at wev, grabbed by nobody")
        self.assertEqual(session.monitor.calls("org.gnome.Shell", "GrabAccelerators"), [])
        self.assertEqual(session.clicker_calls("CreateSession"), [], "no clicks asked for")
        self.assertEqual(len(fallback()), 1, clicker.stderr())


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
