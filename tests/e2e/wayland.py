"""Throwaway Wayland compositors for the end-to-end tests: the compositor, its
Xwayland (where the clicker's window lives), the real program, and native
Wayland clients of our own (tools/wl-click-target, tools/wl-keys) to click at
and to type with, everything run as an unprivileged uid.

How a compositor is brought up headless and probed, found by hand on Debian 12
(the next compositors follow the same plan: a private XDG_RUNTIME_DIR owned by
the uid, the compositor as that uid, its environment read back, its own
commands to move the pointer, to focus and to list windows):

  sway 1.7 (wlroots), below; the same on sway 1.10 and 1.12 (Debian 13 and
  testing):
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
    WLR_HEADLESS_OUTPUTS=1 XDG_RUNTIME_DIR=DIR \\
      setpriv --reuid=65534 --regid=65534 --clear-groups sway -c CONFIG
    CONFIG: `xwayland force` (Xwayland at once), `output HEADLESS-1 resolution
    WxH`, `exec env > FILE` (tells DISPLAY, WAYLAND_DISPLAY and SWAYSOCK).
    `xwayland enable` is what a user's session has (sway 1.7 to 1.12 alike):
    sway listens on the X socket and hands out DISPLAY at once, and starts
    Xwayland only when the first X client connects, which then waits in the
    socket's backlog until Xwayland takes it. From 1.10 that Xwayland runs
    with `-terminate 10` and ends ten seconds after its last client; 1.7's
    (`-terminate`, sway's own window manager connected) stays. The virtual
    pointer manager is at version 2 on all three; the binding events and
    the tree's views are alike.
    Probes: `swaymsg -t get_version` (up), `swaymsg -t get_tree` (windows,
    their rectangles, the focus), `swaymsg seat seat0 cursor set X Y`
    (pointer), `swaymsg '[app_id="ID"] focus'`, `swaymsg unbindsym KEY`
    (fails with "Could not find binding" when the key is free). Keys: a
    zwp_virtual_keyboard_v1 client (tools/wl-keys); clicks go where the
    cursor is.
  kwin_wayland 5.27 (KDE):
    dbus-run-session kwin_wayland --virtual --xwayland --socket NAME
    --width W --height H; Debian's binary carries file capabilities that a
    container may refuse: run a copy without them. Probes over D-Bus
    (org.kde.KWin); the pointer and the live cursor position through a KWin
    script (workspace.cursorPos); fake input only for a program whose
    installed desktop entry asks for org_kde_kwin_fake_input.
  mutter 43 (GNOME):
    dbus-run-session mutter --headless --wayland --virtual-monitor 1280x720
    (add --no-x11 to go without Xwayland); its org.gnome.Mutter.RemoteDesktop
    service on the private bus moves the pointer and types keys.
"""

import json
import os
import select
import shutil
import subprocess
import time
import unittest

from harness import (TITLE, Process, RecorderLog, TargetLog, ThrowawaySession, UnitLayout,
                     XQueries, tool, wait_until)

UNPRIVILEGED = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
# sway takes the first display number of :0 to :32 whose abstract X socket is
# free; on a machine busy with other sessions they can all be taken. In a
# network namespace of its own the session has its own abstract sockets (the
# lock files in /tmp still keep it off the numbers of live X servers).
PRIVATE_NET = ["unshare", "--net"]


def _private_net_available():
    try:
        return subprocess.run(PRIVATE_NET + ["true"], capture_output=True,
                              timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False
UID = 65534
SCREEN = (1280, 1024)
NATIVE_APP_ID = "wl-click-target"


def _own(path):
    os.chown(path, UID, UID)


class Keyboard:
    """One virtual keyboard (tools/wl-keys --stdin) for a whole session: a new
    keyboard brings a keymap, and Xwayland drops the keys that come while it
    loads one."""

    def __init__(self, program, env, logdir, prefix=UNPRIVILEGED):
        self._stderr = open(os.path.join(logdir, "wl-keys.err"), "wb")
        # Unbuffered: select() sees only what is still in the pipe, so lines
        # that a buffered reader had already taken in would wait for nothing.
        self.popen = subprocess.Popen(prefix + [program, "--stdin"], env=env,
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=self._stderr, bufsize=0)
        self._read = b""

    def type(self, *keys, timeout=10):
        """Types keys; returns their press times (CLOCK_MONOTONIC ms)."""
        self.popen.stdin.write((" ".join(keys) + "\n").encode())
        times, deadline = [], time.monotonic() + timeout
        while True:
            while b"\n" not in self._read:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([self.popen.stdout], [], [], left)[0]:
                    raise AssertionError(f"wl-keys did not type {keys} in {timeout} s")
                chunk = os.read(self.popen.stdout.fileno(), 4096)
                if not chunk:
                    raise AssertionError(f"wl-keys ended with {self.popen.wait()} typing {keys}")
                self._read += chunk
            line, _, self._read = self._read.partition(b"\n")
            if line.strip() == b"done":
                return times
            times.append(int(line.split()[1]))

    def stop(self):
        if self.popen.poll() is None:
            self.popen.stdin.close()
            try:
                self.popen.wait(3)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait()
        self._stderr.close()


class SwaySession(ThrowawaySession, XQueries):
    """One headless sway with Xwayland, and everything run on it as `UID`.

    `config` adds lines to sway's configuration (a user's key bindings); in
    it, {logs} stands for a folder the uid may write to. With `lazy_xwayland`
    no X client runs before the test's first: Xwayland starts on demand."""

    def __init__(self, name, config="", screen=SCREEN, lazy_xwayland=False):
        if os.geteuid() != 0:
            # sway refuses root, and only root can hand it another uid.
            raise unittest.SkipTest("needs root: sway runs as an unprivileged uid (setpriv)")
        super().__init__(name, "clicker-sway-")
        os.chmod(self.workdir, 0o755)
        self.screen = screen
        self.compositor = None
        self.keyboard = None
        self.clickers = []
        self.layout = UnitLayout()
        self._user_config = config
        self.lazy_xwayland = lazy_xwayland
        self.open()

    def set_up(self):
        self._prepare(self._user_config)
        self._start_compositor()

    # --- compositor -----------------------------------------------------------------
    def _prepare(self, config):
        # The uid may not reach the build tree (a checkout under /root): the
        # programs run from copies in the session's own folder.
        self.bin = os.path.join(self.workdir, "bin")
        os.makedirs(self.bin)
        self.programs = {"clicker": shutil.copy(os.environ["CLICKER"], self.bin)}
        for name in ("wl-click-target", "wl-keys", "x-probe", "x-close", "input-recorder"):
            self.programs[name] = shutil.copy(tool(name), self.bin)
        self.home = os.path.join(self.workdir, "home")
        self.runtime = os.path.join(self.workdir, "runtime")
        self.logs = os.path.join(self.workdir, "logs")  # tools' --out files
        for folder, mode in ((self.home, 0o700), (self.runtime, 0o700), (self.logs, 0o755)):
            os.makedirs(folder)
            os.chmod(folder, mode)
            _own(folder)
        # Xwayland's sockets; created world-writable as the X servers do.
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        os.chmod("/tmp/.X11-unix", 0o1777)
        self.env_file = os.path.join(self.runtime, "session.env")
        width, height = self.screen
        self.config = os.path.join(self.workdir, "sway.config")
        with open(self.config, "w") as out:
            out.write(f"xwayland {'enable' if self.lazy_xwayland else 'force'}\n"
                      f"output HEADLESS-1 resolution {width}x{height} position 0 0\n"
                      f"{config.format(logs=self.logs)}\n"
                      f"exec env > {self.env_file}\n")
        os.chmod(self.config, 0o644)

    def _start_compositor(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
               "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_HEADLESS_OUTPUTS": "1", "LANG": "C.UTF-8"}
        private = _private_net_available()
        self.compositor = Process((PRIVATE_NET if private else []) + UNPRIVILEGED +
                                  ["sway", "-c", self.config], env, self.artifacts, "sway")
        self.processes.append(self.compositor)
        # Every other process of the session joins sway's namespace (unshare
        # and setpriv exec, so the compositor's pid is sway's).
        # The session's network namespace, for what a test reads on its loopback.
        self.net_namespace = f"/proc/{self.compositor.pid}/ns/net" if private else None
        joined = ["nsenter", f"--net={self.net_namespace}"] if private else []
        self.as_uid = joined + UNPRIVILEGED

        def told():
            if not self.compositor.running():
                raise AssertionError(f"sway ended with {self.compositor.popen.returncode}: "
                                     f"{self.compositor.stderr()[-2000:]}")
            try:
                with open(self.env_file) as f:
                    values = dict(line.split("=", 1) for line in f.read().splitlines()
                                  if "=" in line)
            except FileNotFoundError:
                return None
            wanted = ("WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK")
            return values if all(values.get(k) for k in wanted) else None

        values = wait_until(told, 30, "sway to tell its environment")
        if private:
            # A new namespace's loopback is down: a test reaching a program of
            # the session on 127.0.0.1 (Chromium's DevTools port) needs it up.
            # Only now is sway surely in its namespace: unshare makes it
            # after the fork.
            subprocess.run(joined + ["ip", "link", "set", "lo", "up"], check=True,
                           capture_output=True, timeout=10)
        self.display = values["DISPLAY"]
        self.env = dict(os.environ, **self._readable_sanitizer_options(), HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                        WAYLAND_DISPLAY=values["WAYLAND_DISPLAY"], DISPLAY=self.display,
                        SWAYSOCK=values["SWAYSOCK"])
        wait_until(lambda: self.run(["swaymsg", "-t", "get_version"], check=False), 20,
                   "sway to answer on its socket")
        if not self.lazy_xwayland:
            wait_until(lambda: self.run(["x-probe", "focus"], check=False), 30,
                       f"Xwayland on {self.display} to take clients")
        # The keyboard, made the seat's before any window has the focus.
        self.keyboard = Keyboard(self.programs["wl-keys"], self.env, self.artifacts, self.as_uid)
        self.keyboard.type("F12")

    def _readable_sanitizer_options(self):
        """LSAN_OPTIONS with its suppressions file copied where the uid can read it."""
        options = os.environ.get("LSAN_OPTIONS", "").split(":")
        for i, option in enumerate(options):
            if option.startswith("suppressions="):
                copy = shutil.copy(option.split("=", 1)[1], self.workdir)
                os.chmod(copy, 0o644)
                options[i] = "suppressions=" + copy
        return {"LSAN_OPTIONS": ":".join(options)} if "LSAN_OPTIONS" in os.environ else {}

    def close(self):
        if self.keyboard is not None:
            self.keyboard.stop()
        super().close()

    def keep_logs(self):
        if os.path.isdir(getattr(self, "logs", "")):
            shutil.copytree(self.logs, self.artifacts, dirs_exist_ok=True)

    # --- processes ----------------------------------------------------------------------
    def spawn(self, args, name):
        """Runs a program as the session's uid, its output kept with the artefacts."""
        process = Process(self.as_uid + args, self.env, self.artifacts, name)
        self.processes.append(process)
        return process

    def run(self, args, check=True, timeout=20):
        """Runs a command as the session's uid (Xwayland takes no other) to its end."""
        args = self.as_uid + [self.programs.get(args[0], args[0]), *args[1:]]
        result = subprocess.run(args, env=self.env, capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise AssertionError(f"{args} failed ({result.returncode}): {result.stderr}")
        return result.stdout

    def swaymsg(self, *args, check=True):
        out = self.run(["swaymsg", "-r", *args], check=False)
        replies = json.loads(out) if out.strip() else None
        if check and isinstance(replies, list) and not all(r.get("success") for r in replies):
            raise AssertionError(f"swaymsg {' '.join(args)}: {replies}")
        return replies

    def start_clicker(self, name="clicker"):
        clicker = self.spawn([self.programs["clicker"]], name)
        # Asked of sway first: with Xwayland on demand the clicker is to be
        # the first X client. A window that takes the focus late would take it
        # from the next one.
        wait_until(lambda: (self.view(pid=clicker.pid) or {}).get("focused"), 20,
                   "sway to show the clicker, focused")
        # Xwayland hands a gone client's window ids to the next one.
        others = [c.window for c in self.clickers if c.running()]
        clicker.window = wait_until(lambda: self.find_window(exclude=others), 10,
                                    "the clicker's window on Xwayland")
        self.clickers.append(clicker)
        return clicker

    def start_native_target(self, name="native-target"):
        """The native click target, tiled on the whole output; it takes the focus."""
        path = os.path.join(self.logs, name + ".log")
        process = self.spawn([self.programs["wl-click-target"], "--app-id", NATIVE_APP_ID,
                              "--title", name, "--out", path], name)
        process.log = TargetLog(path)
        wait_until(process.log.mapped, 10, "the native target to be mapped")
        wait_until(lambda: self.view(app_id=NATIVE_APP_ID), 10, "sway to show the target")
        return process

    def start_recorder(self):
        """The input recorder on Xwayland: what reaches X windows."""
        path = os.path.join(self.logs, "input.log")
        process = self.spawn([self.programs["input-recorder"], "--out", path], "input-recorder")
        process.log = RecorderLog(path)
        wait_until(lambda: process.log.lines(), 10, "the input recorder to start")
        return process

    # --- what sway shows ------------------------------------------------------------------
    def views(self):
        """Every window sway manages: dicts of sway's tree, with 'floating' added."""
        found = []

        def walk(node, floating):
            if node.get("pid"):
                found.append(dict(node, floating=floating))
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)

        # swaymsg may print nothing while sway is busy (just after its Xwayland
        # has gone): no views this time; the callers poll.
        tree = self.swaymsg("-t", "get_tree")
        if tree is not None:
            walk(tree, False)
        return found

    def view(self, **match):
        for view in self.views():
            if all(view.get(k) == v for k, v in match.items()):
                return view
        return None

    def focused(self):
        return next((v for v in self.views() if v.get("focused")), None)

    def focus(self, **match):
        criteria = " ".join(f'{k}="{v}"' for k, v in match.items())
        (key, value), = match.items()
        self.swaymsg(f"[{criteria}] focus")

        def focused():
            if (self.focused() or {}).get(key) == value:
                return True
            # A sway busy with its Xwayland (gone, or starting again) may have
            # answered nothing and done nothing: ask again.
            self.swaymsg(f"[{criteria}] focus", check=False)
            return False

        wait_until(focused, 10, f"the focus on {criteria}")

    def xwayland_pid(self):
        """The session's Xwayland (sway starts it detached): the one that has our
        sway's runtime folder, None before it runs. A display number alone
        could name another session's, in another chroot or network namespace."""
        ours = f"XDG_RUNTIME_DIR={self.runtime}".encode()
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    args = f.read().split(b"\0")
                if os.path.basename(args[0]) != b"Xwayland":
                    continue
                with open(f"/proc/{entry}/environ", "rb") as f:
                    environment = f.read().split(b"\0")
            except (FileNotFoundError, ProcessLookupError, NotADirectoryError):
                continue
            if ours in environment and args[1:2] == [self.display.encode()]:
                return int(entry)
        return None

    @staticmethod
    def xwayland_terminate_delay(pid):
        """The seconds after its last client that this Xwayland ends by itself
        (`-terminate SECONDS`), None when it was given none."""
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            args = f.read().decode().split("\0")
        if "-terminate" not in args:
            return None
        after = args[args.index("-terminate") + 1:][:1]
        return int(after[0]) if after and after[0].isdigit() else None

    # --- X11 through Xwayland ---------------------------------------------------------------
    def find_window(self, exclude=()):
        out = self.run(["x-probe", "find", TITLE], check=False)
        windows = [int(w, 16) for w in out.split() if int(w, 16) not in exclude]
        return windows[0] if windows else None

    def geometry(self, window):
        """(client x, y, w, h, frame left, right, top, bottom) in root coordinates."""
        words = self.run(["x-probe", "geometry", hex(window)]).split()
        return tuple(int(v) for v in words[1:5] + words[6:10])

    # --- input, as a user gives it ------------------------------------------------------------
    def key(self, *keys):
        """Types keys on the virtual keyboard; returns the press times (CLOCK_MONOTONIC ms)."""
        return self.keyboard.type(*keys)

    def move_pointer(self, x, y):
        self.swaymsg(f"seat seat0 cursor set {x} {y}")
