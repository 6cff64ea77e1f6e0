"""What the Wine tests share: a throwaway X server and Wine prefix, the
program under test, the helper program and its click target, and waiting
for conditions with a deadline.

The programs come from the environment that ctest sets (see CMakeLists.txt):
CLICKER_EXE, CLICKER_BROKEN_EXE, CLICKER_HELPER_EXE, and CLICKER_ARTIFACTS,
the folder where screenshots are kept.
"""
import functools
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# tests/, shared with the other harness:
from throwaway import ThrowawaySession  # noqa: E402
import waiting  # noqa: E402
from xvfb import start_xvfb  # noqa: E402

TITLE = "Brivolt鼠标自动点击器"
CHINESE = "zh_CN.UTF-8"
NON_CHINESE = "C.UTF-8"
# The unit ids the runtime gives the units: 1001 + their place in the definition.
KIND_COMBO, RATE_COMBO = 1012, 1010
START_BUTTON, STOP_BUTTON, EXIT_BUTTON = 1009, 1008, 1007
READOUT_LABEL, CREDIT_LABEL, RECEIVER_LABEL = 1006, 1003, 1002

PROGRAM = os.environ.get("CLICKER_EXE", "")
BROKEN_PROGRAM = os.environ.get("CLICKER_BROKEN_EXE", "")
HELPER = os.environ.get("CLICKER_HELPER_EXE", "")
ARTIFACTS = os.environ.get("CLICKER_ARTIFACTS", os.path.join(os.getcwd(), "artifacts"))

# Conditions here mostly ask the helper, a Wine program of its own: polled
# less often than the X11 tests' X queries.
wait_until = functools.partial(waiting.wait_until, interval=0.02)
wait_quiet = waiting.wait_steady


def credit_caption():
    """The credit label's caption as the window definition in the tree has it:
    the author's contact, which the version record repeats."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app",
                        "main_window.def")
    with open(path, encoding="utf-8") as f:
        m = re.search(r'caption "(Brivolt\\r\\nQQ \d+)"', f.read())
    return m.group(1).replace("\\r", "\r").replace("\\n", "\n")


def selector(title):
    """Names a window by its title for the helper, whatever the locale."""
    return "hex:" + title.encode("utf-8").hex()


class Session(ThrowawaySession):
    """One X server and one 64-bit Wine prefix, both in a temporary folder;
    screenshots go to ARTIFACTS."""

    def __init__(self, lang=CHINESE):
        for path in (PROGRAM, HELPER):
            if not os.path.isfile(path):
                raise unittest.SkipTest("Windows programs not built: %r" % path)
        super().__init__(None, "clicker-wine-", artifacts=ARTIFACTS)
        self.root = self.workdir
        self.lang = lang
        self.xvfb = None
        self.env = None
        self.open()

    def set_up(self):
        self._start_x_server()
        self.env = self.environment(self.lang)
        self._prepare_prefix()

    def environment(self, lang):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
        env.pop("LANGUAGE", None)
        env.update(DISPLAY=self.display, WINEPREFIX=os.path.join(self.root, "prefix"),
                   WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", LANG=lang, LC_ALL=lang)
        return env

    def _start_x_server(self):
        self.xvfb, self.display = start_xvfb(["-screen", "0", "1280x1024x24", "-nolisten", "tcp"])
        self.add_server(self.xvfb, grace=10)

    def _prepare_prefix(self):
        # One Wine server for the whole session, ended by close(). Left to
        # itself it ends three seconds after its last program, and a call in
        # that moment may find it going away; each call after that would start
        # it and Wine's services anew. A minute covers every pause between the
        # programs of a test, and a session whose test was killed ends then.
        os.makedirs(self.env["WINEPREFIX"])
        subprocess.run(["timeout", "30", "wineserver", "-p60"], env=self.env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # Without a window manager, Wine's own frames: captions are drawn and
        # closing a window does not stall.
        self.wine(["wineboot", "-i"], timeout=180)
        self.wine(["reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                   "/t", "REG_SZ", "/d", "N", "/f"])
        fonts = os.path.join(self.env["WINEPREFIX"], "drive_c", "windows", "Fonts")
        shutil.copy("/usr/share/wine/fonts/marlett.ttf", fonts)  # caption buttons
        # Windows ships the face the window definition names, and links its UI
        # font to a Chinese one for every locale; Debian's CJK face stands in.
        registry = os.path.join(self.root, "fonts.reg")
        link = ",".join("%02x" % b for b in
                        "wqy-microhei.ttc,WenQuanYi Micro Hei\0\0".encode("utf-16-le"))
        text = ("Windows Registry Editor Version 5.00\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\"
                "FontSubstitutes]\r\n\"微软雅黑\"=\"WenQuanYi Micro Hei\"\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\"
                "FontLink\\SystemLink]\r\n\"Tahoma\"=hex(7):" + link + "\r\n\r\n"
                + self.windows_10_title_bar())
        with open(registry, "wb") as f:
            f.write(b"\xff\xfe" + text.encode("utf-16-le"))
        self.wine(["regedit", "/S", self.windows_path(registry)])

    @staticmethod
    def windows_10_title_bar():
        """The title bar of Windows 10 and 11 at 96 dpi, as a .reg section.

        Its height decides the client area that the window's fixed outer
        size leaves. Each Wine has a default of its own: Wine 8 a classic
        one of 18 pixels (SM_CYCAPTION 19), Wine 10 one of 25 (26), taller
        than Windows 10/11's 22 (23), and there the window's last 2 pixels
        of group box fall outside. The caption font is Windows' 9 points in
        a face with the Chinese glyphs of the title, as Chinese Windows has
        it: Wine 10 draws the title's Chinese in a fallback face that
        differs by locale."""
        face = "WenQuanYi Micro Hei".encode("utf-16-le").ljust(64, b"\0")
        # LOGFONTW: height, width, escapement, orientation, weight; italic,
        # underline, strike-out, charset (DEFAULT_CHARSET), precisions,
        # quality, pitch and family; the face.
        font = struct.pack("<iiiii8B", -12, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0) + face
        return ("[HKEY_CURRENT_USER\\Control Panel\\Desktop\\WindowMetrics]\r\n"
                "\"CaptionHeight\"=\"-330\"\r\n"  # twips: 15 a pixel at 96 dpi
                "\"CaptionFont\"=hex:" + ",".join("%02x" % b for b in font) + "\r\n\r\n")

    @staticmethod
    def windows_path(path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def wine(self, args, timeout=60, lang=None, check=True):
        """Runs one Wine program to its end; returns the completed process.
        Its output goes through files, not pipes: the Wine services that a
        call may start inherit the handles and would hold a pipe open."""
        env = self.env if lang is None else self.environment(lang)
        with tempfile.TemporaryFile(dir=self.root) as out, \
                tempfile.TemporaryFile(dir=self.root) as err:
            code = subprocess.run(["timeout", str(timeout), "wine"] + args, env=env,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=err).returncode
            out.seek(0)
            err.seek(0)
            done = subprocess.CompletedProcess(args, code, out.read(), err.read())
        if check and done.returncode != 0:
            raise AssertionError("wine %s failed (%d): %s" % (
                " ".join(args), done.returncode, done.stderr.decode(errors="replace")))
        return done

    def start(self, program, log, lang=None, timeout=300):
        """Starts a program; its standard error, with what Wine itself found
        wrong, goes to the file `log`."""
        env = dict(self.env if lang is None else self.environment(lang),
                   WINEDEBUG="-all,err+all")
        return subprocess.Popen(["timeout", str(timeout), "wine", program], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=log)

    def helper(self, *args, lang=None, timeout=30):
        """Runs one helper sub-command; returns its output lines and exit code."""
        lines, done = self._helper(args, lang, timeout)
        return lines, done.returncode

    def command(self, *args, timeout=30):
        """Runs a helper sub-command that has to succeed; returns its output lines."""
        lines, done = self._helper(args, None, timeout)
        if done.returncode != 0:
            raise AssertionError("helper %s ended with %d%s: %s %s" % (
                " ".join(str(a) for a in args), done.returncode,
                " (timed out)" if done.returncode == 124 else "", lines,
                done.stderr.decode(errors="replace")[-2000:]))
        return lines

    def _helper(self, args, lang, timeout):
        done = self.wine([HELPER] + [str(a) for a in args], timeout=timeout, lang=lang,
                         check=False)
        return done.stdout.decode("utf-8").replace("\r\n", "\n").splitlines(), done

    def keys(self, *names):
        self.command("keys", *names)

    def pointer(self):
        """Where the X server has the pointer."""
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True,
                             timeout=30).stdout.decode()
        fields = dict(line.split("=", 1) for line in out.split())
        return int(fields["X"]), int(fields["Y"])

    def move_cursor(self, x, y, hold=0.3, timeout=30):
        """Puts the cursor at (x, y) and returns once it stays there.

        A Wine program whose window has just appeared under the pointer hands
        Wine, a while later, the position the X server gave it with the
        window's first pointer events. On a busy machine that can come after
        the move and takes the cursor back, in the X server as in Wine; the
        move is made again then."""
        deadline = time.monotonic() + timeout
        while True:
            self.command("move", x, y)
            held = time.monotonic()
            while self.pointer() == (x, y):
                if time.monotonic() - held >= hold:
                    return
                time.sleep(0.02)
            went = self.pointer()
            if time.monotonic() > deadline:
                raise AssertionError("the cursor did not stay at %d,%d but went to %d,%d" % (
                    (x, y) + went))
            print("\nthe cursor went from %d,%d back to %d,%d: moved again" % ((x, y) + went))
            # Where Wine already has the cursor, SetCursorPos leaves the pointer alone.
            self.command("move", x - 1 if x > 0 else x + 1, y)

    def screenshot(self, name, rect=None):
        """Saves the screen, or the rect (left, top, right, bottom) of it, as a
        PNG in the artifacts folder; returns its path."""
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name + ".png")
        command = ["import", "-display", self.display, "-window", "root"]
        if rect:
            left, top, right, bottom = rect
            command += ["-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top)]
        subprocess.run(command + [path], check=True, timeout=60)
        return path

    def before_servers_stop(self):
        # Wine's server and its services, while the X server they draw on runs.
        if self.env:
            subprocess.run(["timeout", "30", "wineserver", "-k"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["timeout", "30", "wineserver", "-w"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def parse_fields(lines):
    """The helper's "key rest" lines as a dict."""
    fields = {}
    for line in lines:
        key, _, rest = line.partition(" ")
        fields[key] = rest
    return fields


def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"r": "\r", "n": "\n"}.get(m.group(1), m.group(1)), text)


CHILD = re.compile(r"child (\S+) parent (\S+) id (-?\d+) class (\S+) visible (\d) unicode (\d) "
                   r"style (\S+) "
                   r"rect (-?\d+) (-?\d+) (-?\d+) (-?\d+)"
                   r"(?: selected (-?\d+) dropped ([01]) items (.*?))? text (.*)$")


def stop_process(process):
    """Ends a process started under `timeout`, which passes SIGTERM on to
    the Wine program (SIGKILL would leave that running)."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Program:
    """One run of a Windows program under test."""

    def __init__(self, session, program=None, lang=None, timeout=300):
        self.session = session
        self.log = os.path.join(session.root, "program-%d.log" % time.monotonic_ns())
        with open(self.log, "wb") as log:
            self.process = session.start(program or PROGRAM, log, lang=lang, timeout=timeout)
        self.handle = None

    def wait_window(self, title=TITLE, timeout=30):
        """Waits until the program's window is shown; returns its handle."""
        lines, code = self.session.helper("wait", selector(title), int(timeout * 1000),
                                          timeout=timeout + 30)
        if code != 0:
            with open(self.log, "rb") as log:
                said = log.read()[-3000:].decode(errors="replace")
            raise AssertionError("no window %r (helper: %d %s); the program %s; it said: %s" % (
                title, code, lines, "runs" if self.process.poll() is None else
                "ended with %d" % self.process.returncode, said))
        self.handle = lines[-1].split()[1]
        return self.handle

    def window(self):
        return parse_fields(self.session.command("window", self.handle))

    def rect(self):
        return tuple(int(v) for v in self.window()["rect"].split())

    def children(self):
        """{control id: dict of its fields} for every window inside."""
        found = {}
        for line in self.session.command("children", self.handle):
            m = CHILD.match(line)
            if not m:
                continue
            found[int(m.group(3))] = {
                "handle": m.group(1), "parent": m.group(2), "class": m.group(4),
                "visible": m.group(5) == "1", "unicode": m.group(6) == "1",
                "style": int(m.group(7), 16),
                "rect": tuple(int(m.group(i)) for i in range(8, 12)),
                "selected": int(m.group(12)) if m.group(12) else None,
                "dropped": m.group(13) == "1" if m.group(13) else None,
                "items": m.group(14).split("|") if m.group(14) else None,
                "text": unescape(m.group(15))}
        return found

    def choose(self, kind, rate):
        """Picks the click kind and rate with the keyboard, as a user would;
        the focus stays on the rate combo box."""
        wait_until(lambda: self.focus() == KIND_COMBO, 10, "the focus on the kind combo box")
        self.session.keys(*(["Down"] * kind + ["Tab"] + ["Down"] * rate))
        wait_until(lambda: (self.children()[KIND_COMBO]["selected"],
                            self.children()[RATE_COMBO]["selected"]) == (kind, rate), 10,
                   "kind %d and rate %d chosen" % (kind, rate))

    def modes(self):
        """The menu and move/size loops its thread runs (GUI_* flags), and the
        rects of the menus shown."""
        lines = self.session.command("focus", self.handle)
        flags = int(parse_fields(lines)["modes"].split()[0], 16)
        menus = [tuple(int(v) for v in l.split()[1:]) for l in lines if l.startswith("menu ")]
        return flags, menus

    def centre_of(self, control_id):
        left, top, right, bottom = self.children()[control_id]["rect"]
        return (left + right) // 2, (top + bottom) // 2

    def focus(self):
        return int(parse_fields(self.session.command("focus", self.handle))["focus"].split()[2])

    def activate(self):
        self.session.command("activate", self.handle)
        wait_until(lambda: self.window()["foreground"] == "1", 10, "the program's activation")

    def exit_code(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end within %d s" % timeout)

    def wait_gone(self, timeout=30):
        self.session.command("wait-gone", self.handle, int(timeout * 1000), timeout=timeout + 30)

    def stop(self):
        stop_process(self.process)


class HelperLog:
    """A helper sub-command that runs until its window is closed, logging
    button messages to a file: [(message name, time in ms, x, y)]."""

    def __init__(self, session, args, what, timeout=300):
        self.session = session
        self.log = os.path.join(session.root, "%s-%d.log" % (args[0], time.monotonic_ns()))
        self.file = open(self.log, "wb")
        self.process = subprocess.Popen(["timeout", str(timeout), "wine", HELPER] +
                                        [str(a) for a in args], env=session.env,
                                        stdin=subprocess.DEVNULL, stdout=self.file,
                                        stderr=subprocess.DEVNULL)
        ready = wait_until(lambda: [l for l in self.lines() if l.startswith("ready")], 30, what)
        self.handle = ready[0].split()[1]

    def lines(self):
        with open(self.log, "rb") as f:
            data = f.read()
        # A line still being written has no end yet: it is read the next time.
        data = data[:data.rfind(b"\n") + 1]
        return data.decode("utf-8").replace("\r\n", "\n").splitlines()

    def messages(self):
        found = []
        for line in self.lines():
            if line.startswith("WM_"):
                name, stamp, x, y = line.split()
                found.append((name, int(stamp), int(x), int(y)))
        return found

    def count(self):
        return len(self.messages())

    def close(self):
        if self.process.poll() is None:
            self.session.helper("close", self.handle)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                stop_process(self.process)
        self.file.close()


class Target(HelperLog):
    """The helper's click target: a window that logs every button message."""

    TITLE = "clicker click target"

    def __init__(self, session, left=80, top=80, width=240, height=200, activatable=False,
                 timeout=300):
        super().__init__(session, ["target", left, top, width, height] +
                         (["activatable"] if activatable else []), "the click target", timeout)
        self.centre = (left + width // 2, top + height // 2)


class Recorder(HelperLog):
    """Every mouse button event on the desktop, whichever window it goes to."""

    def __init__(self, session):
        super().__init__(session, ["record"], "the input recorder")


class SessionTestCase(unittest.TestCase):
    """A test class whose cases share one X server and Wine prefix."""

    lang = CHINESE

    @classmethod
    def setUpClass(cls):
        if shutil.which("wine") is None:
            # Debian testing is without Wine at times; the Windows build and
            # the tests of the .exe itself still run.
            raise unittest.SkipTest("Wine is not installed: this release offers no wine package")
        cls.session = Session(cls.lang)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def run_program(self, program=None, lang=None):
        """Starts the program and waits for its window; stopped after the test."""
        p = Program(self.session, program, lang)
        self.addCleanup(p.stop)
        p.wait_window()
        return p

    def click_target(self, **kwargs):
        t = Target(self.session, **kwargs)
        self.addCleanup(t.close)
        return t

    def recorder(self):
        r = Recorder(self.session)
        self.addCleanup(r.close)
        return r
