"""A throwaway GNOME Wayland session for tests: a private session bus, a
headless mutter (`mutter --headless --wayland --virtual-monitor WxH`, which
starts its Xwayland when the first X client comes) with the session's own
folders (desktop.py), the real program, and our stand-in for the desktop
portal (tools/mutter-remote portal) on that bus.

GNOME's remote desktop portal asks the user with a dialog that nobody can
answer headless: the stand-in grants each session at once and passes its input
on to mutter's own org.gnome.Mutter.RemoteDesktop service, which reaches native
Wayland windows. Pointer moves come from that service too, through the stand-in.
"""

import os
import signal
import subprocess

from desktop import SCREEN, DesktopSession
from harness import LineLog, TargetLog, tool, wait_until


class GnomeSession(DesktopSession):
    def __init__(self, name, global_shortcuts=False):
        """global_shortcuts: the stand-in offers the global shortcuts portal
        too, as GNOME 48 and later do."""
        self.global_shortcuts = global_shortcuts
        super().__init__(name)

    def _prepare(self):
        pass

    def _start_compositor(self):
        self.portal_log = LineLog(os.path.join(self.artifacts, "portal.log"))
        self.portal = self.spawn([tool("mutter-remote"), "portal", "--out", self.portal_log.path]
                                 + (["--global-shortcuts"] if self.global_shortcuts else []),
                                 "portal")
        wait_until(lambda: self.portal_log.lines(), 10, "the portal stand-in to be ready")
        width, height = SCREEN
        # mutter ends when its first client ends: that one waits in mutter's
        # process group, which close() ends.
        self.mutter = mutter = self.spawn(["mutter", "--headless", "--wayland", "--virtual-monitor",
                             f"{width}x{height}", "--wayland-display", "wayland-clicker", "--",
                             "sh", "-c", f"{self.env_command()} && exec sleep infinity"], "mutter")
        self.read_environment(mutter)

    def close(self):
        try:
            super().close()
        finally:
            mutter = getattr(self, "mutter", None)
            if mutter is not None:
                try:
                    os.killpg(mutter.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass

    def portal_steps(self):
        return [" ".join(w) for w in self.portal_log.lines() if w[0] != "button"]

    def start_native_target(self, name="native"):
        """Our native Wayland click target, wherever mutter places it, with the
        pointer in its middle: found by moving the pointer over the screen
        until the target says it entered, then brought to the middle by what
        the target says of the pointer."""
        path = os.path.join(self.artifacts, name + ".log")
        target = self.spawn([tool("wl-click-target"), "--title", name, "--out", path], name)
        target.name = name
        target.log = TargetLog(path)
        wait_until(target.log.mapped, 10, "the native target to be mapped")
        width, height = SCREEN
        crossings = lambda: [w for w in target.log.lines() if w[0] in ("enter", "motion", "leave")]
        self.move_pointer_by(-width, -height)  # to the top left corner
        for y in range(50, height, 100):
            self.move_pointer_by(50, y)
            for x in range(50, width, 100):
                if crossings():
                    break
                self.move_pointer_by(100, 0)
            if crossings():
                break
            self.move_pointer_by(-width, -height)
        if not crossings():
            raise AssertionError("the pointer found the native target nowhere")
        middle_x, middle_y = [v // 2 for v in target.log.mapped()[2:4]]

        # The pointer's moves arrive when mutter has handled them: a move may
        # still be on its way when the target's last report is read.
        def in_the_middle():
            last = crossings()[-1]
            if last[0] == "leave":
                self.move_pointer_by(-100, 0)  # a step too far
                return False
            x, y = int(last[1]), int(last[2])
            if abs(x - middle_x) <= 1 and abs(y - middle_y) <= 1:
                return True
            self.move_pointer_by(middle_x - x, middle_y - y)
            return False

        wait_until(in_the_middle, 20, "the pointer in the middle of the native target",
                   interval=0.2)
        return target

    def press_shortcut(self, shortcut):
        """The desktop's report of a press of a bound global shortcut."""
        self.dbus("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                  "com.brivolt.MutterRemote.Activate", f"string:{shortcut}")

    def move_pointer_by(self, dx, dy):
        self.dbus("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                  "com.brivolt.MutterRemote.MoveBy", f"double:{dx}", f"double:{dy}")

    def command(self, *args, timeout=10):
        """The program run with a command line, as from the desktop's keyboard
        settings: (exit status, standard error)."""
        result = subprocess.run([os.environ["CLICKER"], *args], env=self.env, capture_output=True,
                                text=True, timeout=timeout)
        return result.returncode, result.stderr
