#!/usr/bin/env python3
"""Start-up under stress: launches the clicker many times, each on an X server
of its own that has just come up (and resets when its last client leaves, as
a freshly started one does), and counts how each launch ended.

Half the launches run under openbox, a sixth start the clicker at the same
moment as the X server, and the middle third run while every core spins.
A launch either shows the window (then a close request must end it with
exit code 0) or ends at once with the no-display error and exit code -1;
an abort, a crash or any other end is counted as a failure.

Usage: launch_stress.py --clicker PATH --tools DIR [--launches 300] [--jobs 4]
"""
import argparse
import concurrent.futures
import multiprocessing
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TITLE = "Brivolt鼠标自动点击器"
NO_DISPLAY = "错误信息：载入启动窗口失败"


_taken_numbers = set()


def free_display_number():
    """A display number in a range of its own whose lock file is absent."""
    for number in range(600 + os.getpid() % 200 * 10, 3000):
        if number not in _taken_numbers and not os.path.exists(f"/tmp/.X{number}-lock"):
            _taken_numbers.add(number)
            return str(number)
    raise RuntimeError("no free display number")


def spin(parent):
    """A busy loop that ends by itself once the process that started it is gone."""
    while os.getppid() == parent:
        for _ in range(1_000_000):
            pass


class Launch:
    def __init__(self, args, window_manager, raced):
        self.args = args
        self.window_manager = window_manager
        self.raced = raced
        self.workdir = tempfile.mkdtemp(prefix="clicker-launch-")
        self.started = []

    def spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, start_new_session=True,
                                   **kwargs)
        self.started.append(process)
        return process

    def run(self):
        try:
            return self._run()
        finally:
            for process in reversed(self.started):
                if process.poll() is None:
                    process.kill()
                    process.wait()
            shutil.rmtree(self.workdir, ignore_errors=True)

    def _run(self):
        env = dict(os.environ, HOME=self.workdir, XDG_RUNTIME_DIR=self.workdir)
        env.pop("WAYLAND_DISPLAY", None)
        server = ["Xvfb", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"]
        if self.raced:
            # Server and clicker at the same moment: the display number must be
            # known beforehand, so take one that no server has locked.
            number = free_display_number()
            self.spawn(server + [":" + number], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
            env["DISPLAY"] = ":" + number
            return self._outcome(self._start_clicker(env), env)
        read_end, write_end = os.pipe()
        self.spawn(server + ["-displayfd", str(write_end)], pass_fds=(write_end,),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            env["DISPLAY"] = ":" + pipe.readline().strip()
        if self.window_manager:
            # As in a desktop session: the window manager has taken the screen.
            self.spawn(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 20
            while "window id" not in subprocess.run(
                    ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                    capture_output=True, text=True).stdout:
                if time.monotonic() > deadline:
                    return "openbox did not start", ""
                time.sleep(0.01)
        return self._outcome(self._start_clicker(env), env)

    def _start_clicker(self, env):
        self.stderr_path = os.path.join(self.workdir, "clicker.err")
        with open(self.stderr_path, "wb") as err:
            return self.spawn([self.args.clicker], env=env, stdout=subprocess.DEVNULL,
                              stderr=err)

    def _outcome(self, clicker, env):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            code = clicker.poll()
            if code is not None:
                return self._ended(code)
            found = subprocess.run([os.path.join(self.args.tools, "x-probe"), "find", TITLE],
                                   env=env, capture_output=True, text=True).stdout.split()
            if found:
                subprocess.run([os.path.join(self.args.tools, "x-close"), "--id", found[0]],
                               env=env, capture_output=True)
                try:
                    code = clicker.wait(10)
                except subprocess.TimeoutExpired:
                    return "hung after a close request", ""
                return ("window, exit 0", "") if code == 0 else self._ended(code)
            time.sleep(0.02)
        return "still running, no window shown", ""

    def _ended(self, code):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            stderr = f.read()
        if code < 0:
            return f"killed by {signal.Signals(-code).name}", stderr
        if code == 255 and NO_DISPLAY in stderr:
            return "no-display error, exit -1", ""
        return f"exit {code}", stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--clicker", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--launches", type=int, default=300)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()

    outcomes = {}
    failures = []
    third = args.launches // 3
    phases = [("idle", range(0, third)), ("every core busy", range(third, 2 * third)),
              ("idle", range(2 * third, args.launches))]
    for phase, indices in phases:
        spinners = []
        if phase == "every core busy":
            spinners = [multiprocessing.Process(target=spin, args=(os.getpid(),), daemon=True)
                        for _ in os.sched_getaffinity(0)]
            for spinner in spinners:
                spinner.start()
        try:
            with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                launches = [Launch(args, window_manager=i % 2 == 0, raced=i % 6 == 1)
                            for i in indices]
                for launch, (outcome, stderr) in zip(launches, pool.map(Launch.run, launches)):
                    key = (phase, "openbox" if launch.window_manager else "bare",
                           "raced" if launch.raced else "after", outcome)
                    outcomes[key] = outcomes.get(key, 0) + 1
                    if outcome.startswith("killed") or outcome.startswith("exit"):
                        failures.append((key, stderr))
        finally:
            for spinner in spinners:
                spinner.terminate()
                spinner.join()

    print(f"{'load':<16} {'desktop':<8} {'start':<7} {'outcome':<30} {'launches':>8}")
    for key in sorted(outcomes):
        print(f"{key[0]:<16} {key[1]:<8} {key[2]:<7} {key[3]:<30} {outcomes[key]:>8}")
    print(f"{args.launches} launches, {len(failures)} aborts, crashes or unexpected exits")
    for key, stderr in failures[:5]:
        print(f"  {key}: {stderr.strip()[-300:]}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
