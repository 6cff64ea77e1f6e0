"""A throwaway GNOME Wayland session for tests: a private session bus whose
service folder is empty (nothing starts by itself), a headless mutter
(`mutter --headless --wayland --virtual-monitor WxH`, which starts its
Xwayland when the first X client comes) with the session's own folders
(desktop.py), and the real program.

The desktop portal is the real one (GnomeSession): xdg-desktop-portal and
xdg-desktop-portal-gnome started by hand on that bus, no gnome-shell. Its
"Remote desktop" dialog is a GTK window (tied to the clicker's X window, an X
window on mutter's Xwayland too, for GTK 3); the test answers it through the
session's own accessibility bus (dialog_access.py). The test's own pointer
moves and clicks come through mutter's own org.gnome.Mutter.RemoteDesktop
(tools/mutter-remote input), which asks nobody. A bus monitor records what
the clicker asks of the portal, and what the portal asks of its GNOME backend.

StandInSession replaces the portal by our stand-in (tools/mutter-remote
portal) for what the portal of this machine (1.16, GNOME 43) cannot do: the
global shortcuts portal (GNOME 48 and later) and restore tokens (remote desktop
version 2). The stand-in grants each session at once and passes its input on
to mutter; it serves calls in order, which the real portal does not.

On GNOME 48 and 50 (portal 1.20 and 1.22, xdg-desktop-portal-gnome 48 and
50, GTK 4) the same chain runs with XDG_SESSION_TYPE=wayland; the dialog is a
Wayland window. Their global shortcuts portal binds
keys through gnome-shell (org.gnome.Shell's accelerator grabs) after a
dialog of gnome-control-center's shortcuts provider, neither of which runs
beside mutter alone: there the real portal refuses the binding, and the
program falls back to the command line, which these tests use. ShellSession
runs that chain whole, on gnome-shell. The stand-in covers the shortcuts
beside the remote desktop session where the portal has none, and restore
tokens (the real dialog's answer for a session with the pointer only
carried none).
"""

import os
import re
import signal
import subprocess
import time

from desktop import SCREEN, DesktopSession
from harness import LineLog, tool, wait_until

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
INPUT = "com.brivolt.MutterRemote"
LEFT = 272  # BTN_LEFT
KEYSYMS = {"Tab": 0xff09, "Up": 0xff52, "Down": 0xff54, "shift": 0xffe1, "F7": 0xffc4,
           "F8": 0xffc5}
DIALOG_ACCESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dialog_access.py")

# A bus of the session's own (type session or system) on which anyone may
# own any name, call and watch anything.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{type}</type>
  <listen>{listen}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def text(path):
    """A log as written so far."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def wev_size(wev):
    """wev's size once mutter has configured it, else None."""
    sizes = [s for s in re.findall(r"configure: width: (\d+); height: (\d+)", text(wev.log.path))
             if s != ("0", "0")]
    return tuple(int(v) for v in sizes[-1]) if sizes else None


class BusMonitor(LineLog):
    """dbus-monitor's log of the calls to the portal and its backend, and of
    the requests' answers: messages() gives (header fields, argument lines)."""

    def messages(self):
        messages = []
        for block in re.split(r"\n(?=method call |signal |method return |error )",
                              text(self.path)):
            header, _, rest = block.partition("\n")
            fields = dict(re.findall(r"(\w+)=(\S+?)[;]?(?=\s|$)", header))
            fields["kind"] = header.split(" time=")[0]
            messages.append((fields, rest))
        return messages

    def calls(self, interface, member, sender=None):
        return [(f, args) for f, args in self.messages()
                if f["kind"] == "method call" and f.get("interface") == interface
                and f.get("member") == member and (sender is None or f.get("sender") == sender)]

    def count_calls(self, interface, member):
        """Without parsing: for the thousands of button calls."""
        try:
            with open(self.path, "rb") as f:
                return f.read().count(f"interface={interface}; member={member}\n".encode())
        except FileNotFoundError:
            return 0


class GnomeSession(DesktopSession):
    """The real portal chain."""

    def _prepare(self):
        # No dconf service on this bus: mutter's settings come from a key file.
        settings = os.path.join(self.folders["config"], "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write("[org/gnome/mutter]\ncenter-new-windows=true\n")
        # The program's desktop entry, as its package installs it (with the
        # program's path here): the portal (1.19 and later) takes the
        # application id a program names only from a program it knows.
        self.install_desktop_entry()
        # XDG_SESSION_TYPE as a GNOME session sets it: without it
        # xdg-desktop-portal-gnome 48 and later take the display server for
        # one they cannot serve and offer their settings only.
        self.env.update(GSETTINGS_BACKEND="keyfile", XDG_CURRENT_DESKTOP="GNOME",
                        XDG_SESSION_TYPE="wayland")
        services = os.path.join(self.workdir, "services")
        os.makedirs(services)
        self.bus_config = os.path.join(self.workdir, "bus.conf")
        with open(self.bus_config, "w") as f:
            f.write(BUS_CONFIG.format(type="session", listen=f"unix:tmpdir={self.workdir}",
                                      services=services))

    def _bus_arguments(self):
        return ["--config-file", self.bus_config]

    def _start_compositor(self):
        width, height = SCREEN
        # mutter ends when its first client ends: that one waits in mutter's
        # process group, which close() ends.
        self.mutter = mutter = self.spawn(["mutter", "--headless", "--wayland", "--virtual-monitor",
                             f"{width}x{height}", "--wayland-display", "wayland-clicker", "--",
                             "sh", "-c", f"{self.env_command()} && exec sleep infinity"], "mutter")
        self.read_environment(mutter)
        self._start_input()
        self._start_portal()

    def _start_input(self):
        self.input_log = self._start_remote("input", "input")
        self.input_path = "/"
        self.wake_keyboard()

    def _start_remote(self, name, mode, *options):
        """tools/mutter-remote in MODE, once mutter owns its remote desktop
        service (it takes its bus names a while after it has started its
        first client, later still on a loaded machine); its log once ready."""
        self.wait_for_name("org.gnome.Mutter.RemoteDesktop")
        log = LineLog(os.path.join(self.artifacts, name + ".log"))
        remote = self.spawn([tool("mutter-remote"), mode, "--out", log.path, *options], name)

        def ready():
            if not remote.running():
                raise AssertionError(f"mutter-remote ended: {remote.stderr()[-2000:]}")
            return log.lines()

        wait_until(ready, 10, f"mutter-remote {mode} to be ready")
        return log

    # What the bus monitor records.
    monitored = ["type='method_call',interface='org.freedesktop.portal.RemoteDesktop'",
                 "type='method_call',interface='org.freedesktop.impl.portal.RemoteDesktop',"
                 "member='Start'",
                 "type='signal',interface='org.freedesktop.portal.Request'"]

    def _start_portal(self):
        self.monitor = BusMonitor(os.path.join(self.artifacts, "bus.log"))
        self.spawn(["dbus-monitor", "--session", *self.monitored],
                   "monitor", stdout_path=self.monitor.path)
        wait_until(lambda: "NameAcquired" in text(self.monitor.path), 10,
                   "the bus monitor")
        self.spawn(["/usr/libexec/xdg-permission-store"], "permission-store")
        self.wait_for_name("org.freedesktop.impl.portal.PermissionStore")
        # The accessibility bus, through which the test answers the dialog
        # (its launcher starts the bus and its registry, on this session's
        # bus only).
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], "a11y-bus")
        self.wait_for_name("org.a11y.Bus")
        self._start_dialog_services()
        # With the X display, so that it can tie its dialogs to X windows.
        self.portal_gnome = self.spawn(["/usr/libexec/xdg-desktop-portal-gnome"],
                                       "portal-gnome")
        self.wait_for_name("org.freedesktop.impl.portal.desktop.gnome")
        self.spawn(["/usr/libexec/xdg-desktop-portal"], "portal")
        self.wait_for_name(PORTAL)

    def _start_dialog_services(self):
        """What shows the backend's other dialogs, where the session has it."""

    def names(self):
        out = self.dbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.ListNames")
        return re.findall(r'string "([^"]+)"', out)

    def wait_for_name(self, name):
        wait_until(lambda: name in self.names(), 20, f"{name} on the bus", interval=0.1)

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

    def command(self, *args, timeout=10):
        """The program run with a command line, as from the desktop's keyboard
        settings: (exit status, standard error)."""
        result = subprocess.run([os.environ["CLICKER"], *args], env=self.env, capture_output=True,
                                text=True, timeout=timeout)
        return result.returncode, result.stderr

    # --- the test's input --------------------------------------------------------------
    def _input(self, method, *arguments):
        self.dbus(INPUT if self.input_path == "/" else PORTAL, self.input_path,
                  f"{INPUT}.{method}", *arguments)

    def move_pointer_by(self, dx, dy):
        self._input("MoveBy", f"double:{dx}", f"double:{dy}")

    def move_pointer_to(self, x, y):
        """From the top left corner, where moves past the edges stop."""
        width, height = SCREEN
        self.move_pointer_by(-2 * width, -2 * height)
        self.move_pointer_by(x, y)

    def wake_keyboard(self):
        """mutter's virtual keyboard comes with its first key, which is lost,
        and a new keyboard brings the X clients a new key map, which they
        take in a while: the keys sent in that while are lost too. A Shift
        at the start of the session, before any X client, and there is none."""
        self._input("Key", f"uint32:{KEYSYMS['shift']}", "boolean:true")
        self._input("Key", f"uint32:{KEYSYMS['shift']}", "boolean:false")

    def x_key(self, *keys):
        """Keys for the window that has the focus, such as "Tab" or
        "shift+Tab", through mutter's own keyboard: from mutter 50 on, the
        X11 test extension's would go through the portal, and ask."""
        for key in keys:
            keysyms = [KEYSYMS[name] for name in key.split("+")]
            for keysym in keysyms:
                self._input("Key", f"uint32:{keysym}", "boolean:true")
            for keysym in reversed(keysyms):
                self._input("Key", f"uint32:{keysym}", "boolean:false")

    def choose_rate(self, window, notches):
        """The clicker's rate box `notches` items down from its first with
        the keyboard, as a user would, and seen changed, the kind box not.
        Keys that come before mutter has handed the window the keyboard are
        lost, so each step is one that may go again: Down for the kind box,
        which has the focus first, until the box has moved (the keys arrive),
        then Ups to its first item; then Tab, Ups to the rate box's first
        item, the Downs, and Shift+Tab. The boxes are compared with how they
        look with the keyboard, which draws the focused one otherwise."""
        boxes = lambda: (self.grab(window, "组合框1"), self.grab(window, "组合框2"))
        settled = lambda: (lambda a, b: a == b and a)(boxes(), boxes())
        painted = wait_until(settled, 10, "the boxes to be painted", interval=0.2)
        moved = wait_until(lambda: self.x_key("Down") or (lambda now: now[0] != painted[0]
                                                           and now)(boxes()), 10,
                           "a key to reach the clicker", interval=0.5)
        # Back at the first item: changed from where the Down left it, or
        # unchanged a while if what moved was the focus's look, not the item.
        self.x_key(*["Up"] * 4)
        ups = time.monotonic()
        first = wait_until(lambda: (lambda now: now and (now[0] != moved[0] or
                                                         time.monotonic() - ups > 0.5) and now)(
                               settled()), 5, "the kind box back at its first item", interval=0.1)
        self.x_key("Tab", *["Up"] * 4, *["Down"] * notches, "shift+Tab")
        wait_until(lambda: boxes()[1] != first[1], 5, "the rate box to change", interval=0.1)
        after = wait_until(settled, 5, "the boxes to settle", interval=0.1)
        if after[0] != first[0]:
            raise AssertionError("the keys changed the kind box too")

    def wait_for_refreshes(self, window, count=2, timeout_ms=3000):
        """Returns once the credit label has changed colour `count` times (ten
        a second, on the loop that runs the ticks too), from grabs of the
        clicker's window: the screen that x-sample reads is not there on a
        rootless Xwayland."""
        seen = [self.grab(window, "标签7"), 0]

        def changed():
            now = self.grab(window, "标签7")
            if now != seen[0]:
                seen[0], seen[1] = now, seen[1] + 1
            return seen[1] >= count

        wait_until(changed, timeout_ms / 1000, f"the credit label to change {count} times",
                   interval=0.02)

    def probe_click(self):
        """A left click of the test's own, through mutter."""
        self._input("Button", f"int32:{LEFT}", "boolean:true")
        self._input("Button", f"int32:{LEFT}", "boolean:false")

    # --- the portal's dialog -------------------------------------------------------------
    def dialogs(self):
        """The requests for which the portal asked its GNOME backend to show
        the "Remote desktop" dialog for a clicker, the parent window it names
        one of theirs (not those of Xwayland, whose XTest goes through the
        same portal from mutter 50 on, with no window)."""
        parents = {f'string "x11:{p.window:x}"' for p in self.processes if hasattr(p, "window")}
        return [re.search(r'object path "([^"]+)"', args).group(1)
                for _, args in self.monitor.calls("org.freedesktop.impl.portal.RemoteDesktop",
                                                  "Start")
                if any(parent in args for parent in parents)]

    def answered(self, request):
        return any(f["kind"] == "signal" and f.get("path") == request
                   and f.get("member") == "Response" for f, _ in self.monitor.messages())

    def dialog_window(self):
        """The dialog's X window, once it is mapped, and the window it is
        transient for: (id, id or None)."""
        found = self.run(["xdotool", "search", "--onlyvisible", "--name", "^Remote desktop$"],
                         check=False).split()
        if not found:
            return None
        window = int(found[0])
        hint = re.search(r"window id # (0x[0-9a-f]+)",
                         self.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"], check=False))
        return window, int(hint.group(1), 16) if hint else None

    def wayland_dialog(self):
        """Whether the backend's dialog is a native Wayland window (GTK 4:
        xdg-desktop-portal-gnome 44 and later): it takes no X window as its
        parent, and no X tool sees it."""
        version = self.run(["dpkg-query", "-W", "-f=${Version}", "xdg-desktop-portal-gnome"])
        return int(re.match(r"(?:\d+:)?(\d+)", version).group(1)) >= 44

    def answer_dialog(self, allow=True, timeout=30):
        """Waits for a dialog not answered yet, then answers it as a screen
        reader user would, through the accessibility bus (dialog_access.py):
        "Allow remote interaction" turned on, then Share; or Cancel. Keys and
        the pointer reach the dialog only once mutter has mapped it, raised
        it and given it the keyboard, at its own pace (keys sent to GTK 4's
        dialog were now and then lost, a click on GTK 3's Cancel too); the
        accessibility bus reaches it as soon as it is shown, and shows the
        switch's state. Returns GTK 3's dialog's dialog_window(),
        or None for GTK 4's, a Wayland window that no X tool sees."""
        request = wait_until(lambda: next((r for r in self.dialogs() if not self.answered(r)),
                                          None), timeout, "the remote desktop dialog")
        window = None if self.wayland_dialog() else wait_until(
            self.dialog_window, timeout, "the dialog's window")
        self.answer_through_access("allow" if allow else "cancel", "remote-desktop",
                                   lambda: self.answered(request), timeout)
        return window

    def answer_through_access(self, what, dialog, answered, timeout):
        """Runs dialog_access.py WHAT DIALOG again until `answered()` (or,
        without one, until it has pressed a button); its last words in the
        error if that never comes."""
        steps = []

        def answer():
            if answered is not None and answered():
                return True
            done = subprocess.run(["/usr/bin/python3", DIALOG_ACCESS, what, dialog],
                                  env=self.env, capture_output=True, text=True, timeout=20)
            steps.append(done.stdout.strip() or done.stderr.strip()[-200:])
            return answered is None and steps[-1].startswith("pressed")

        try:
            wait_until(answer, timeout, f"the {dialog} dialog's answer", interval=0.5)
        except AssertionError as e:
            raise AssertionError(f"{e}; the dialog seen as {steps[-3:]}") from None

    def clicker_calls(self, member):
        """The clicker copies' calls of MEMBER to the portal, told from other
        callers' (Xwayland's) by the tokens they name their requests and
        sessions with, "clicker_<process id>_<n>"."""
        pids = [p.pid for p in self.processes if getattr(p, "window", None) is not None]
        return [(f, args) for f, args in self.monitor.calls(
            "org.freedesktop.portal.RemoteDesktop", member)
            if any(f'string "clicker_{pid}_' in args for pid in pids)]

    def button_calls(self):
        """How many button events the clicker has sent the portal."""
        return self.monitor.count_calls("org.freedesktop.portal.RemoteDesktop",
                                        "NotifyPointerButton")

    # --- windows -------------------------------------------------------------------------
    def start_wev(self, name="wev", keyboard=False):
        """wev, a native Wayland window that logs what it receives, mapped in
        the middle of the screen (center-new-windows); its button events by
        wev_buttons, with keyboard its keyboard focus and keys too."""
        path = os.path.join(self.artifacts, name + ".log")
        logged = ["wl_pointer:button", "wl_pointer:enter", "xdg_toplevel:configure"]
        if keyboard:
            logged += ["wl_keyboard:enter", "wl_keyboard:leave", "wl_keyboard:key"]
        wev = self.spawn(["stdbuf", "-oL", "wev", *[a for f in logged for a in ("-f", f)]],
                         name, stdout_path=path)
        wev.log = LineLog(path)
        self._wait_mapped(wev)
        return wev

    def _wait_mapped(self, wev):
        wait_until(lambda: wev_size(wev), 10, "wev to be mapped")

    def point_at_wev(self, wev):
        """The pointer over wev, near its top left corner: away from the
        screen's middle, where the clicker's window and the dialog are too."""
        width, height = SCREEN
        w, h = wev_size(wev)
        # Each move passes the screen's corner, outside wev: wev sees it come in.
        enters = lambda: text(wev.log.path).count("enter:")
        before = enters()
        wait_until(lambda: self.move_pointer_to((width - w) // 2 + 40, (height - h) // 2 + 40)
                   or enters() > before, 10, "the pointer to enter wev", interval=0.3)


def restores_sessions():
    """Whether the installed portal keeps a remote desktop session's
    permission by a restore token (its remote desktop version 2:
    xdg-desktop-portal 1.17 and later)."""
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "xdg-desktop-portal"],
                             capture_output=True, text=True).stdout
    found = re.match(r"(?:\d+:)?(\d+)\.(\d+)", version)
    return found is not None and (int(found.group(1)), int(found.group(2))) >= (1, 17)


def offers_global_shortcuts():
    """Whether the installed xdg-desktop-portal-gnome has the global shortcuts
    portal (48 and later), by its portal file."""
    try:
        with open("/usr/share/xdg-desktop-portal/portals/gnome.portal") as f:
            return "org.freedesktop.impl.portal.GlobalShortcuts" in f.read()
    except FileNotFoundError:
        return False


def wev_buttons(wev):
    """[(serial, button, pressed, time ms)] as wev logged them, each once: wev
    logs an event once for every pointer object it holds."""
    seen, events = set(), []
    for serial, at, button, state in re.findall(
            r"wl_pointer\] button: serial: (\d+); time: (\d+); button: (\d+) \([^)]*\), "
            r"state: (\d)", text(wev.log.path)):
        if serial not in seen:
            seen.add(serial)
            events.append((int(serial), int(button), state == "1", int(at)))
    return events


class StandInSession(GnomeSession):
    """The portal stand-in instead of the real portal, for what the portal of
    this machine cannot do (see the module's text)."""

    def __init__(self, name, global_shortcuts=False):
        """global_shortcuts: the stand-in offers the global shortcuts portal
        too, as GNOME 48 and later do."""
        self.global_shortcuts = global_shortcuts
        super().__init__(name)

    def _start_input(self):
        self.input_path = PORTAL_PATH

    def _start_portal(self):
        self.portal_log = self._start_remote(
            "portal", "portal", *(["--global-shortcuts"] if self.global_shortcuts else []))
        self.wake_keyboard()

    def portal_steps(self):
        return [" ".join(w) for w in self.portal_log.lines() if w[0] != "button"]

    def press_shortcut(self, shortcut):
        """The desktop's report of a press of a bound global shortcut."""
        self.dbus(PORTAL, PORTAL_PATH, f"{INPUT}.Activate", f"string:{shortcut}")


SHORTCUTS_PROVIDER = "/usr/libexec/gnome-control-center-global-shortcuts-provider"


class ShellSession(GnomeSession):
    """The whole global shortcuts chain of GNOME 48 and later: gnome-shell
    (`gnome-shell --headless --wayland --virtual-monitor WxH`, mutter inside)
    instead of mutter alone, which grabs the keys for xdg-desktop-portal-gnome
    (org.gnome.Shell's GrabAccelerators) and reports their presses, and
    gnome-control-center's shortcuts provider, whose "Add Keyboard Shortcuts"
    dialog the test answers through the accessibility bus as it does the
    remote desktop one. gnome-shell asks logind and others on the system bus:
    a system bus of the session's own, with nobody on it. It names its X
    display only to gnome-session (org.gnome.SessionManager's Setenv), which
    does not run here: a bus monitor reads it from those calls."""

    monitored = GnomeSession.monitored + [
        "type='method_call',interface='org.freedesktop.portal.GlobalShortcuts'",
        "type='signal',interface='org.freedesktop.portal.GlobalShortcuts'",
        "type='method_call',interface='org.gnome.Shell',member='GrabAccelerators'",
        "type='method_call',interface='org.gnome.Shell',member='UngrabAccelerators'"]

    def _prepare(self):
        super()._prepare()
        # The test's pointer comes to a place by way of the top left corner:
        # no hot corner there to open the overview.
        with open(os.path.join(self.folders["config"], "glib-2.0", "settings", "keyfile"),
                  "a") as f:
            f.write("[org/gnome/desktop/interface]\nenable-hot-corners=false\n")
        socket = os.path.join(self.workdir, "system_bus_socket")
        self.system_bus_config = os.path.join(self.workdir, "system-bus.conf")
        with open(self.system_bus_config, "w") as f:
            f.write(BUS_CONFIG.format(type="system", listen=f"unix:path={socket}",
                                      services=os.path.join(self.workdir, "services")))
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + socket

    def _start_bus(self):
        super()._start_bus()
        with open(os.path.join(self.artifacts, "system-bus.err"), "wb") as log:
            self.add_server(subprocess.Popen(
                ["dbus-daemon", "--config-file", self.system_bus_config, "--nofork"],
                env=self.env, stdout=subprocess.DEVNULL, stderr=log, start_new_session=True))

    def _start_compositor(self):
        width, height = SCREEN
        setenv = LineLog(os.path.join(self.artifacts, "setenv.log"))
        self.spawn(["dbus-monitor", "--session",
                    "type='method_call',interface='org.gnome.SessionManager',member='Setenv'"],
                   "setenv-monitor", stdout_path=setenv.path)
        wait_until(lambda: "NameAcquired" in text(setenv.path), 10, "the Setenv monitor")
        self.shell = shell = self.spawn(
            ["gnome-shell", "--headless", "--wayland", "--virtual-monitor", f"{width}x{height}",
             "--wayland-display", "wayland-clicker"], "gnome-shell")

        def named():
            if not shell.running():
                raise AssertionError(f"gnome-shell ended: {shell.stderr()[-2000:]}")
            found = dict(re.findall(r'member=Setenv\n\s+string "([^"]*)"\n\s+string "([^"]*)"',
                                    text(setenv.path)))
            return found if "WAYLAND_DISPLAY" in found else None

        found = wait_until(named, 30, "gnome-shell to name its displays")
        for variable in ("WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY"):
            if variable in found:
                self.env[variable] = found[variable]
        # It starts in the overview, where the keys it grabs for others do
        # not work: leaving it once it has started, as a user would.
        wait_until(lambda: "GNOME Shell started" in shell.stderr(), 30, "gnome-shell to start")
        shell_property = lambda method, *arguments: self.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.gnome.Shell",
             "/org/gnome/Shell", f"org.freedesktop.DBus.Properties.{method}",
             "string:org.gnome.Shell", "string:OverviewActive", *arguments], check=False)
        wait_until(lambda: "boolean false" in shell_property("Get")
                   or shell_property("Set", "variant:boolean:false") and False,
                   20, "gnome-shell to leave the overview", interval=0.3)
        self._start_input()  # which wakes mutter's keyboard
        self._start_portal()

    def _start_dialog_services(self):
        self.spawn([SHORTCUTS_PROVIDER], "shortcuts-provider")
        self.wait_for_name("org.gnome.Settings.GlobalShortcutsProvider")

    def answer_shortcuts_dialog(self, allow=True, timeout=30):
        """Presses Add, or Cancel, in the provider's dialog, through the
        accessibility bus."""
        self.answer_through_access("allow" if allow else "cancel", "shortcuts", None, timeout)

    def _wait_mapped(self, wev):
        """gnome-shell maps wev at wev's own size without the focus: one
        configure, of 0 x 0. The pointer at the screen's middle, where wev is
        centred, finds it once mapped, and a click there gives it the focus,
        and with that a configure of its size."""
        width, height = SCREEN
        wait_until(lambda: "configure:" in text(wev.log.path), 10, "wev to be configured")
        wait_until(lambda: self.move_pointer_to(width // 2, height // 2)
                   or "wl_pointer] enter" in text(wev.log.path), 10, "wev to be mapped",
                   interval=0.3)
        self.probe_click()
        wait_until(lambda: wev_size(wev), 10, "wev to have the focus")

    def bind_response(self):
        """The portal's answer to the clicker's BindShortcuts, once it has
        come: (response code, argument lines), else None."""
        calls = self.monitor.calls("org.freedesktop.portal.GlobalShortcuts", "BindShortcuts")
        token = calls and re.search(r'"handle_token"\s+variant\s+string "([^"]+)"', calls[0][1])
        if not token:
            return None
        for f, args in self.monitor.messages():
            if (f["kind"] == "signal" and f.get("member") == "Response"
                    and f.get("path", "").endswith("/" + token.group(1))):
                return int(re.search(r"uint32 (\d+)", args).group(1)), args
        return None

    def wev_keys(self, wev):
        """The keys wev received, as (key code, pressed)."""
        return [(int(code), state == "1") for code, state in re.findall(
            r"wl_keyboard\] key: serial: \d+; time: \d+; key: (\d+); state: (\d)",
            text(wev.log.path))]

    def wev_focused(self, wev):
        """Whether wev's window is the active one, by its last configure."""
        last = text(wev.log.path).rpartition("xdg_toplevel] configure:")[2]
        return "activated" in re.split(r"\n\[", last)[0]
