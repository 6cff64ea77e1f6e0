#!/usr/bin/env python3
"""Soak of the Windows program under Wine: it clicks at 50 ms into the
helper's click target for N minutes (default 5) while its readout runs.

Every 10 s it samples what Windows says of the process (through the helper:
GetGuiResources for the GDI and USER object counts, GetProcessMemoryInfo for
the private bytes and the working set) and, beside it, the resident memory of the Linux process
that Wine runs it in. At the end F8 stops the clicking and a close request
ends the program. It prints the table, the growth after the first minute,
and the checks: clicks came, none after F8, exit code 0.

Wine may answer GetGuiResources with 0 (not implemented): the table shows
what it answered, and the summary says so.

Usage: bench/wine_soak.py --program EXE --helper EXE [--minutes 5] [--every 10]
"""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wine"))


def linux_process(prefix, name):
    """The pid of the Linux process that runs `name` in the Wine prefix."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                # The program itself, not the `timeout wine PROGRAM` around it.
                if name.encode() not in f.read().split(b"\0")[0]:
                    continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if b"WINEPREFIX=" + prefix.encode() + b"\0" in f.read():
                    return int(pid)
        except OSError:
            continue
    return None


def resident_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--minutes", type=float, default=5)
    parser.add_argument("--every", type=float, default=10, help="seconds between samples")
    args = parser.parse_args()
    os.environ.update(CLICKER_EXE=args.program, CLICKER_HELPER_EXE=args.helper)

    import wine_session  # reads the programs' paths from the environment
    from wine_session import KIND_COMBO, RATE_COMBO, parse_fields, wait_quiet, wait_until

    session = wine_session.Session()
    try:
        # Both run under `timeout`: longer than the soak.
        lifetime = int(args.minutes * 60) + 300
        program = wine_session.Program(session, timeout=lifetime)
        program.wait_window()
        wait_until(lambda: program.focus() == KIND_COMBO, 20, "the program ready")
        session.keys("Tab", "Down", "Shift+Tab")
        wait_until(lambda: program.children()[RATE_COMBO]["selected"] == 1, 10, "50 ms chosen")
        target = wine_session.Target(session, left=400, top=300, width=400, height=300,
                                     timeout=lifetime)
        session.move_cursor(*target.centre)
        unix_pid = linux_process(session.env["WINEPREFIX"], os.path.basename(args.program))

        answers = {}

        def sample():
            lines, code = session.helper("resources", program.handle)
            fields = parse_fields(lines)
            if code != 0:
                raise RuntimeError(f"resources: {lines}")
            answers.update(gdi=fields["gdi"], user=fields["user"])
            return (int(fields["gdi"].split()[0]), int(fields["user"].split()[0]),
                    int(fields.get("private", "0")) // 1024,
                    int(fields.get("working-set", "0")) // 1024, resident_kb(unix_pid))

        print(f"{'s':>5} {'GDI':>5} {'USER':>5} {'private KB':>11} {'working set KB':>15} "
              f"{'Linux RSS KB':>13} {'clicks':>7}", flush=True)
        rows = []
        session.keys("F7")
        started = time.monotonic()
        end = started + args.minutes * 60
        while True:
            row = (round(time.monotonic() - started), *sample(),
                   sum(1 for m in target.messages() if m[0] == "WM_LBUTTONDOWN"))
            rows.append(row)
            print(f"{row[0]:>5} {row[1]:>5} {row[2]:>5} {row[3]:>11} {row[4]:>15} {row[5]:>13} "
                  f"{row[6]:>7}", flush=True)
            if time.monotonic() >= end:
                break
            # A sampling interval, not a wait for a condition.
            time.sleep(min(args.every, max(0.0, end - time.monotonic())))

        session.keys("F8")
        after_f8 = wait_quiet(target.count, 1.0, 30, "the clicks after F8")
        later = wait_quiet(target.count, 2.0, 30, "the target")
        session.helper("close", program.handle)
        program.wait_gone()
        code = program.exit_code()
        target.close()

        print()
        warm = next((r for r in rows if r[0] >= 60), rows[0])
        last = rows[-1]
        print(f"growth from {warm[0]} s to {last[0]} s: GDI {last[1] - warm[1]:+d}, "
              f"USER {last[2] - warm[2]:+d}, private {last[3] - warm[3]:+d} KB, "
              f"working set {last[4] - warm[4]:+d} KB, Linux RSS {last[5] - warm[5]:+d} KB")
        if all(r[1] == 0 and r[2] == 0 for r in rows):
            print(f"GetGuiResources answered GDI \"{answers['gdi']}\", USER \"{answers['user']}\""
                  " (error 120: not implemented): Wine does not count these objects")
        if all(r[3] == 0 for r in rows):
            print("GetProcessMemoryInfo gives no private bytes (0) under Wine; the working set "
                  "and the Linux resident memory stand in")
        clicks = last[6]
        print(f"clicks {clicks} in {last[0]} s, messages after F8 settled: "
              f"{later - after_f8}, exit code {code}")
        ok = clicks > 0 and later == after_f8 and code == 0
        print("checks:", "pass" if ok else "FAIL")
        return 0 if ok else 1
    finally:
        session.close()


if __name__ == "__main__":
    sys.exit(main())
