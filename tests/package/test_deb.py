"""The Debian package as a user gets it: the files it installs, its control
fields, what the desktop's validators and lintian make of it, and the
program itself run from the unpacked package.

CMake sets CLICKER_DEB (the package), CLICKER_APP_ID, LICENSE_FILE and, for
the run, what tests/e2e/harness.py needs (TOOLS_DIR, WINDOW_DEFINITION,
ARTIFACTS_DIR)."""
import configparser
import gzip
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from harness import TITLE, ClickerTestCase, tool, wait_until

DEB = os.environ.get("CLICKER_DEB", "")
APP_ID = os.environ.get("CLICKER_APP_ID", "")
ICON_SIDES = (16, 24, 32, 48, 64, 128, 256)
PROGRAM = "usr/bin/brivolt-clicker"
DOC = "usr/share/doc/brivolt-clicker/"


def unpacked(test):
    """A temporary root with the package's files in it, removed after the test."""
    if not os.path.isfile(DEB):
        raise AssertionError("%s is missing: cmake --build --preset linux --target package" % DEB)
    root = tempfile.mkdtemp(prefix="clicker-deb-")
    test.addCleanup(shutil.rmtree, root, ignore_errors=True)
    subprocess.run(["dpkg-deb", "-x", DEB, root], check=True)
    return root


def run(args):
    """(exit code, stdout and stderr together) of a command."""
    done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=300)
    return done.returncode, done.stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head.startswith(b"\x89PNG\r\n\x1a\n") and head[12:16] == b"IHDR", path
    return struct.unpack(">II", head[16:24])


class DebContentsTest(unittest.TestCase):
    def setUp(self):
        self.root = unpacked(self)

    def path(self, name):
        return os.path.join(self.root, name)

    def test_files_owners_and_modes(self):
        listing = subprocess.run(["dpkg-deb", "-c", DEB], check=True, capture_output=True,
                                 text=True).stdout.splitlines()
        files = {}
        for line in listing:
            mode, owner, _, _, _, name = line.split(None, 5)
            self.assertEqual(owner, "root/root", name)
            if not mode.startswith("d"):
                files[name[2:]] = mode
            else:
                self.assertEqual(mode, "drwxr-xr-x", name)
        icons = ["usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in ICON_SIDES]
        expected = {PROGRAM: "-rwxr-xr-x"}
        for name in icons + ["usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
                             "usr/share/applications/%s.desktop" % APP_ID,
                             "usr/share/metainfo/%s.metainfo.xml" % APP_ID,
                             "usr/share/man/man1/brivolt-clicker.1.gz",
                             DOC + "copyright", DOC + "changelog.gz"]:
            expected[name] = "-rw-r--r--"
        self.assertEqual(files, expected)
        for side, name in zip(ICON_SIDES, icons):
            self.assertEqual(png_size(self.path(name)), (side, side), name)

    def test_control_fields(self):
        def field(name):
            return subprocess.run(["dpkg-deb", "-f", DEB, name], check=True, capture_output=True,
                                  text=True).stdout.strip()

        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                              text=True).stdout.strip()
        self.assertEqual([field(f) for f in ("Package", "Version", "Architecture", "Section")],
                         ["brivolt-clicker", "1.0.0", arch, "utils"])
        self.assertRegex(field("Maintainer"), r"^\S.* <[^@\s]+@[^@\s]+\.[a-z]+>$")
        summary, _, extended = field("Description").partition("\n")
        self.assertTrue(summary and len(summary) < 80, summary)
        self.assertIn("F7", extended)

        depends = {re.match(r"\s*([^\s(]+)", d).group(1) for d in field("Depends").split(",")}
        self.assertIn("fonts-wqy-microhei", depends, "the CJK face of the window's texts")
        # Each library the program links comes with a dependency on its package.
        dynamic = subprocess.run(["readelf", "-d", self.path(PROGRAM)], check=True,
                                 capture_output=True, text=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic)
        self.assertIn("libQt6Widgets.so.6", needed)
        known = dict(re.findall(r"^\s*(\S+) \(libc6,x86-64\S*\) => (\S+)$",
                                subprocess.run(["ldconfig", "-p"], capture_output=True,
                                               text=True).stdout, re.M))
        for library in needed:
            with self.subTest(library):
                real = os.path.realpath(known[library])
                owner = None
                for candidate in (known[library], real, real.replace("/usr/lib/", "/lib/", 1)):
                    found = subprocess.run(["dpkg", "-S", candidate], capture_output=True,
                                           text=True)
                    if found.returncode == 0:
                        owner = found.stdout.split(":")[0]
                        break
                self.assertIn(owner, depends)

    def test_desktop_entry(self):
        entry = self.path("usr/share/applications/%s.desktop" % APP_ID)
        code, out = run(["desktop-file-validate", entry])
        self.assertEqual((code, out), (0, ""), "desktop-file-validate")
        parser = configparser.RawConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(entry, encoding="utf-8")
        keys = parser["Desktop Entry"]
        self.assertEqual(keys["Type"], "Application")
        self.assertEqual(keys["Name[zh_CN]"], TITLE)
        self.assertRegex(keys["Name"], r"^[ -~]+$", "an English name")
        self.assertTrue(keys["Comment"] and keys["Comment[zh_CN]"])
        self.assertEqual(keys["Categories"], "Utility;")
        self.assertEqual(keys["Icon"], APP_ID, "the icon by name, as the theme has it")
        # KWin grants its fake input only to the entry whose Exec is the
        # program's own path.
        self.assertEqual(keys["Exec"], "/" + PROGRAM, "Exec is the installed program")
        self.assertEqual(keys["X-KDE-Wayland-Interfaces"], "org_kde_kwin_fake_input")

    def test_metainfo(self):
        metainfo = self.path("usr/share/metainfo/%s.metainfo.xml" % APP_ID)
        code, out = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
        self.assertEqual(code, 0, out)
        self.assertNotRegex(out, r"(?m)^[EWIP]: ", "no remark of any level")
        component = ElementTree.parse(metainfo).getroot()
        lang = "{http://www.w3.org/XML/1998/namespace}lang"

        def texts(tag):
            return {e.get(lang, "C"): e.text for e in component.findall(tag)}

        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable[@type='desktop-id']"),
                         APP_ID + ".desktop")
        self.assertEqual("usr/bin/" + component.findtext("provides/binary"), PROGRAM)
        self.assertEqual(texts("name")["zh_CN"], TITLE)
        self.assertEqual(set(texts("summary")), {"C", "zh_CN"})
        self.assertEqual({p.get(lang, "C") for p in component.findall("description/p")},
                         {"C", "zh_CN"})
        self.assertEqual(component.findtext("project_license"), "MIT")
        # AppStream 1.0's element, or 0.16's where the package was built with that.
        self.assertEqual(component.findtext("developer/name") or
                         component.findtext("developer_name"), "Brivolt")
        self.assertEqual(component.find("content_rating").get("type"), "oars-1.1")
        self.assertEqual([r.get("version") for r in component.findall("releases/release")],
                         ["1.0.0"])

    def test_manual_page(self):
        page = self.path("usr/share/man/man1/brivolt-clicker.1.gz")
        code, out = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page])
        self.assertEqual(code, 0, out)
        code, text = run(["man", "-l", "-P", "cat", page])
        self.assertEqual(code, 0, text)
        text = re.sub(r".\x08", "", text)
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "EXIT STATUS"):
            self.assertRegex(text, r"(?m)^%s$" % section)
        for word in ("F7", "F8", "Esc", "Enter", "Tab", "255", "X11"):
            self.assertIn(word, text)

    def test_licence(self):
        with open(os.environ["LICENSE_FILE"], encoding="utf-8") as f:
            licence = f.read()
        with open(self.path(DOC + "copyright"), encoding="utf-8") as f:
            copyright = f.read()
        self.assertIn("License: Expat", copyright)
        # Debian's copyright format: the text indented one space, empty lines as ".".
        lines = [(" " + line) if line else " ." for line in licence.rstrip("\n").split("\n")]
        self.assertIn("\n".join(lines), copyright)
        with gzip.open(self.path(DOC + "changelog.gz"), "rt", encoding="utf-8") as f:
            self.assertRegex(f.readline(), r"^brivolt-clicker \(1\.0\.0\) ")


class LintianTest(unittest.TestCase):
    def test_no_errors_and_no_warnings(self):
        if not os.path.isfile(DEB):
            raise AssertionError("%s is missing: cmake --build --preset linux --target package"
                                 % DEB)
        code, out = run(["lintian", "--fail-on", "error,warning", "--display-info", DEB])
        print(out)
        self.assertEqual(code, 0, out)
        self.assertNotRegex(out, r"(?m)^[EW]: ")


class InstalledProgramTest(ClickerTestCase):
    window_manager = False

    def test_runs_from_the_unpacked_package_and_ends_with_0(self):
        root = unpacked(self)
        clicker = self.session.spawn([os.path.join(root, PROGRAM)], "installed-clicker")
        window = wait_until(self.session.find_window, 20, "the window titled " + TITLE)
        self.session.run([tool("x-close"), "--id", hex(window)])
        self.assert_exits(clicker, 0)
        self.assertIsNone(self.session.find_window(), "window gone")


if __name__ == "__main__":
    unittest.main()
