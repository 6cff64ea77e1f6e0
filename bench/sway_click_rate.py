#!/usr/bin/env python3
"""Click rate on sway: how many clicks a second the clicker delivers into a
native Wayland window through the compositor's virtual pointer, started and
stopped with F7 and F8 through sway's key bindings, and how evenly they come
(from the times at which the native target read them); with the same program
clicking into a plain X client on Xvfb, in the same run, as the yardstick.

Each run has its own headless sway (tests/e2e/wayland.py) or Xvfb. CPU time
and the "net" and "idle %" columns are those of bench/click_rate.py.

Usage: bench/sway_click_rate.py --clicker PROGRAM --tools DIR [--definition FILE]
                                [--rounds N] [--clicks-at-1ms N] [--clicks-at-50ms N]
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)

import click_rate  # noqa: E402  (figures, CPU time, the X11 measurement, the table)
import harness  # noqa: E402
import wayland  # noqa: E402  (the headless sway of the end-to-end tests)

POINTER = (100, 200)  # over the tiled native target, clear of the floating clicker


def measure_sway(interval, count):
    session = wayland.SwaySession(f"sway-{interval}ms")
    try:
        clicker = session.start_clicker()
        target = session.start_native_target()
        notches = harness.RATES_MS.index(interval)
        if notches:
            session.focus(pid=clicker.pid)
            session.key("Tab", *["Down"] * notches, "shift+Tab")
        session.move_pointer(*POINTER)
        session.focus(app_id=wayland.NATIVE_APP_ID)
        idle_start, idle_cpu = time.monotonic(), click_rate.cpu_seconds(clicker.pid)
        time.sleep(click_rate.IDLE_SECONDS)  # a measuring window, not a wait for a condition
        idle_rate = ((click_rate.cpu_seconds(clicker.pid) - idle_cpu)
                     / (time.monotonic() - idle_start))
        started, before = time.monotonic(), click_rate.cpu_seconds(clicker.pid)
        session.key("F7")
        harness.wait_until(lambda: target.log.count("press") >= count,
                           count * interval / 1000 * 3 + 30, f"{count} clicks", interval=0.25)
        session.key("F8")
        cpu = click_rate.cpu_seconds(clicker.pid) - before
        idle_cost = idle_rate * (time.monotonic() - started)
        presses = target.log.presses()[:count]
        return click_rate.figures("sway", interval, presses, cpu, idle_cost, idle_rate * 100)
    finally:
        session.close()


def main():
    click_rate.compare_sessions(
        __doc__.splitlines()[0], [("sway", measure_sway), ("X11", click_rate.measure_x11)],
        "sway: clicks into a native Wayland window (times as the target read them); "
        "X11: the same program into an X client on Xvfb (the X server's times)")


if __name__ == "__main__":
    main()
