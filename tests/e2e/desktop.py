"""What the tests in a Wayland desktop session have in common (KDE Plasma in
kde.py, GNOME in gnome.py): a folder of their own with the session's runtime,
data, config and cache folders, a private session bus, the compositor with
its own Xwayland, the real program on it, and what its window shows.

Paths come from the environment that CMake sets: CLICKER, TOOLS_DIR,
WINDOW_DEFINITION and ARTIFACTS_DIR as for the X11 tests, and DESKTOP_ENTRY
(the program's desktop entry as shipped).
"""

import os
import re
import subprocess

from harness import IMPORT, TITLE, Session, ThrowawaySession, UnitLayout, tool, wait_until

SCREEN = (1280, 1024)


class DesktopSession(Session):
    """Has the X11 session's process helpers (spawn, run); its own start and
    end. A subclass prepares the folders (_prepare) and starts the compositor
    (_start_compositor), which must set DISPLAY and WAYLAND_DISPLAY."""

    def __init__(self, name):
        ThrowawaySession.__init__(self, name, "clicker-desktop-")
        self.layout = UnitLayout()
        self.bus = None
        self.open()

    def set_up(self):
        self._make_folders()
        self._prepare()
        self._start_bus()
        self._start_compositor()

    def _make_folders(self):
        self.folders = {}
        for name in ("runtime", "data", "config", "cache", "home"):
            self.folders[name] = os.path.join(self.workdir, name)
            os.makedirs(self.folders[name], mode=0o700)
        self.runtime = self.folders["runtime"]
        self.env = dict(os.environ, HOME=self.folders["home"], XDG_RUNTIME_DIR=self.runtime,
                        XDG_DATA_HOME=self.folders["data"],
                        XDG_CONFIG_HOME=self.folders["config"],
                        XDG_CACHE_HOME=self.folders["cache"])
        for variable in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                         "XDG_CURRENT_DESKTOP", "SWAYSOCK"):
            self.env.pop(variable, None)

    def install_desktop_entry(self):
        """The program's desktop entry, as its package installs it, with the
        program under test as its Exec; returns the applications folder."""
        applications = os.path.join(self.folders["data"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.environ["DESKTOP_ENTRY"], encoding="utf-8") as shipped:
            entry = re.sub(r"(?m)^Exec=.*$", "Exec=" + os.path.realpath(os.environ["CLICKER"]),
                           shipped.read())
        with open(os.path.join(applications, os.path.basename(os.environ["DESKTOP_ENTRY"])),
                  "w", encoding="utf-8") as installed:
            installed.write(entry)
        return applications

    @property
    def environment_dump(self):
        """Where the compositor's first client writes the environment the
        compositor gives its clients (Xwayland's display is chosen at start),
        by `env_command`."""
        return os.path.join(self.runtime, "session.env")

    def env_command(self):
        dump = self.environment_dump
        return f"env > {dump}.part && mv {dump}.part {dump}"

    def read_environment(self, compositor):
        """Waits for the dump, then takes DISPLAY, WAYLAND_DISPLAY (and
        XAUTHORITY where Xwayland wants one) from it."""

        def ready():
            if not compositor.running():
                raise AssertionError(f"{compositor.name} ended: {compositor.stderr()[-2000:]}")
            return os.path.exists(self.environment_dump)

        wait_until(ready, 30, f"{compositor.name} to start its session")
        with open(self.environment_dump) as f:
            session = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        for variable in ("WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY"):
            if variable in session:
                self.env[variable] = session[variable]

    def _bus_arguments(self):
        """Which configuration the session's bus runs with."""
        return ["--session"]

    def _start_bus(self):
        self.bus = subprocess.Popen(["dbus-daemon", *self._bus_arguments(), "--nofork",
                                     "--print-address"],
                                    env=self.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, start_new_session=True)
        self.add_server(self.bus)
        address = self.bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not report its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def keep_logs(self):
        if self.bus is not None:
            self.bus.stdout.close()
            self.bus = None

    # --- the program and what its window shows ---------------------------------------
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

    def dbus(self, service, path, method, *arguments):
        return self.run(["dbus-send", "--session", "--print-reply", f"--dest={service}", path,
                         method, *arguments])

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
    def x_key(self, *keys):
        """Keys for the clicker's X window, which has the focus."""
        self.run([tool("x-keys"), "--delay", "30", *keys])
