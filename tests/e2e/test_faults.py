"""When things go wrong around the program: the X server dies, refuses the
connection or is missing, the program is killed or asked to end by a signal,
and every core is busy."""

import multiprocessing
import os
import random
import signal
import subprocess
import time
import unittest

from harness import (ClickerTestCase, centre_of, clicks, drop_partial, tool,
                     wait_quiet, wait_until)
from tick_checks import steady_period, steady_problem  # tests/tick_checks.py, on harness's path

FATAL = "运行时出错!\n\n错误信息：{}\n"
DISPLAY_LOST = FATAL.format("与显示服务器的连接已断开!")
NO_DISPLAY = FATAL.format("载入启动窗口失败")
MINUS_ONE = 255  # exit code -1 as the parent sees it


class DisplayLossTest(ClickerTestCase):
    window_manager = False

    CASES = {"while clicking at 1 ms": True, "while idle": False}

    def test_a_dying_x_server_ends_the_program_with_its_own_fatal_error(self):
        for case, clicking in self.CASES.items():
            with self.subTest(case), self.fresh_session(case) as session:
                target = self.target_beside()
                clicker = self.start()
                session.move_pointer(*centre_of(target))
                if clicking:
                    session.key("F7")
                    wait_until(lambda: len(target.log.presses()) >= 50, 10, "clicks at 1 ms")
                else:
                    self.session.wait_for_refreshes(clicker.window, 1)
                died = time.monotonic()
                session.server.kill()
                code = clicker.wait(10)
                took = time.monotonic() - died
                print(f"{case}: ended {took * 1000:.0f} ms after the X server died")
                self.assertEqual(code, MINUS_ONE, f"exit status; stderr: {clicker.stderr()}")
                self.assertEqual(clicker.stderr(), DISPLAY_LOST)
                # Within a second here; the bound leaves room for a loaded machine.
                self.assertLess(took, 5)


def write_authority(path, cookie):
    """An X authority file with one MIT-MAGIC-COOKIE-1 entry for any display."""
    def field(data):
        return len(data).to_bytes(2, "big") + data
    with open(path, "wb") as f:
        f.write((0xFFFF).to_bytes(2, "big") + field(b"") + field(b"") +
                field(b"MIT-MAGIC-COOKIE-1") + field(cookie))


class NoDisplayTest(ClickerTestCase):
    window_manager = False

    def _refusing_display(self, workdir):
        """An X server that takes only clients with its cookie; returns its
        display and the environment of a client that has the cookie."""
        authority = os.path.join(workdir, "server-authority")
        write_authority(authority, os.urandom(16))
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-auth", authority,
                                   "-nolisten", "tcp"], pass_fds=(write_end,),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
        os.close(write_end)
        self.addCleanup(lambda: (server.kill(), server.wait()))
        with os.fdopen(read_end) as pipe:
            display = ":" + pipe.readline().strip()
        insider = dict(os.environ, DISPLAY=display, XAUTHORITY=authority)
        wait_until(lambda: subprocess.run(["xprop", "-root"], env=insider,
                                          capture_output=True).returncode == 0,
                   20, "the X server to take a client with the cookie")
        return display

    def test_a_missing_or_refusing_display_gives_the_no_display_error(self):
        workdir = self.session.workdir  # only for files; the program never sees its server
        lacking = os.path.join(workdir, "no-authority")
        open(lacking, "wb").close()
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        base.update(HOME=workdir, XDG_RUNTIME_DIR=workdir, XAUTHORITY=lacking)
        cases = {"no DISPLAY": base,
                 "no server at DISPLAY": dict(base, DISPLAY=":65000"),
                 "a server that refuses the connection":
                     dict(base, DISPLAY=self._refusing_display(workdir))}
        for case, env in cases.items():
            with self.subTest(case):
                if "DISPLAY" in env:
                    refused = subprocess.run(["xprop", "-root"], env=env, capture_output=True)
                    self.assertNotEqual(refused.returncode, 0, "a client gets no connection")
                done = subprocess.run([os.environ["CLICKER"]], env=env, capture_output=True,
                                      timeout=20, stdin=subprocess.DEVNULL)
                stderr = done.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
                self.assertEqual(done.returncode, MINUS_ONE, f"exit status; stderr: {stderr}")
                # Before it, only the X library's report of the server's reason, if any.
                self.assertTrue(stderr.endswith(NO_DISPLAY), stderr)
                self.assertNotIn("Qt", stderr)

    def test_the_no_display_error_in_the_locales_character_set(self):
        # Under C, whose ASCII has no Chinese, it stays UTF-8.
        cases = {"C": "utf-8", "en_US.UTF-8": "utf-8", "zh_CN.UTF-8": "utf-8",
                 "zh_CN.GB18030": "gb18030"}
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "LC_MESSAGES")}
        base.update(HOME=self.session.workdir, XDG_RUNTIME_DIR=self.session.workdir)
        for locale, encoding in cases.items():
            with self.subTest(locale):
                done = subprocess.run([os.environ["CLICKER"]], env=dict(base, LANG=locale,
                                                                        LC_CTYPE=locale),
                                      capture_output=True, timeout=20, stdin=subprocess.DEVNULL)
                self.assertEqual(done.returncode, MINUS_ONE)
                self.assertEqual(done.stderr.decode(encoding, "replace"), NO_DISPLAY,
                                 f"as bytes: {done.stderr!r}")


def held_buttons(session):
    return session.run([tool("x-probe"), "buttons"]).split()[1:]


def clients_of(session, pid):
    """How many connections the X server still has from the process."""
    return int(session.run([tool("x-resources"), str(pid)]).split()[1])


class SignalTest(ClickerTestCase):
    window_manager = False

    def test_sigkill_while_clicking_leaves_no_button_held(self):
        if not os.path.exists(tool("x-resources")):
            self.skipTest("tools/x-resources not built: libXRes missing (scripts/setup)")
        target = self.target_beside()
        self.session.move_pointer(*centre_of(target))
        chance = random.Random()
        for attempt in range(20):
            with self.subTest(attempt=attempt):
                clicker = self.start()
                before = len(target.log.presses())
                self.session.key("F7")
                # A random moment: after a random number of clicks at 1 ms.
                count = chance.randint(1, 300)
                wait_until(lambda: len(target.log.presses()) - before >= count, 10,
                           f"{count} clicks")
                clicker.popen.send_signal(signal.SIGKILL)
                self.assertEqual(clicker.wait(10), -signal.SIGKILL)
                # What the program wrote before it died may still wait in the
                # server: its state is final once the server has closed the
                # program's connections.
                wait_until(lambda: clients_of(self.session, clicker.pid) == 0, 10,
                           "the X server to close the killed program's connections")
                self.assertEqual(held_buttons(self.session), [], f"buttons held after {count} clicks")
                self.session.clicker_windows.clear()
                wait_until(lambda: self.session.find_window() is None, 10, "the window gone")

    def test_sigterm_and_sigint_end_the_program_as_a_close_request(self):
        grab_check = lambda key: self.session.run([tool("grab-check"), key], check=False)
        target = self.target_beside()
        self.session.move_pointer(*centre_of(target))
        for name in ("SIGTERM", "SIGINT"):
            with self.subTest(name):
                clicker = self.start()
                self.assertEqual(grab_check("F7"), "F7: taken\n")
                self.session.key("F7")
                wait_until(lambda: target.log.presses(), 10, "clicks")
                clicker.popen.send_signal(getattr(signal, name))
                self.assert_exits(clicker, 0)
                self.assertEqual(clicker.stderr(), "")
                self.assertEqual(grab_check("F7"), "F7: free\n")
                self.assertEqual(grab_check("F8"), "F8: free\n")
                self.assertEqual(held_buttons(self.session), [])
                self.session.clicker_windows.clear()


def spin(parent):
    """A busy loop that ends by itself once the process that started it is gone."""
    while os.getppid() == parent:
        for _ in range(1_000_000):
            pass


class BusyCoresTest(ClickerTestCase):
    window_manager = False

    def setUp(self):
        super().setUp()
        self.spinners = [multiprocessing.Process(target=spin, args=(os.getpid(),), daemon=True)
                         for _ in os.sched_getaffinity(0)]
        for spinner in self.spinners:
            spinner.start()
            self.addCleanup(spinner.join)
            self.addCleanup(spinner.terminate)

    def test_clicking_keeps_its_clicks_and_rate_with_every_core_busy(self):
        target = self.target_beside()
        clicker = self.start()
        recorder = self.session.start_recorder()
        self.session.move_pointer(*centre_of(target))

        # 1 ms: every press has its release, no click lost in between or doubled.
        started = self.stamp(recorder, "F7")
        wait_until(lambda: len(target.log.presses(since=started)) >= 1000, 30, "1000 clicks")
        stopped = self.stamp(recorder, "F8")
        wait_quiet(target.log, 0.3)
        events = target.log.buttons(since=started)
        made = clicks(drop_partial(events))
        self.assertGreaterEqual(len(made), 1000)
        self.assertEqual({c[0] for c in made}, {1}, "left clicks only")
        last_press = max(c[3] for c in made)
        print(f"1 ms: {len(made)} clicks; last press {last_press - stopped} ms after F8")
        # F8 stops within 50 ms here; the bound leaves room for a loaded machine.
        self.assertLess(last_press - stopped, 500)

        # 50 ms: the mean period over the steady gaps (tests/tick_checks.py); a
        # tick held back past the next one's time is merged with it.
        self.choose(rate_index=1)
        started = self.stamp(recorder, "F7")
        wait_until(lambda: len(target.log.presses(since=started)) >= 61, 30, "61 clicks")
        self.stamp(recorder, "F8")
        wait_quiet(target.log, 0.5)
        presses = [c[3] for c in clicks(drop_partial(target.log.buttons(since=started)))][:61]
        mean, left_out = steady_period(presses, 50)
        gaps = [b - a for a, b in zip(presses, presses[1:])]
        print(f"50 ms: mean period {mean:.2f} ms over {len(gaps) - left_out} steady gaps, "
              f"{left_out} left out (gaps {min(gaps)}..{max(gaps)} ms)")
        self.assertIsNone(steady_problem(presses, 50))
        self.assertEqual(held_buttons(self.session), [])


if __name__ == "__main__":
    unittest.main()
