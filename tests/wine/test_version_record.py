"""The shipped .exe as a Windows user downloads it: a 64-bit GUI program that
imports only DLLs every Windows has, with its version record and icon, small,
and built to the same bytes every time from the same source."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from pe_file import RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_VERSION, PeFile, read_version_record
from wine_session import PROGRAM, credit_caption

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll",
               "shell32.dll", "ntdll.dll", "winmm.dll"}
# Imports that antivirus heuristics count against a program: the thread
# control a debugger or an injector needs, which a threads library brings.
SUSPICIOUS_IMPORTS = {"SuspendThread", "GetThreadContext", "SetThreadContext"}
MAX_SIZE = 150000
# The compatibility entries from Windows 7 to Windows 10 and 11 (one for both).
SUPPORTED_OS = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}
ASM_V1, ASM_V3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS_2017 = "{http://schemas.microsoft.com/SMI/2017/WindowsSettings}"
SOURCE_DIR = os.environ.get("CLICKER_SOURCE_DIR", "")
CMAKE = os.environ.get("CLICKER_CMAKE", "cmake")


@unittest.skipUnless(os.path.isfile(PROGRAM), "Windows program not built")
class ExecutableTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = PeFile(PROGRAM)
        cls.resources = cls.pe.resources()

    def resource(self, kind):
        return {k[1:]: v for k, v in self.resources.items() if k[0] == kind}

    def test_is_a_64_bit_gui_program_that_imports_system_dlls_only(self):
        self.assertEqual(self.pe.machine, 0x8664)
        self.assertEqual(self.pe.subsystem, 2, "GUI subsystem, no console window")
        self.assertEqual(self.pe.subsystem_version, (5, 2), "a frame without padded borders")
        dlls = {name.lower() for name in self.pe.imported_dlls()}
        self.assertIn("user32.dll", dlls)
        self.assertTrue(dlls <= SYSTEM_DLLS, "imports beyond the system: %s" % (dlls - SYSTEM_DLLS))
        names = set(self.pe.imported_names())
        self.assertFalse(names & SUSPICIOUS_IMPORTS, names & SUSPICIOUS_IMPORTS)

    def test_is_small_and_carries_no_time_stamp(self):
        size = os.path.getsize(PROGRAM)
        print("\n.exe size: %d bytes" % size)
        self.assertLessEqual(size, MAX_SIZE)
        self.assertEqual(self.pe.timestamp, 0, "the header's time stamp makes builds differ")

    def test_version_record(self):
        records = self.resource(RT_VERSION)
        self.assertEqual(len(records), 1)
        (name, language), data = next(iter(records.items()))
        self.assertEqual(language, 0x0804, "the record is filed as Chinese (PRC)")
        record = read_version_record(data)
        self.assertEqual(record["file_version"], (1, 0, 0, 0))
        self.assertEqual(record["product_version"], (1, 0, 0, 0))
        self.assertEqual(record["translations"], [(0x0804, 936)])
        self.assertEqual(list(record["strings"]), ["080403a8"])
        strings = record["strings"]["080403a8"]
        self.assertEqual(strings["ProductName"], "Brivolt鼠标自动点击器")
        self.assertEqual(strings["FileVersion"], "1.0.0.0")
        self.assertEqual(strings["ProductVersion"], "1.0.0.0")
        for field in ("FileDescription", "CompanyName", "LegalCopyright", "Comments"):
            self.assertIn("Brivolt", strings.get(field, ""), field)
        contact = credit_caption().split("\r\n")[1]
        for field in ("LegalCopyright", "Comments"):
            self.assertIn(contact, strings[field], "the credit label's contact in " + field)
        self.assertIn("MIT", strings["LegalCopyright"], "the licence, as LICENSE has it")

    def test_manifest(self):
        manifests = self.resource(RT_MANIFEST)
        self.assertEqual([name for name, _ in manifests], [1], "the process's own manifest")
        root = ElementTree.fromstring(next(iter(manifests.values())))
        self.assertEqual(root.tag, ASM_V1 + "assembly")
        controls = [a.attrib for a in root.iter(ASM_V1 + "assemblyIdentity")
                    if a.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual([(a["version"], a["publicKeyToken"]) for a in controls],
                         [("6.0.0.0", "6595b64144ccf1df")], "Common Controls 6")
        levels = [e.attrib for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
        self.assertEqual(levels, [{"level": "asInvoker", "uiAccess": "false"}])
        self.assertEqual({e.get("Id") for e in root.iter(COMPATIBILITY + "supportedOS")},
                         SUPPORTED_OS)
        self.assertEqual([e.text for e in root.iter(WINDOWS_SETTINGS_2017 + "gdiScaling")],
                         ["true"])
        dpi = [e.tag for e in root.iter() if e.tag.split("}")[-1] in ("dpiAware", "dpiAwareness")]
        self.assertEqual(dpi, [], "DPI-unaware: Windows scales the fixed layout as a whole")

    def test_icon_holds_each_size_windows_shows(self):
        groups = self.resource(RT_GROUP_ICON)
        self.assertEqual(len(groups), 1)
        group = next(iter(groups.values()))
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual(kind, 1)
        images = {k[0]: v for k, v in self.resource(RT_ICON).items()}
        sides = []
        for i in range(count):
            width, height, _, _, planes, bits, size, icon_id = struct.unpack_from(
                "<BBBBHHIH", group, 6 + 14 * i)
            side = width or 256  # 0 stands for 256
            sides.append(side)
            image = images[icon_id]
            self.assertEqual((height or 256, bits, len(image)), (side, 32, size))
            if side == 256:
                self.assertTrue(image.startswith(b"\x89PNG\r\n\x1a\n"), "256 px as PNG")
                self.assertEqual(struct.unpack_from(">II", image, 16), (256, 256))
                continue
            header, w, h, planes, bits = struct.unpack_from("<IiiHH", image)
            self.assertEqual((header, w, h, planes, bits), (40, side, 2 * side, 1, 32),
                             "a 32-bit bitmap of twice the height: colour and mask")
            colour_bytes, mask_bytes = side * side * 4, (side + 31) // 32 * 4 * side
            self.assertEqual(len(image), 40 + colour_bytes + mask_bytes)
            alpha = set(image[40 + 3:40 + colour_bytes:4])
            self.assertTrue({0, 255} <= alpha, "transparent corners, an opaque inside")
            mask = image[40 + colour_bytes:]
            self.assertNotIn(mask, (bytes(mask_bytes), b"\xff" * mask_bytes),
                             "the mask makes some pixels transparent and keeps others")
        self.assertEqual(sorted(sides), [16, 24, 32, 48, 256])


@unittest.skipUnless(os.path.isfile(PROGRAM) and SOURCE_DIR, "Windows program not built")
class ReproducibleBuildTest(unittest.TestCase):
    def test_a_second_build_of_the_same_source_gives_the_same_bytes(self):
        # A build tree of its own, elsewhere: neither its path nor the time of
        # the build may reach the file.
        root = tempfile.mkdtemp(prefix="clicker-rebuild-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        tree = os.path.join(root, "windows")
        for command in ([CMAKE, "--preset", "windows", "-B", tree],
                        [CMAKE, "--build", tree, "-j", str(os.cpu_count() or 2),
                         "--target", "brivolt-clicker"]):
            done = subprocess.run(command, cwd=SOURCE_DIR, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
            self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace")[-3000:])
        with open(PROGRAM, "rb") as first, \
                open(os.path.join(tree, "brivolt-clicker.exe"), "rb") as second:
            self.assertTrue(first.read() == second.read(), "the two builds differ")


if __name__ == "__main__":
    unittest.main()
