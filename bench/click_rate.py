#!/usr/bin/env python3
"""Click rate benchmark: how many clicks a second reach a plain X client, how
evenly they are spaced (from the X server's own event times), and what each
click costs the clicker in CPU time; with `xdotool click --repeat` on the same
kind of server as the yardstick.

Every run has its own Xvfb. The clicker's rate is chosen with the mouse wheel
on its rate box, clicking started with F7 and stopped with F8, as a user
would; its CPU time is utime + stime from /proc/<pid>/stat between the two
keys. Part of that is the readout's ten repaints a second, which go on when
nothing clicks: the "net" column takes off the CPU time the clicker spends
idle for as long. xdotool's CPU time is its whole run (wait4's rusage).

Usage: bench/click_rate.py --clicker PROGRAM --tools DIR [--definition FILE]
                           [--clicks-at-1ms N] [--clicks-at-50ms N]
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import harness  # noqa: E402  (the end-to-end tests' X server and tools)

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")
IDLE_SECONDS = 3


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        # The command name may hold spaces; the fields after it are fixed.
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def figures(source, interval, presses, cpu, idle_cpu=0.0):
    times = [p[4] for p in presses]
    gaps = [b - a for a, b in zip(times, times[1:])]
    span = (times[-1] - times[0]) / 1000
    deviations = [abs(g - interval) for g in gaps]
    return {
        "source": source, "interval": interval, "clicks": len(times),
        "rate": (len(times) - 1) / span if span else float("inf"),
        "mean": sum(gaps) / len(gaps), "p50": percentile(gaps, 0.50),
        "p99": percentile(gaps, 0.99), "max": max(gaps),
        "dev99": percentile(deviations, 0.99), "cpu": cpu / len(times) * 1e6,
        "net": (cpu - idle_cpu) / len(times) * 1e6,
    }


def open_session(name):
    session = harness.Session(name, window_manager=False)
    target = session.start_target(40, 60, 400, 300)
    session.move_pointer(*harness.centre_of(target))
    return session, target


def measure_clicker(interval, count):
    session, target = open_session(f"clicker-{interval}ms")
    try:
        clicker = session.start_clicker()
        notches = harness.RATES_MS.index(interval)
        if notches:
            session.wheel(*session.unit_point(clicker.window, "组合框2"), notches)
        session.move_pointer(*harness.centre_of(target))
        idle_start, idle_cpu = time.monotonic(), cpu_seconds(clicker.pid)
        time.sleep(IDLE_SECONDS)  # a measuring window, not a wait for a condition
        idle_rate = (cpu_seconds(clicker.pid) - idle_cpu) / (time.monotonic() - idle_start)
        started, before = time.monotonic(), cpu_seconds(clicker.pid)
        session.key("F7")
        # Slow, cheap polling: the benchmark must not take the CPU it measures.
        harness.wait_until(lambda: target.log.count("press") >= count,
                           count * interval / 1000 * 3 + 30, f"{count} clicks", interval=0.25)
        session.key("F8")
        cpu = cpu_seconds(clicker.pid) - before
        idle_share = idle_rate * (time.monotonic() - started)
        presses = target.log.presses()[:count]
        return figures("clicker", interval, presses, cpu, idle_share)
    finally:
        session.close()


def measure_xdotool(interval, count):
    session, target = open_session(f"xdotool-{interval}ms")
    try:
        xdotool = subprocess.Popen(["xdotool", "click", "--repeat", str(count), "--delay",
                                    str(interval), "1"], env=session.env)
        _, status, usage = os.wait4(xdotool.pid, 0)
        xdotool.returncode = os.waitstatus_to_exitcode(status)
        if xdotool.returncode:
            raise RuntimeError(f"xdotool failed with {xdotool.returncode}")
        harness.wait_until(lambda: target.log.count("press") >= count, 10, "xdotool's clicks")
        return figures("xdotool", interval, target.log.presses(),
                       usage.ru_utime + usage.ru_stime)
    finally:
        session.close()


def print_table(rows):
    header = (f"{'source':<9}{'interval':>9}{'clicks':>8}{'clicks/s':>10}{'mean ms':>9}"
              f"{'p50':>6}{'p99':>6}{'max':>6}{'p99 |dev|':>11}{'CPU µs/click':>14}{'net':>8}")
    print(header)
    print("-" * len(header))
    for r in rows:
        print(f"{r['source']:<9}{str(r['interval']) + ' ms':>9}{r['clicks']:>8}"
              f"{r['rate']:>10.1f}{r['mean']:>9.3f}{r['p50']:>6}{r['p99']:>6}{r['max']:>6}"
              f"{r['dev99']:>11}{r['cpu']:>14.1f}{r['net']:>8.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--clicker", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--definition",
                        default=os.path.join(HERE, "..", "app", "main_window.def"))
    parser.add_argument("--clicks-at-1ms", type=int, default=5000)
    parser.add_argument("--clicks-at-50ms", type=int, default=200)
    args = parser.parse_args()
    os.environ.update(CLICKER=os.path.abspath(args.clicker),
                      TOOLS_DIR=os.path.abspath(args.tools),
                      WINDOW_DEFINITION=os.path.abspath(args.definition))
    os.environ.pop("ARTIFACTS_DIR", None)  # logs go to each run's own temporary folder

    rows = []
    for interval, count in ((1, args.clicks_at_1ms), (50, args.clicks_at_50ms)):
        for measure in (measure_clicker, measure_xdotool):
            print(f"measuring {measure.__name__.split('_')[1]} at {interval} ms "
                  f"({count} clicks)...", file=sys.stderr, flush=True)
            rows.append(measure(interval, count))
    print()
    print_table(rows)
    print()
    print("intervals from the click target's server times (ms resolution); "
          "|dev| is the distance of an interval from the nominal one")


if __name__ == "__main__":
    main()
