"""Throwaway X servers, the real program and the watching tools, for tests
that use the clicker the way a person does: keys, pointer moves and close
requests from outside, and only what the X server shows to judge by.

Paths come from the environment that CMake sets for each test:
CLICKER (the program), TOOLS_DIR (click-target and friends), WINDOW_DEFINITION
(app/main_window.def) and ARTIFACTS_DIR (screenshots and logs for a person).
"""

import contextlib
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# tests/, shared with the other harness:
import tick_checks  # noqa: E402
from throwaway import SANITIZER_REPORT, ThrowawaySession  # noqa: E402,F401
from waiting import wait_steady, wait_until  # noqa: E402,F401
from xvfb import start_xvfb  # noqa: E402

TITLE = "Brivolt鼠标自动点击器"
OUTER_SIZE = (295, 186)
SCREEN = (1280, 1024)

# Click kinds in the order of the kind combo box, and the rates of the rate box.
LEFT_SINGLE, LEFT_DOUBLE, RIGHT_SINGLE, RIGHT_DOUBLE = range(4)
# kind: (X button, clicks per tick)
KIND_BUTTONS = {LEFT_SINGLE: (1, 1), LEFT_DOUBLE: (1, 2), RIGHT_SINGLE: (3, 1),
                RIGHT_DOUBLE: (3, 2)}
RATES_MS = [1, 50, 500, 1000]


CONVERT = shutil.which("convert", path="/usr/bin") or "convert"
IMPORT = shutil.which("import", path="/usr/bin") or "import"


def tool(name):
    return os.path.join(os.environ["TOOLS_DIR"], name)


# What makes Qt programs scale, besides Xft.dpi: none of it may come from the
# environment the tests run in.
QT_SCALING_VARIABLES = ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                        "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_AUTO_SCREEN_SCALE_FACTOR",
                        "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI")


def to_device(value, scale):
    """A length or place of the definition in device pixels at a scale,
    rounded as Qt rounds (halves up, where Python's round() goes to even)."""
    return int(value * scale + 0.5)


def outer_size(scale=1):
    return to_device(OUTER_SIZE[0], scale), to_device(OUTER_SIZE[1], scale)


class UnitLayout:
    """Client-area rectangles of the window's units, from the definition, in
    device pixels at the desktop's scale."""

    def __init__(self, path=None, scale=1):
        path = path or os.environ["WINDOW_DEFINITION"]
        self.scale = scale
        self.units = {}
        current = None
        with open(path, encoding="utf-8") as definition:
            for line in definition:
                words = line.split()
                if not words or words[0].startswith("#"):
                    continue
                if words[0] == "unit":
                    current = self.units.setdefault(words[1], {})
                elif current is not None and words[0] == "container":
                    current["container"] = words[1]
                elif current is not None and words[0] == "rect":
                    current["rect"] = tuple(int(v) for v in words[1:5])

    def rect(self, name):
        """(left, top, width, height) in the window's client area."""
        left, top, width, height = self.units[name]["rect"]
        container = self.units[name]["container"]
        while container != "window":
            outer_left, outer_top, _, _ = self.units[container]["rect"]
            left, top = left + outer_left, top + outer_top
            container = self.units[container]["container"]
        return tuple(to_device(v, self.scale) for v in (left, top, width, height))

    def centre(self, name):
        left, top, width, height = self.rect(name)
        return left + width // 2, top + height // 2


class Process:
    """A child process whose output goes to files kept with the test's artefacts."""

    def __init__(self, args, env, logdir, name, stdout_path=None):
        self.name = name
        self.stdout_path = stdout_path or os.path.join(logdir, name + ".out")
        self.stderr_path = os.path.join(logdir, name + ".err")
        self._stdout = open(self.stdout_path, "wb")
        self._stderr = open(self.stderr_path, "wb")
        self.popen = subprocess.Popen(args, env=env, stdout=self._stdout, stderr=self._stderr,
                                      stdin=subprocess.DEVNULL, start_new_session=True)

    @property
    def pid(self):
        return self.popen.pid

    def running(self):
        return self.popen.poll() is None

    def wait(self, timeout):
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.name} still running after {timeout} s")

    def stop(self):
        if self.running():
            self.popen.send_signal(signal.SIGTERM)
            try:
                self.popen.wait(3)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait()
        self._stdout.close()
        self._stderr.close()

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()


class LineLog:
    """Reads a tool's line log (click-target, input-recorder) as it grows."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        try:
            with open(self.path, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return []
        # A line still being written has no end yet: it is read the next time.
        data = data[:data.rfind(b"\n") + 1].decode("utf-8", errors="replace")
        return [line.split() for line in data.splitlines() if line.strip()]


    def count(self, word):
        """How many lines start with `word`, without parsing the log."""
        try:
            with open(self.path, "rb") as f:
                return f.read().count(b"\n" + word.encode() + b" ")
        except FileNotFoundError:
            return 0


class TargetLog(LineLog):
    def mapped(self):
        for words in self.lines():
            if words[0] == "mapped":
                return tuple(int(v) for v in words[2:6])
        return None

    def buttons(self, since=0):
        """[(kind, button, x, y, time)] of presses and releases, from server time `since`."""
        events = [(w[0], int(w[1]), int(w[2]), int(w[3]), int(w[4]))
                  for w in self.lines() if w[0] in ("press", "release")]
        return [e for e in events if e[4] >= since]

    def presses(self, since=0):
        return [e for e in self.buttons(since) if e[0] == "press"]

    def keys(self):
        return [(w[1], int(w[2]), int(w[3])) for w in self.lines() if w[0] == "key-press"]

    def has(self, word):
        return any(w[0] == word for w in self.lines())


class RecorderLog(LineLog):
    def key_presses(self, keysym):
        return [int(w[2]) for w in self.lines() if w[0] == "key-press" and w[1] == keysym]

    def button_presses(self, since=0):
        return [(int(w[1]), int(w[2]), int(w[3]), int(w[4]))
                for w in self.lines() if w[0] == "button-press" and int(w[4]) >= since]


class XQueries:
    """What the X server tells of the clicker's units and of the pointer, for a
    session that can `run` a program on it, tells a window's `geometry` and
    has the definition's `layout`."""

    def pointer(self):
        """Where the X server has the pointer (on Xwayland: where it was last
        over an X window)."""
        out = self.run(["xdotool", "getmouselocation", "--shell"])
        values = dict(line.split("=") for line in out.split())
        return int(values["X"]), int(values["Y"])

    def client_origin(self, window):
        x, y = self.geometry(window)[:2]
        return x, y

    def unit_point(self, window, unit):
        """Root coordinates of a unit's centre."""
        origin_x, origin_y = self.client_origin(window)
        x, y = self.layout.centre(unit)
        return origin_x + x, origin_y + y


class Session(ThrowawaySession, XQueries):
    """One throwaway X server (optionally with openbox) and everything run on it."""

    def __init__(self, name, window_manager=True, screen=SCREEN):
        super().__init__(name, "clicker-e2e-")
        self.screen = screen
        self.clicker_windows = []
        self.layout = UnitLayout()
        self.server = None
        self.window_manager = window_manager
        self.open()

    def set_up(self):
        self._start_server()
        if self.window_manager:
            self._start_window_manager()

    # --- server and window manager ---------------------------------------------
    def _start_server(self):
        width, height = self.screen
        # -noreset: otherwise the server resets whenever its last client has
        # gone, and refuses the next one for a moment.
        with open(os.path.join(self.workdir, "xvfb.err"), "wb") as log:
            self.server, self.display = start_xvfb(
                ["-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                stderr=log, start_new_session=True)
        self.add_server(self.server)
        self.env = dict(os.environ, DISPLAY=self.display, HOME=self.workdir,
                        XDG_CONFIG_HOME=os.path.join(self.workdir, "config"),
                        XDG_CACHE_HOME=os.path.join(self.workdir, "cache"),
                        XDG_RUNTIME_DIR=self.workdir)
        self.env.pop("WAYLAND_DISPLAY", None)
        for variable in QT_SCALING_VARIABLES:
            self.env.pop(variable, None)

        def reachable():
            if self.server.poll() is not None:
                raise RuntimeError(f"Xvfb ended with status {self.server.returncode}")
            return subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                  capture_output=True).returncode == 0

        wait_until(reachable, 20, f"Xvfb on {self.display} to take clients")

    def _start_window_manager(self):
        openbox = self.spawn(["openbox", "--sm-disable"], "openbox")

        def claimed():
            if not openbox.running():
                with open(openbox.stdout_path, errors="replace") as out:
                    raise AssertionError(f"openbox ended with status {openbox.popen.returncode}: "
                                         f"{out.read()} {openbox.stderr()}")
            return "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                           check=False)

        wait_until(claimed, 30, "openbox to claim the screen")
        # The first injected key switches the core keyboard to the XTest device,
        # and openbox answers the MappingNotify that follows by dropping and
        # grabbing its key bindings again: a key sent meanwhile (Alt+Space for
        # the window menu) goes to the focused client instead. Switch now; the
        # probes below are answered only after openbox has handled that event.
        self.run([tool("x-keys"), "shift"])
        # openbox claims the screen before it is ready, and a window mapped in
        # between may never be managed: map probes until one gets a frame.
        wait_until(self._probe_window_manager, 30, "openbox to manage a window", interval=0)

    def _toplevels(self):
        return {line.split()[0] for line in self.run([tool("x-probe"), "toplevels"]).splitlines()}

    def _probe_window_manager(self):
        path = os.path.join(self.workdir, "wm-probe.log")
        before = self._toplevels()
        probe = Process([tool("click-target"), "--geometry", "10x10+0+0", "--title", "wm-probe",
                         "--managed", "--out", path], self.env, self.workdir, "wm-probe")
        try:
            log = TargetLog(path)
            deadline = time.monotonic() + 1
            while time.monotonic() < deadline:
                if log.mapped():
                    window = log.lines()[0][1]
                    return any(self.geometry(int(window, 16))[4:])
                time.sleep(0.01)
            return False
        finally:
            frames = self._toplevels() - before
            probe.stop()
            # The X server gives a gone client's ids to the next one, and while
            # openbox still holds the probe's window it moves and resizes the
            # next window with that id (a click target ended up 10x10 at 0,0).
            wait_until(lambda: not self._toplevels() & frames, 10, "openbox to drop the probe")

    def scale_by(self, factor, source="Xft.dpi"):
        """Makes the desktop scale the programs started from now on by
        `factor`: through Xft.dpi in the root window's resources, as desktops
        do, or through one of Qt's variables."""
        if source == "Xft.dpi":
            self.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                      "RESOURCE_MANAGER", f"Xft.dpi:\t{round(96 * factor)}\n"])
        else:
            self.env[source] = f"{factor:g}"
        self.layout = UnitLayout(scale=factor)

    # --- processes ----------------------------------------------------------------
    def spawn(self, args, name, stdout_path=None):
        # Logs of an earlier run must not pass for this run's.
        for stale in glob.glob(os.path.join(self.artifacts, name + ".*")):
            os.remove(stale)
        process = Process(args, self.env, self.artifacts, name, stdout_path)
        self.processes.append(process)
        return process

    def run(self, args, check=True, timeout=20):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise AssertionError(f"{args} failed ({result.returncode}): {result.stderr}")
        return result.stdout

    def start_clicker(self, name="clicker"):
        clicker = self.spawn([os.environ["CLICKER"]], name)
        clicker.window = wait_until(lambda: self.find_window(exclude=self.clicker_windows),
                                    20, "the clicker's window to be mapped")
        self.clicker_windows.append(clicker.window)
        if self.window_manager:
            wait_until(lambda: any(self.geometry(clicker.window)[4:]), 10,
                       "the window manager to frame the clicker")
        return clicker

    def find_window(self, exclude=()):
        out = self.run([tool("x-probe"), "find", TITLE], check=False)
        windows = [int(w, 16) for w in out.split() if int(w, 16) not in exclude]
        return windows[0] if windows else None

    def start_target(self, x, y, width, height, focus=False, name="target", managed=False):
        path = os.path.join(self.artifacts, name + ".log")
        args = [tool("click-target"), "--geometry", f"{width}x{height}+{x}+{y}",
                "--title", name, "--out", path]
        if focus:
            args.append("--focus")
        if managed:
            args.append("--managed")
        process = self.spawn(args, name)
        process.log = TargetLog(path)
        wait_until(process.log.mapped, 10, "the click target to be mapped")
        return process

    def start_recorder(self):
        # Named after the process, so that spawn() removes an earlier run's log,
        # whose "recording" line would pass for this recorder's.
        path = os.path.join(self.artifacts, "input-recorder.log")
        process = self.spawn([tool("input-recorder"), "--out", path], "input-recorder")
        process.log = RecorderLog(path)
        wait_until(lambda: process.log.lines(), 10, "the input recorder to start")
        return process

    # --- what the X server shows ----------------------------------------------------
    def geometry(self, window):
        """(client x, y, w, h, frame left, right, top, bottom) in root coordinates."""
        words = self.run([tool("x-probe"), "geometry", hex(window)]).split()
        return tuple(int(v) for v in words[1:5] + words[6:10])

    def focus(self):
        return int(self.run([tool("x-probe"), "focus"]).strip(), 16)

    def screenshot(self, name, window=None):
        """Saves the screen, or the framed window, under the artefacts folder."""
        path = os.path.join(self.artifacts, name + ".png")
        args = [IMPORT, "-window", "root"]
        if window:
            x, y, w, h, left, right, top, bottom = self.geometry(window)
            args += ["-crop", f"{w + left + right}x{h + top + bottom}+{x - left}+{y - top}",
                     "+repage"]
        self.run(args + [path])
        print(f"screenshot: {path}")
        return path

    def unit_rect(self, window, unit, inset=0):
        """Root rectangle (x, y, w, h) of a unit, shrunk by `inset` on every side."""
        origin_x, origin_y = self.client_origin(window)
        left, top, width, height = self.layout.rect(unit)
        return (origin_x + left + inset, origin_y + top + inset, width - 2 * inset,
                height - 2 * inset)

    def grab(self, rect):
        """The pixels of a root rectangle as rows of (r, g, b)."""
        x, y, w, h = rect
        data = subprocess.run([IMPORT, "-window", "root", "-crop", f"{w}x{h}+{x}+{y}",
                               "+repage", "ppm:-"], env=self.env, capture_output=True,
                              check=True).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        width, height = int(header.group(1)), int(header.group(2))
        pixels = data[header.end():]
        return [[tuple(pixels[(row * width + col) * 3:(row * width + col) * 3 + 3])
                 for col in range(width)] for row in range(height)]

    def sample(self, rect, duration_ms, changes=None):
        """x-sample's change log of a rectangle: [(ms, hash, background, ink)]."""
        args = [tool("x-sample"), *map(str, rect), "--every", "3", "--for", str(duration_ms)]
        if changes is not None:
            args += ["--changes", str(changes)]
        lines = self.run(args, timeout=duration_ms / 1000 + 10).splitlines()
        return [(int(ms), digest, bg[3:], ink[4:])
                for ms, digest, bg, ink in (line.split() for line in lines)]

    def wait_for_refreshes(self, window, count=2, timeout_ms=3000):
        """Returns once the credit label has been repainted `count` times."""
        seen = self.sample(self.unit_rect(window, "标签7", inset=1), timeout_ms, changes=count)
        if len(seen) < count + 1:
            raise AssertionError(f"the credit label changed {len(seen) - 1} times in "
                                 f"{timeout_ms} ms, expected {count}")

    # --- input, as a user gives it ------------------------------------------------------
    def key(self, *keys):
        # x-keys, not xdotool: xdotool adds Alt to F7 under newer keymaps.
        self.run([tool("x-keys"), "--delay", "30", *keys])

    def move_pointer(self, x, y):
        self.run(["xdotool", "mousemove", str(x), str(y)])

    def click(self, x, y, button=1):
        self.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def wheel(self, x, y, notches):
        """Turns the wheel over (x, y): positive notches down, negative up."""
        button = "5" if notches > 0 else "4"
        self.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat",
                  str(abs(notches)), "--delay", "40", button])



class ClickerTestCase(unittest.TestCase):
    """Gives each test its own X server; window_manager=False for a bare one."""

    window_manager = True
    screen = SCREEN

    def setUp(self):
        self._session = None

    @property
    def session(self):
        """The test's X server, started on first use."""
        if self._session is None:
            self._session = Session(self._name(), self.window_manager, self.screen)
            self.addCleanup(self._session.close)
        return self._session

    def _name(self):
        return self.id().split(".", 1)[-1]

    @contextlib.contextmanager
    def fresh_session(self, case, screen=None, window_manager=None):
        """A separate X server for one case of a table; its logs go to a
        folder of their own, named after the case."""
        outer = self._session
        name = f"{self._name()}-{re.sub(r'[^A-Za-z0-9]+', '-', str(case)).strip('-')}"
        if window_manager is None:
            window_manager = self.window_manager
        self._session = Session(name, window_manager, screen or self.screen)
        try:
            yield self._session
        finally:
            self._session.close()
            self._session = outer

    def start(self):
        """Starts the clicker, waits until its window has the keyboard focus."""
        clicker = self.session.start_clicker()
        wait_until(lambda: self.session.focus() == clicker.window, 10,
                   "the clicker's window to take the keyboard focus")
        return clicker

    def assert_exits(self, clicker, code=0, timeout=10):
        status = clicker.wait(timeout)
        self.assertEqual(status, code, f"exit status; stderr: {clicker.stderr()}")

    def choose(self, kind=None, rate_index=None):
        """Picks kind and rate with the keyboard; the focus must be on the kind box."""
        if kind:
            self.session.key(*["Down"] * kind)
        if rate_index:
            self.session.key("Tab", *["Down"] * rate_index, "shift+Tab")

    def stamp(self, recorder, key, keysym=None):
        """Presses a key; returns its server time as the input recorder saw it."""
        keysym = keysym or key.split("+")[-1]
        before = len(recorder.log.key_presses(keysym))
        self.session.key(key)
        try:
            return wait_until(lambda: recorder.log.key_presses(keysym)[before:], 5,
                              f"{key} to reach the server")[0]
        except AssertionError as error:
            raise AssertionError(f"{error}; recorder running: {recorder.running()}, "
                                 f"stderr: {recorder.stderr()!r}") from None

    def click_for(self, recorder, target, kind, rate_ms, count, start="F7", stop="F8"):
        """Starts clicking with a key, waits for `count` ticks at the target,
        stops with a key and waits until nothing more arrives.
        Returns (start time, stop time, the target's events since the start)."""
        per_tick = KIND_BUTTONS[kind][1]
        started = self.stamp(recorder, start)
        wait_until(lambda: len(target.log.presses(since=started)) >= count * per_tick,
                   count * rate_ms / 1000 + 10, f"{count} ticks at the target")
        stopped = self.stamp(recorder, stop)
        wait_quiet(target.log, max(0.3, 10 * rate_ms / 1000))
        return started, stopped, target.log.buttons(since=started)

    def assert_ticks(self, events, kind, rate_ms, point, started, stopped):
        """Whole ticks of `kind` at `point`, the first one period after the start,
        one period apart, and none after the stop but one already under way."""
        grouped = ticks(events, kind)
        self.assertGreaterEqual(len(grouped), 2, "ticks seen")
        for tick in grouped:
            self.assertEqual({c[1:3] for c in tick}, {point}, "clicks at the cursor position")
            presses = [c[3] for c in tick]
            self.assertLessEqual(presses[-1] - presses[0], 400,
                                 "a double click's presses within the double-click time")
            # Well within a period, or these are single clicks of two ticks a
            # period apart. A double click's second press is held a few ms on
            # some channels, which a busy machine can stretch to half a period.
            self.assertLess(presses[-1] - presses[0], rate_ms * 0.8,
                            f"the presses of one double click {presses}")
        firsts = [tick[0][3] for tick in grouped]
        self.assertGreaterEqual(firsts[0] - started, rate_ms - 2, "first tick one period later")
        # Which rate, not how exact (bench/ measures that).
        self.assertIsNone(tick_checks.rate_problem(firsts, rate_ms))
        self.assertIsNone(tick_checks.after_stop_problem(firsts, stopped))
        return grouped

    def target_beside(self, focus=False, name="target"):
        """A click target on the screen's left half, clear of the clicker."""
        return self.session.start_target(40, 60, 400, 300, focus=focus, name=name)


def wait_quiet(log, quiet, timeout=15):
    """Waits until `log` has not grown for `quiet` seconds."""
    wait_steady(lambda: len(log.lines()), quiet, timeout, log.path)


def centre_of(target):
    x, y, w, h = target.log.mapped()
    return x + w // 2, y + h // 2


def clicks(events):
    """Groups button events into clicks: [(button, x, y, press time, release time)].
    Fails on anything but strict press/release pairs of one button."""
    grouped = []
    pending = None
    for kind, button, x, y, t in events:
        if kind == "press":
            if pending:
                raise AssertionError(f"press while button {pending[0]} is down: {events}")
            pending = (button, x, y, t)
        else:
            if not pending or pending[0] != button or pending[1:3] != (x, y):
                raise AssertionError(f"release without its press at {t}: {events}")
            grouped.append(pending + (t,))
            pending = None
    return grouped


def drop_partial(events):
    """Drops a release at the front and a press at the end (cut by the observation)."""
    events = list(events)
    while events and events[0][0] == "release":
        events.pop(0)
    while events and events[-1][0] == "press":
        events.pop()
    return events


def ticks(events, kind):
    """Splits a target's button events into the ticks of a click kind:
    [[(button, x, y, press time, release time), ...], ...]. Fails on events
    that are not whole clicks of the kind's button."""
    button, per_tick = KIND_BUTTONS[kind]
    grouped = clicks(events)
    wrong = [c for c in grouped if c[0] != button]
    if wrong:
        raise AssertionError(f"clicks of the wrong button for kind {kind}: {wrong[:4]}")
    if len(grouped) % per_tick:
        raise AssertionError(f"{len(grouped)} clicks do not make whole ticks of kind {kind}")
    return [grouped[i:i + per_tick] for i in range(0, len(grouped), per_tick)]


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2] if ordered else None
