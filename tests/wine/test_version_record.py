"""The shipped .exe as a Windows user downloads it: a 64-bit GUI program that
imports only DLLs every Windows has, with its version record and icon."""
import os
import struct
import unittest

from pe_file import RT_GROUP_ICON, RT_ICON, RT_VERSION, PeFile, read_version_record
from wine_session import PROGRAM, credit_caption

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll",
               "shell32.dll", "ntdll.dll"}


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
        dlls = {name.lower() for name in self.pe.imported_dlls()}
        self.assertIn("user32.dll", dlls)
        self.assertTrue(dlls <= SYSTEM_DLLS, "imports beyond the system: %s" % (dlls - SYSTEM_DLLS))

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

    def test_icon_is_32_by_32_in_24_bit_colour_with_a_mask(self):
        groups = self.resource(RT_GROUP_ICON)
        self.assertEqual(len(groups), 1)
        group = next(iter(groups.values()))
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((kind, count), (1, 1))
        width, height, colours, _, planes, bits, size, icon_id = struct.unpack_from(
            "<BBBBHHIH", group, 6)
        self.assertEqual((width, height, bits), (32, 32, 24))
        images = {k[0]: v for k, v in self.resource(RT_ICON).items()}
        image = images[icon_id]
        header, w, h, planes, bits = struct.unpack_from("<IiiHH", image)
        self.assertEqual((header, w, h, planes, bits), (40, 32, 64, 1, 24),
                         "a 24-bit bitmap of twice the height: colour and mask")
        colour_bytes, mask_bytes = 32 * 32 * 3, 32 * 4
        self.assertEqual(len(image), 40 + colour_bytes + mask_bytes)
        mask = image[40 + colour_bytes:]
        self.assertNotIn(mask, (bytes(mask_bytes), b"\xff" * mask_bytes),
                         "the mask makes some pixels transparent and keeps others")


if __name__ == "__main__":
    unittest.main()
