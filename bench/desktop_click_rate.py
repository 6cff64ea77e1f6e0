#!/usr/bin/env python3
"""Click rate on KDE Plasma and GNOME: how many clicks a second the clicker
delivers into a native Wayland window, on KWin through its fake input
(started and stopped with F7 and F8 through KDE's shortcut service) and on
mutter through the desktop's real remote desktop portal (its dialog answered
once per run; started and stopped with --start and --stop; wev as the native
window), and how evenly they come (from the times at which the native window
read them); with the same program clicking into a plain X client on Xvfb, in
the same run, as the yardstick. For mutter it also prints the clicks sent to
the portal beside those wev received, run by run.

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
            session.choose_rate(clicker.window, notches)
        wev = session.start_wev()
        session.point_at_wev(wev)
        # The portal's session first, granted in its dialog, so that the
        # figures are those of clicking, not of asking.
        session.command("--start")
        session.answer_dialog(allow=True)
        session.command("--stop")
        session.point_at_wev(wev)
        wait_still(wev)
        target = WevPresses(wev)
        sent_before = session.button_calls()
        cpu, idle_cost, idle_rate, presses = measure(
            session, clicker, target, interval, count, lambda: session.command("--start"),
            lambda: session.command("--stop"))
        wait_still(wev)
        row = click_rate.figures("mutter", interval, presses, cpu, idle_cost, idle_rate * 100)
        return dict(row, sent=(session.button_calls() - sent_before) // 2,
                    received=len(target.presses()))
    finally:
        session.close()


def wait_still(wev):
    """Until wev has logged no button for a second."""
    last = [None, 0.0]

    def still():
        now = len(gnome.wev_buttons(wev))
        if now != last[0]:
            last[0], last[1] = now, time.monotonic()
        return time.monotonic() - last[1] >= 1.0

    harness.wait_until(still, 60, "wev to receive nothing more", interval=0.25)


class WevPresses:
    """wev's presses from now on, as the click target's log gives them."""

    def __init__(self, wev):
        self.log = self
        self.wev, self.skip = wev, len(gnome.wev_buttons(wev))

    def count(self, word):
        return len(self.presses())

    def presses(self):
        return [("press", e[1], 0, 0, e[3]) for e in gnome.wev_buttons(self.wev)[self.skip:]
                if e[2]]


def main():
    rows = click_rate.compare_sessions(
        __doc__.splitlines()[0],
        [("KWin", measure_kde), ("mutter", measure_gnome), ("X11", click_rate.measure_x11)],
        "KWin, mutter: clicks into a native Wayland window (times as the target read them); "
        "X11: the same program into an X client on Xvfb (the X server's times)",
        extra_arguments=[("--desktop-entry", "DESKTOP_ENTRY")])
    print()
    print("mutter through the real portal: clicks sent to the portal and received by wev")
    print(f"{'scenario':<9}{'round':>6}{'sent':>8}{'received':>10}")
    for r in rows:
        if r["source"] == "mutter":
            print(f"{r['scenario']:<9}{r['round']:>6}{r['sent']:>8}{r['received']:>10}")


if __name__ == "__main__":
    main()
