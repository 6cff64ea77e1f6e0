#!/usr/bin/env python3
"""Soak: the clicker clicks at 1 ms for N minutes on a throwaway X server.

Every 10 s it samples the clicker's resident memory (VmRSS), its open file
descriptors, the X resources its clients hold on the server (X-Resource
extension, through tools' x-resources) and its CPU time. At the end F8 stops
the clicking and a close request (WM_DELETE_WINDOW) ends the program.

It prints the table, the growth of each figure after the first minute, and
the checks: every press has its release, no click after F8 (one already on
its way aside), exit code 0.

Usage: bench/soak.py --clicker PROGRAM --tools DIR [--minutes 10] [--every 10]
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import harness  # noqa: E402  (the end-to-end tests' X server and tools)


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def open_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def x_resources(session, pid):
    out = session.run([harness.tool("x-resources"), str(pid)])
    return int(out.split()[-1])


def scan_clicks(path, stopped):
    """Streams the target's log: (clicks, unpaired events, presses after F8)."""
    clicks = unpaired = late = 0
    held = None
    with open(path, encoding="utf-8", errors="replace") as log:
        for line in log:
            words = line.split()
            if not words or words[0] not in ("press", "release"):
                continue
            button, when = int(words[1]), int(words[4])
            if words[0] == "press":
                if held is not None:
                    unpaired += 1
                held = button
                if when > stopped:
                    late += 1
            else:
                if held != button:
                    unpaired += 1
                else:
                    clicks += 1
                held = None
    if held is not None:
        unpaired += 1
    return clicks, unpaired, late


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--clicker", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--definition", default=os.path.join(HERE, "..", "app",
                                                             "main_window.def"))
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--every", type=float, default=10, help="seconds between samples")
    args = parser.parse_args()
    os.environ.update(CLICKER=args.clicker, TOOLS_DIR=args.tools,
                      WINDOW_DEFINITION=args.definition)
    if not os.path.exists(harness.tool("x-resources")):
        sys.exit("soak: tools/x-resources was not built (libXRes missing: scripts/setup)")

    session = harness.Session("soak", window_manager=False)
    try:
        target = session.start_target(40, 60, 400, 300)
        clicker = session.start_clicker()
        recorder = session.start_recorder()
        session.move_pointer(*harness.centre_of(target))
        pid = clicker.pid

        print(f"{'s':>5} {'RSS KB':>8} {'fds':>4} {'X res':>6} {'CPU s':>7} {'clicks':>8}",
              flush=True)
        rows = []
        session.key("F7")
        started = time.monotonic()
        end = started + args.minutes * 60
        while True:
            # A sampling interval, not a wait for a condition.
            elapsed = time.monotonic() - started
            row = (round(elapsed), resident_kb(pid), open_descriptors(pid),
                   x_resources(session, pid), cpu_seconds(pid), target.log.count("press"))
            rows.append(row)
            print(f"{row[0]:>5} {row[1]:>8} {row[2]:>4} {row[3]:>6} {row[4]:>7.1f} {row[5]:>8}",
                  flush=True)
            if time.monotonic() >= end:
                break
            time.sleep(min(args.every, max(0.0, end - time.monotonic())))

        before = len(recorder.log.key_presses("F8"))
        session.key("F8")
        stopped = harness.wait_until(lambda: recorder.log.key_presses("F8")[before:], 10,
                                     "F8 to reach the server")[0]
        # Quiet for a second: the log (a million lines by now) no longer grows.
        size, since = -1, time.monotonic()
        while time.monotonic() - since < 1.0:
            time.sleep(0.05)
            if os.path.getsize(target.log.path) != size:
                size, since = os.path.getsize(target.log.path), time.monotonic()
        session.run([harness.tool("x-close"), "--id", hex(clicker.window)])
        code = clicker.wait(20)
        clicks, unpaired, late = scan_clicks(target.log.path, stopped)

        print()
        warm = next((r for r in rows if r[0] >= 60), rows[0])
        last = rows[-1]
        print(f"growth from {warm[0]} s to {last[0]} s: RSS {last[1] - warm[1]:+d} KB, "
              f"fds {last[2] - warm[2]:+d}, X resources {last[3] - warm[3]:+d}, "
              f"CPU {last[4] - warm[4]:.1f} s over {last[0] - warm[0]} s "
              f"({(last[4] - warm[4]) / max(1, last[0] - warm[0]) * 100:.1f} % of a core)")
        print(f"clicks {clicks}, unpaired press/release events {unpaired}, "
              f"presses after F8 {late} (one may be on its way), exit code {code}")
        ok = unpaired == 0 and late <= 1 and code == 0
        print("checks:", "pass" if ok else "FAIL")
        return 0 if ok else 1
    finally:
        session.close()


if __name__ == "__main__":
    sys.exit(main())
