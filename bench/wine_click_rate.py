#!/usr/bin/env python3
"""Windows click rate benchmark under Wine: how many clicks a second of the
Windows program reach a window of another program at the 1 ms and 50 ms
rates, and how evenly spaced they are (from the messages' own times); with
plain SetTimer at the same intervals, on the same Wine and machine, as the
yardstick, and the bare waitable timer the program uses as its ceiling.

One Xvfb and one Wine prefix serve every run. The rate is chosen with the
keyboard and clicking started with F7 and stopped with F8, as a user would.
The "loaded" scenario runs the clicker and the bare waitable timer at 1 ms
again with one busy loop per core, so that a drop under load can be told
apart from Wine's own: the timer shows what is left for any program.

Usage: bench/wine_click_rate.py --program EXE --helper EXE
                                [--clicks-at-1ms N] [--clicks-at-50ms N]
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wine"))

from busy_loops import CORES, BusyLoops  # noqa: E402  (bench/busy_loops.py)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def figures(source, interval, times):
    gaps = [b - a for a, b in zip(times, times[1:])]
    span = (times[-1] - times[0]) / 1000
    return {"source": source, "interval": interval, "count": len(times),
            "rate": (len(times) - 1) / span if span else float("inf"),
            "mean": sum(gaps) / len(gaps), "p1": percentile(gaps, 0.01),
            "p50": percentile(gaps, 0.50), "p99": percentile(gaps, 0.99), "max": max(gaps)}


def measure_clicker(session, interval, count):
    program = wine_session.Program(session)
    target = wine_session.Target(session)
    try:
        program.wait_window()
        wine_session.wait_until(lambda: program.focus() == wine_session.KIND_COMBO, 10,
                                "the program ready for keys")
        notches = {1: 0, 50: 1}[interval]
        session.keys("Tab", *["Down"] * notches, "Shift+Tab")
        wine_session.wait_until(
            lambda: program.children()[wine_session.RATE_COMBO]["selected"] == notches, 10,
            "the rate chosen")
        session.move_cursor(*target.centre)
        session.keys("F7")
        # Of two presses within the double-click time, the target sees the second
        # as a double click.
        presses = lambda: [m[1] for m in target.messages()
                           if m[0] in ("WM_LBUTTONDOWN", "WM_LBUTTONDBLCLK")]
        # Slow, cheap polling: the benchmark must not take the CPU it measures.
        wine_session.wait_until(lambda: len(presses()) >= count, count * interval / 1000 * 3 + 60,
                                "%d clicks" % count, interval=0.25)
        session.keys("F8")
        return figures("clicker", interval, presses()[:count])
    finally:
        target.close()
        program.stop()


def measure_timer(session, kind, interval, count):
    lines, code = session.helper("timer-ticks", kind, interval, count,
                                 timeout=count * interval / 1000 * 20 + 60)
    if code != 0:
        raise RuntimeError("timer-ticks: %s" % lines)
    return figures({"settimer": "SetTimer", "waitable": "waitable"}[kind], interval,
                   [int(line.split()[1]) for line in lines if line.startswith("tick ")])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--clicks-at-1ms", type=int, default=5000)
    parser.add_argument("--clicks-at-50ms", type=int, default=200)
    args = parser.parse_args()
    os.environ.update(CLICKER_EXE=os.path.abspath(args.program),
                      CLICKER_HELPER_EXE=os.path.abspath(args.helper))
    global wine_session
    import wine_session  # reads the programs from the environment

    session = wine_session.Session()
    rows = []
    try:
        for interval, count in ((1, args.clicks_at_1ms), (50, args.clicks_at_50ms)):
            scenario = f"{interval}ms"
            rows.append(dict(measure_clicker(session, interval, count), scenario=scenario))
            rows.append(dict(measure_timer(session, "waitable", interval, count),
                             scenario=scenario))
            # SetTimer ticks every 10 ms at 1 ms: as many ticks take ten times as long.
            rows.append(dict(measure_timer(session, "settimer", interval,
                                           count if interval > 1 else count // 10),
                             scenario=scenario))
        for measure in (lambda: measure_clicker(session, 1, args.clicks_at_1ms),
                        lambda: measure_timer(session, "waitable", 1, args.clicks_at_1ms)):
            print(f"loaded: {CORES} busy loops...", file=sys.stderr, flush=True)
            with BusyLoops():
                rows.append(dict(measure(), scenario="loaded"))
    finally:
        session.close()
    header = (f"{'scenario':<9}{'source':<10}{'interval':>9}{'ticks':>7}{'ticks/s':>9}"
              f"{'mean ms':>9}{'p1':>5}{'p50':>5}{'p99':>5}{'max':>5}")
    print(header)
    print("-" * len(header))
    for r in rows:
        print(f"{r['scenario']:<9}{r['source']:<10}{str(r['interval']) + ' ms':>9}{r['count']:>7}"
              f"{r['rate']:>9.1f}{r['mean']:>9.3f}{r['p1']:>5}{r['p50']:>5}{r['p99']:>5}"
              f"{r['max']:>5}")
    print("clicker: clicks that reached another program's window; waitable: a high-resolution"
          " waitable timer, SetTimer: WM_TIMER, each in a program that does nothing else;"
          f" loaded: {CORES} busy loops, one per core, during the run")


if __name__ == "__main__":
    main()
