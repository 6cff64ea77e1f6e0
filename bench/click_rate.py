#!/usr/bin/env python3
"""Click rate benchmark: how many clicks a second reach a plain X client, how
evenly they are spaced (from the X server's own event times), and what each
click costs the clicker in CPU time; with `xdotool click --repeat` on the same
kind of server as the yardstick.

Every run has its own Xvfb. The clicker's rate is chosen with the mouse wheel
on its rate box, clicking started with F7 and stopped with F8, as a user
would. CPU time is the scheduler's own count in nanoseconds
(/proc/<pid>/task/*/schedstat, summed over the threads), for the clicker
between the two keys. Part of that is the readout's ten repaints a second,
which go on when nothing clicks: the "net" column takes off the CPU time the
clicker spends idle for as long, and "idle %" is that idle cost as a share of
one core. xdotool's CPU time is its whole run, read before it is reaped.

The machine may be shared and its speed may swing, so the clicker and xdotool
run alternately, several rounds of each scenario (the order flips from round
to round), and the summary gives medians and the clicker's net CPU per click
as a multiple of xdotool's. The "loaded" scenario runs one busy loop per core
while both are measured, to show what is left of the rate when the machine
has no idle core.

Usage: bench/click_rate.py --clicker PROGRAM --tools DIR [--definition FILE]
                           [--rounds N] [--scenario NAME ...]
                           [--clicks-at-1ms N] [--clicks-at-50ms N]
"""

import argparse
import glob
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import harness  # noqa: E402  (the end-to-end tests' X server and tools)
from busy_loops import CORES, BusyLoops  # noqa: E402

IDLE_SECONDS = 3


def cpu_seconds(pid):
    """On-CPU time of every live thread of pid, in seconds (ns resolution)."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as schedstat:
                total += int(schedstat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return total / 1e9


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def figures(source, interval, presses, cpu, idle_cpu=0.0, idle_share=None):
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
        "net": (cpu - idle_cpu) / len(times) * 1e6, "idle": idle_share,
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
        idle_cost = idle_rate * (time.monotonic() - started)
        presses = target.log.presses()[:count]
        return figures("clicker", interval, presses, cpu, idle_cost, idle_rate * 100)
    finally:
        session.close()


def measure_xdotool(interval, count):
    session, target = open_session(f"xdotool-{interval}ms")
    try:
        xdotool = subprocess.Popen(["xdotool", "click", "--repeat", str(count), "--delay",
                                    str(interval), "1"], env=session.env)
        # Its threads' counts are still there while it is a zombie.
        os.waitid(os.P_PID, xdotool.pid, os.WEXITED | os.WNOWAIT)
        cpu = cpu_seconds(xdotool.pid)
        if xdotool.wait():
            raise RuntimeError(f"xdotool failed with {xdotool.returncode}")
        harness.wait_until(lambda: target.log.count("press") >= count, 10, "xdotool's clicks")
        return figures("xdotool", interval, target.log.presses(), cpu)
    finally:
        session.close()


# name: (interval, clicks option, busy loops)
SCENARIOS = {"1ms": (1, "clicks_at_1ms", False), "50ms": (50, "clicks_at_50ms", False),
             "loaded": (1, "clicks_at_1ms", True)}


def print_runs(rows):
    header = (f"{'scenario':<9}{'round':>6}  {'source':<9}{'clicks':>7}{'clicks/s':>10}"
              f"{'mean ms':>9}{'p50':>5}{'p99':>5}{'max':>5}{'p99 |dev|':>10}"
              f"{'CPU µs/click':>14}{'net':>8}{'idle %':>8}")
    print(header)
    print("-" * len(header))
    for r in rows:
        idle = f"{r['idle']:.2f}" if r["idle"] is not None else "-"
        print(f"{r['scenario']:<9}{r['round']:>6}  {r['source']:<9}{r['clicks']:>7}"
              f"{r['rate']:>10.1f}{r['mean']:>9.3f}{r['p50']:>5}{r['p99']:>5}{r['max']:>5}"
              f"{r['dev99']:>10}{r['cpu']:>14.1f}{r['net']:>8.1f}{idle:>8}")


def print_summary(rows, scenarios):
    header = (f"{'scenario':<9}{'source':<9}{'runs':>5}{'clicks/s':>10}{'p99 ms':>8}"
              f"{'CPU µs/click':>14}{'net':>8}{'× xdotool':>11}{'idle %':>8}")
    print(header)
    print("-" * len(header))
    ratios = {}
    for scenario in scenarios:
        medians = {}
        for source in ("clicker", "xdotool"):
            runs = [r for r in rows if r["scenario"] == scenario and r["source"] == source]
            medians[source] = {key: statistics.median(r[key] for r in runs)
                               for key in ("rate", "p99", "cpu", "net")}
            idle = [r["idle"] for r in runs if r["idle"] is not None]
            medians[source]["idle"] = statistics.median(idle) if idle else None
            medians[source]["runs"] = len(runs)
        for source, m in medians.items():
            ratio = m["net"] / medians["xdotool"]["net"]
            idle = f"{m['idle']:.2f}" if m["idle"] is not None else "-"
            print(f"{scenario:<9}{source:<9}{m['runs']:>5}{m['rate']:>10.1f}{m['p99']:>8g}"
                  f"{m['cpu']:>14.1f}{m['net']:>8.1f}{ratio:>11.2f}{idle:>8}")
        ratios[scenario] = [c["net"] / x["net"] for c, x in zip(
            (r for r in rows if r["scenario"] == scenario and r["source"] == "clicker"),
            (r for r in rows if r["scenario"] == scenario and r["source"] == "xdotool"))]
    print()
    for scenario, values in ratios.items():
        print(f"{scenario}: net CPU per click × xdotool's, round by round: "
              + ", ".join(f"{v:.2f}" for v in values))


def measure_x11(interval, count):
    """The clicker into an X client on Xvfb: the yardstick of the desktop benchmarks."""
    return dict(measure_clicker(interval, count), source="X11")


def benchmark_arguments(description, rounds, more=()):
    """Parses the options every click benchmark takes, plus `more` ((option,
    keyword arguments) pairs), and hands the program, tools and window
    definition they name to the session harness through the environment."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--clicker", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--definition",
                        default=os.path.join(HERE, "..", "app", "main_window.def"))
    parser.add_argument("--rounds", type=int, default=rounds)
    parser.add_argument("--clicks-at-1ms", type=int, default=5000)
    parser.add_argument("--clicks-at-50ms", type=int, default=200)
    for option, options in more:
        parser.add_argument(option, **options)
    args = parser.parse_args()
    os.environ.update(CLICKER=os.path.abspath(args.clicker),
                      TOOLS_DIR=os.path.abspath(args.tools),
                      WINDOW_DEFINITION=os.path.abspath(args.definition))
    os.environ.pop("ARTIFACTS_DIR", None)  # logs go to each run's own temporary folder
    return args


def compare_sessions(description, measures, legend, extra_arguments=()):
    """Runs each measure at 1 and 50 ms, alternating their order round by
    round, and prints the table of runs: the main of the benchmarks that
    put other sessions beside X11. extra_arguments: (option, environment
    variable) pairs, each a required path passed to the session harness."""
    args = benchmark_arguments(description, 2,
                               [(option, {"required": True}) for option, _ in extra_arguments])
    for option, variable in extra_arguments:
        os.environ[variable] = os.path.abspath(getattr(args, option.lstrip("-").replace("-", "_")))

    rows = []
    for round_number in range(1, args.rounds + 1):
        for interval, count in ((1, args.clicks_at_1ms), (50, args.clicks_at_50ms)):
            order = list(measures) if round_number % 2 else list(reversed(measures))
            for name, measure in order:
                print(f"round {round_number}: {name} at {interval} ms ({count} clicks)...",
                      file=sys.stderr, flush=True)
                rows.append(dict(measure(interval, count), scenario=f"{interval}ms",
                                 round=round_number))
    print()
    print_runs(rows)
    print()
    print(legend)
    return rows


def main():
    args = benchmark_arguments(
        __doc__.splitlines()[0], 3,
        [("--scenario", dict(action="append", choices=list(SCENARIOS),
                             help="run only these (repeatable); all by default"))])
    scenarios = args.scenario or list(SCENARIOS)

    rows = []
    for round_number in range(1, args.rounds + 1):
        for scenario in scenarios:
            interval, clicks_option, loaded = SCENARIOS[scenario]
            count = getattr(args, clicks_option)
            order = [measure_clicker, measure_xdotool]
            if round_number % 2 == 0:
                order.reverse()  # neither always goes first into a machine that drifts
            load = f" under {CORES} busy loops" if loaded else ""
            for measure in order:
                print(f"round {round_number}: {measure.__name__.split('_')[1]} at {interval} ms "
                      f"({count} clicks){load}...", file=sys.stderr, flush=True)
                if loaded:
                    with BusyLoops():
                        row = measure(interval, count)
                else:
                    row = measure(interval, count)
                rows.append(dict(row, scenario=scenario, round=round_number))
    print()
    print_runs(rows)
    print()
    print_summary(rows, scenarios)
    print()
    print("medians of the rounds; intervals from the click target's server times "
          "(ms resolution); |dev| is the distance of an interval from the nominal one; "
          f"loaded: {CORES} busy loops, one per core, during both programs' runs")


if __name__ == "__main__":
    main()
