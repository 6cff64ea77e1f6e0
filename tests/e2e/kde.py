"""A throwaway KDE Plasma Wayland session for tests: a private session bus,
a headless KWin (`kwin_wayland --virtual --xwayland`) with its own Xwayland,
runtime, data, config and cache folders (desktop.py), the real program, and
test tools that give input the way KWin lets a program give it.

KWin serves the global shortcut service (org.kde.kglobalaccel) itself (KWin 6
through the kglobalacceld library it loads; the bus interface is the same). It
offers its fake input protocol only to programs whose installed desktop entry
asks for it, so the session installs entries for the clicker and for
kwin-input into its own XDG_DATA_HOME. KWin finds them in KDE's service cache,
which KDE Frameworks 6 fills only from the applications menu that a Plasma
desktop installs; the session has a menu of its own that takes every entry.
Debian's kwin_wayland carries a file capability that a container may refuse
to exec; a plain copy has none.

The same tests run on KWin 5.27 and 6: where KWin 6 renamed what a script
sees (windowList, activeWindow) or moved a script's bus object
(/Scripting/Script<id>, /<id> before), the session uses whichever KWin has.
"""

import os
import shutil
import time

from desktop import SCREEN, DesktopSession
from harness import LineLog, TargetLog, tool, wait_until


def app_id():
    """The program's application id, its desktop entry's name (read when
    asked: the benchmarks set DESKTOP_ENTRY after importing this module)."""
    return os.path.basename(os.environ["DESKTOP_ENTRY"]).removesuffix(".desktop")


KWIN_INPUT_ENTRY = """[Desktop Entry]
Type=Application
Name=kwin-input
Exec={exec}
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
"""

# A menu of every installed entry, in freedesktop's menu file format.
APPLICATIONS_MENU = """<Menu><Name>Applications</Name><DefaultAppDirs/><Include><All/></Include></Menu>
"""


class KdeSession(DesktopSession):
    def _prepare(self):
        folders = self.folders
        # The program's own desktop entry, its Exec the program under test.
        applications = self.install_desktop_entry()
        with open(os.path.join(applications, "kwin-input.desktop"), "w") as installed:
            installed.write(KWIN_INPUT_ENTRY.format(exec=os.path.realpath(tool("kwin-input"))))
        menus = os.path.join(folders["config"], "menus")
        os.makedirs(menus)
        with open(os.path.join(menus, "applications.menu"), "w") as menu:
            menu.write(APPLICATIONS_MENU)
        # New windows open under the pointer, where a test wants them.
        with open(os.path.join(folders["config"], "kwinrc"), "w") as kwinrc:
            kwinrc.write("[Windows]\nPlacement=UnderMouse\n")
        self.kwin_binary = os.path.join(self.workdir, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), self.kwin_binary)

    def _start_compositor(self):
        width, height = SCREEN
        kwin = self.spawn(["env", "QT_QPA_PLATFORM=offscreen", self.kwin_binary, "--virtual",
                           "--xwayland", "--socket", "wayland-clicker", "--width", str(width),
                           "--height", str(height), f"sh -c '{self.env_command()}'"],
                          "kwin_wayland")
        self.read_environment(kwin)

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
        children = self.dbus("org.kde.KWin", "/Scripting",
                             "org.freedesktop.DBus.Introspectable.Introspect")
        path = f"/Scripting/Script{script_id}"
        if f'"Script{script_id}"' not in children:
            path = f"/{script_id}"  # KWin 5
        self.dbus("org.kde.KWin", path, "org.kde.kwin.Script.run")

    def script_loaded(self, plugin):
        reply = self.dbus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.isScriptLoaded",
                          f"string:{plugin}")
        return reply.split()[-1] == "true"

    def watch_cursor_reports(self):
        """The calls in which a program's KWin script reports the cursor, as
        the bus carries them; the monitor's reports_to(pid) gives the (x, y)
        of those to one program."""
        monitor = self.spawn(
            ["stdbuf", "-oL", "dbus-monitor", "--session",
             f"type='method_call',interface='{app_id()}.CursorPosition',member='moved'"],
            "cursor-reports")
        log = LineLog(monitor.stdout_path)
        wait_until(log.lines, 10, "dbus-monitor to start")
        pids = {}

        def calls():
            lines, found = log.lines(), []
            for i, words in enumerate(lines):
                if "member=moved" in words and i + 2 < len(lines):
                    to = next(w.split("=", 1)[1] for w in words if w.startswith("destination="))
                    found.append((to, *(round(float(w[-1])) for w in lines[i + 1:i + 3])))
            return found

        def pid_of(name):
            # None for a program that has gone before it was asked about.
            if name not in pids:
                reply = self.run(["dbus-send", "--session", "--print-reply",
                                  "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                  f"string:{name}"], check=False)
                pids[name] = int(reply.split()[-1]) if reply else None
            return pids[name]

        monitor.reports_to = lambda pid: [c[1:] for c in calls() if pid_of(c[0]) == pid]
        return monitor

    def activate(self, which, active):
        """Gives the window for which the JavaScript condition `which` (on a
        KWin client c) holds KWin's keyboard focus; returns once active()
        says it has it."""
        self.kwin_script(f"activate-{time.monotonic_ns()}",
                         "var kwin6 = 'activeWindow' in workspace;\n"
                         "(kwin6 ? workspace.windowList() : workspace.clientList())"
                         ".forEach(function (c) {\n"
                         f"    if (!({which})) return;\n"
                         "    if (kwin6) workspace.activeWindow = c;\n"
                         "    else workspace.activeClient = c;\n"
                         "});\n")
        wait_until(active, 10, f"the window where {which} to take the focus")

    def activate_target(self, target):
        focus_ins = lambda: sum(w[0] == "focus-in" for w in target.log.lines())
        before = focus_ins()
        self.activate(f"c.caption == '{target.name}'", lambda: focus_ins() > before)

    def activate_clicker(self, clicker):
        focus = lambda: int(self.run([tool("x-probe"), "focus"]).strip(), 16)
        self.activate(f"c.windowId == {clicker.window}", lambda: focus() == clicker.window)

    # --- input ----------------------------------------------------------------------------
    def key(self, *names):
        """Keys typed into whatever has KWin's keyboard focus."""
        args = []
        for name in names:
            args += ["key", name]
        self.run([tool("kwin-input"), *args])

    def move_pointer(self, x, y):
        self.run([tool("kwin-input"), "move", str(x), str(y)])

