"""A throwaway KDE Plasma Wayland session for tests: a private session bus,
a headless KWin (`kwin_wayland --virtual --xwayland`) with its own Xwayland,
runtime, data, config and cache folders, the real program, and test tools
that give input the way KWin lets a program give it.

KWin serves the global shortcut service (org.kde.kglobalaccel) itself. It
offers its fake input protocol only to programs whose installed desktop entry
asks for it, so the session installs entries for the clicker and for
kwin-input into its own XDG_DATA_HOME. Debian's kwin_wayland carries a file
capability that a container may refuse to exec; a plain copy has none.

Paths come from the environment that CMake sets: CLICKER, TOOLS_DIR,
WINDOW_DEFINITION and ARTIFACTS_DIR as for the X11 tests, and DESKTOP_ENTRY
(the program's desktop entry as shipped).
"""

import os
import re
import shutil
import subprocess
import tempfile
import time

from harness import (IMPORT, SANITIZER_REPORT, TITLE, Session, TargetLog, UnitLayout, tool,
                     wait_until)

SCREEN = (1280, 1024)
KWIN_INPUT_ENTRY = """[Desktop Entry]
Type=Application
Name=kwin-input
Exec={exec}
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
"""


class KdeSession(Session):
    """Has the X11 session's process helpers; its own start and end."""

    def __init__(self, name):
        self.workdir = tempfile.mkdtemp(prefix="clicker-kde-")
        self.artifacts = os.path.join(os.environ.get("ARTIFACTS_DIR", self.workdir), name)
        os.makedirs(self.artifacts, exist_ok=True)
        self.layout = UnitLayout()
        self.processes = []
        self.bus = None
        try:
            self._prepare()
            self._start_bus()
            self._start_kwin()
        except BaseException:
            self.close()
            raise

    # --- the session ------------------------------------------------------------------
    def _prepare(self):
        folders = {}
        for name in ("runtime", "data", "config", "cache", "home"):
            folders[name] = os.path.join(self.workdir, name)
            os.makedirs(folders[name], mode=0o700)
        applications = os.path.join(folders["data"], "applications")
        os.makedirs(applications)
        # The program's own desktop entry, its Exec the program under test.
        with open(os.environ["DESKTOP_ENTRY"], encoding="utf-8") as shipped:
            entry = re.sub(r"(?m)^Exec=.*$", "Exec=" + os.path.realpath(os.environ["CLICKER"]),
                           shipped.read())
        with open(os.path.join(applications, os.path.basename(os.environ["DESKTOP_ENTRY"])),
                  "w", encoding="utf-8") as installed:
            installed.write(entry)
        with open(os.path.join(applications, "kwin-input.desktop"), "w") as installed:
            installed.write(KWIN_INPUT_ENTRY.format(exec=os.path.realpath(tool("kwin-input"))))
        # New windows open under the pointer, where a test wants them.
        with open(os.path.join(folders["config"], "kwinrc"), "w") as kwinrc:
            kwinrc.write("[Windows]\nPlacement=UnderMouse\n")
        self.kwin_binary = os.path.join(self.workdir, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), self.kwin_binary)
        self.runtime = folders["runtime"]
        self.env = dict(os.environ, HOME=folders["home"], XDG_RUNTIME_DIR=folders["runtime"],
                        XDG_DATA_HOME=folders["data"], XDG_CONFIG_HOME=folders["config"],
                        XDG_CACHE_HOME=folders["cache"], QT_QPA_PLATFORM="offscreen")
        for variable in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                         "XDG_CURRENT_DESKTOP", "SWAYSOCK"):
            self.env.pop(variable, None)

    def _start_bus(self):
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                    env=self.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, start_new_session=True)
        address = self.bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not report its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_kwin(self):
        width, height = SCREEN
        environment = os.path.join(self.runtime, "session.env")
        # The session's first program writes the environment KWin gives its
        # clients: Xwayland's display is chosen at start.
        self.kwin = self.spawn([self.kwin_binary, "--virtual", "--xwayland", "--socket",
                                "wayland-clicker", "--width", str(width), "--height", str(height),
                                f"sh -c 'env > {environment}.part && mv {environment}.part "
                                f"{environment}'"], "kwin")

        def ready():
            if not self.kwin.running():
                raise AssertionError(f"kwin_wayland ended: {self.kwin.stderr()[-2000:]}")
            return os.path.exists(environment)

        wait_until(ready, 30, "kwin_wayland to start its session")
        with open(environment) as f:
            session = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        self.env["WAYLAND_DISPLAY"] = session["WAYLAND_DISPLAY"]
        self.env["DISPLAY"] = session["DISPLAY"]
        self.env.pop("QT_QPA_PLATFORM")

    def close(self):
        for process in reversed(self.processes):
            process.stop()
        if self.bus is not None:
            self.bus.terminate()
            self.bus.wait(5)
            self.bus.stdout.close()
            self.bus = None
        shutil.rmtree(self.workdir, ignore_errors=True)
        reported = [p.name for p in self.processes if SANITIZER_REPORT.search(p.stderr())]
        if reported:
            raise AssertionError(f"sanitizer reports from {reported}, see {self.artifacts}")

    # --- processes (spawn and run as on X11) ----------------------------------------------
    def start_clicker(self, name="clicker"):
        clicker = self.spawn([os.environ["CLICKER"]], name)
        known = [p.window for p in self.processes if hasattr(p, "window") and p.running()]

        def mapped():
            if not clicker.running():
                raise AssertionError(f"the clicker ended: {clicker.stderr()}")
            out = self.run([tool("x-probe"), "find", TITLE], check=False)
            windows = [int(w, 16) for w in out.split() if int(w, 16) not in known]
            return windows[0] if windows else None

        clicker.window = wait_until(mapped, 20, "the clicker's window to be mapped")
        return clicker

    def start_native_target(self, x, y, name="native"):
        """Our native Wayland click target, under the pointer at (x, y): KWin
        places new windows there (the session's kwinrc says so). The target's
        rect is found from where the pointer entered it."""
        self.move_pointer(x, y)
        path = os.path.join(self.artifacts, name + ".log")
        target = self.spawn([tool("wl-click-target"), "--title", name, "--out", path], name)
        target.name = name
        target.log = TargetLog(path)
        wait_until(target.log.mapped, 10, "the native target to be mapped")
        width, height = target.log.mapped()[2:4]
        entered = wait_until(lambda: [w for w in target.log.lines() if w[0] == "enter"], 10,
                             "the pointer to enter the native target")[0]
        target.rect = (x - int(entered[1]), y - int(entered[2]), width, height)
        return target

    def kwin_script(self, name, text):
        """Loads and runs a KWin script over the bus."""
        path = os.path.join(self.workdir, name + ".js")
        with open(path, "w") as script:
            script.write(text)
        reply = self.dbus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript",
                          f"string:{path}", f"string:{name}")
        script_id = reply.split()[-1]
        self.dbus("org.kde.KWin", f"/{script_id}", "org.kde.kwin.Script.run")

    def dbus(self, service, path, method, *arguments):
        return self.run(["dbus-send", "--session", "--print-reply", f"--dest={service}", path,
                         method, *arguments])

    def activate(self, which, active):
        """Gives the window for which the JavaScript condition `which` (on a
        KWin client c) holds KWin's keyboard focus; returns once active()
        says it has it."""
        self.kwin_script(f"activate-{time.monotonic_ns()}",
                         "workspace.clientList().forEach(function (c) {\n"
                         f"    if ({which}) workspace.activeClient = c;\n"
                         "});\n")
        wait_until(active, 10, f"the window where {which} to take the focus")

    def activate_target(self, target):
        focus_ins = lambda: sum(w[0] == "focus-in" for w in target.log.lines())
        before = focus_ins()
        self.activate(f"c.caption == '{target.name}'", lambda: focus_ins() > before)

    def activate_clicker(self, clicker):
        focus = lambda: int(self.run([tool("x-probe"), "focus"]).strip(), 16)
        self.activate(f"c.windowId == {clicker.window}", lambda: focus() == clicker.window)

    # --- what the clicker's window shows -------------------------------------------------
    def grab(self, window, unit):
        """A unit's pixels, raw, from the clicker's X window."""
        left, top, width, height = self.layout.rect(unit)
        return subprocess.run([IMPORT, "-window", hex(window), "-crop",
                               f"{width}x{height}+{left}+{top}", "+repage", "ppm:-"],
                              env=self.env, capture_output=True, check=True).stdout

    def readout(self, window, other_than=None):
        """The position readout once it has settled (the same over a few of
        its 100 ms refreshes), and other than `other_than`."""
        last = [None]

        def settled():
            now = self.grab(window, "标签6")
            steady, last[0] = now == last[0], now
            return steady and now != other_than and now

        return wait_until(settled, 10, "the readout to show a new position", interval=0.35)

    # --- input ----------------------------------------------------------------------------
    def key(self, *names):
        """Keys typed into whatever has KWin's keyboard focus."""
        args = []
        for name in names:
            args += ["key", name]
        self.run([tool("kwin-input"), *args])

    def move_pointer(self, x, y):
        self.run([tool("kwin-input"), "move", str(x), str(y)])

    def x_key(self, *keys):
        """Keys for the clicker's X window, which has the focus."""
        self.run(["xdotool", "key", "--delay", "30", *keys])
