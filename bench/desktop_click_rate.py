#!/usr/bin/env python3
"""Click rate on KDE Plasma and GNOME: how many clicks a second the clicker
delivers into a native Wayland window, on KWin through its fake input
(started and stopped with F7 and F8 through KDE's shortcut service) and on
mutter through the remote desktop portal (our stand-in passing the clicks to
mutter; started and stopped with --start and --stop), and how evenly they come
(from the times at which the native target read them); with the same program
clicking into a plain X client on Xvfb, in the same run, as the yardstick.

Each run has its own headless compositor and session bus (tests/e2e/kde.py,
tests/e2e/gnome.py) or Xvfb. CPU time and the "net" and "idle %" columns are
those of bench/click_rate.py.

Usage: bench/desktop_click_rate.py --clicker PROGRAM --tools DIR --desktop-entry FILE
                                   [--definition FILE] [--rounds N]
                                   [--clicks-at-1ms N] [--clicks-at-50ms N]
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)

import click_rate  # noqa: E402  (figures, CPU time, the X11 measurement, the table)
import gnome  # noqa: E402  (the headless mutter of the end-to-end tests)
import harness  # noqa: E402
import kde  # noqa: E402  (the headless KWin of the end-to-end tests)


def measure(session, clicker, target, interval, count, start, stop):
    idle_start, idle_cpu = time.monotonic(), click_rate.cpu_seconds(clicker.pid)
    time.sleep(click_rate.IDLE_SECONDS)  # a measuring window, not a wait for a condition
    idle_rate = (click_rate.cpu_seconds(clicker.pid) - idle_cpu) / (time.monotonic() - idle_start)
    started, before = time.monotonic(), click_rate.cpu_seconds(clicker.pid)
    start()
    harness.wait_until(lambda: target.log.count("press") >= count,
                       count * interval / 1000 * 3 + 30, f"{count} clicks", interval=0.25)
    stop()
    cpu = click_rate.cpu_seconds(clicker.pid) - before
    idle_cost = idle_rate * (time.monotonic() - started)
    return cpu, idle_cost, idle_rate, target.log.presses()[:count]


def measure_kde(interval, count):
    session = kde.KdeSession(f"kde-{interval}ms")
    try:
        clicker = session.start_clicker()
        notches = harness.RATES_MS.index(interval)
        if notches:
            session.activate_clicker(clicker)
            # Typed through KWin, as test_kde.py does.
            session.key("Tab", *["Down"] * notches, "shift+Tab")
        target = session.start_native_target(240, 210)
        cpu, idle_cost, idle_rate, presses = measure(
            session, clicker, target, interval, count, lambda: session.key("F7"),
            lambda: session.key("F8"))
        return click_rate.figures("KWin", interval, presses, cpu, idle_cost, idle_rate * 100)
    finally:
        session.close()


def measure_gnome(interval, count):
    session = gnome.GnomeSession(f"gnome-{interval}ms")
    try:
        clicker = session.start_clicker()
        notches = harness.RATES_MS.index(interval)
        if notches:
            focus = lambda: int(session.run([harness.tool("x-probe"), "focus"]).strip(), 16)
            harness.wait_until(lambda: focus() == clicker.window, 10, "the clicker's focus")
            session.x_key("Tab", *["Down"] * notches, "shift+Tab")
        target = session.start_native_target()
        # The portal's session first (granted at once by the stand-in), so that
        # the figures are those of clicking, not of asking.
        session.command("--start")
        harness.wait_until(lambda: target.log.count("press") > 0, 30, "the first click")
        session.command("--stop")
        harness.wait_quiet(target.log, 1.0)
        cpu, idle_cost, idle_rate, presses = measure(
            session, clicker, Offset(target, len(target.log.presses())), interval, count,
            lambda: session.command("--start"), lambda: session.command("--stop"))
        return click_rate.figures("mutter", interval, presses, cpu, idle_cost, idle_rate * 100)
    finally:
        session.close()


class Offset:
    """A target whose log counts from `skip` presses on."""

    def __init__(self, target, skip):
        self.log = self
        self.target, self.skip = target, skip

    def count(self, word):
        return self.target.log.count(word) - self.skip

    def presses(self):
        return self.target.log.presses()[self.skip:]


def main():
    click_rate.compare_sessions(
        __doc__.splitlines()[0],
        [("KWin", measure_kde), ("mutter", measure_gnome), ("X11", click_rate.measure_x11)],
        "KWin, mutter: clicks into a native Wayland window (times as the target read them); "
        "X11: the same program into an X client on Xvfb (the X server's times)",
        extra_arguments=[("--desktop-entry", "DESKTOP_ENTRY")])


if __name__ == "__main__":
    main()
