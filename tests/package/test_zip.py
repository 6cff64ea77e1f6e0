"""The Windows download as a user unpacks it: one folder with the program,
a read-me in Chinese and in English, and the licence, all readable on
Windows. CMake sets CLICKER_ZIP, CLICKER_WINDOWS_EXE and LICENSE_FILE."""
import os
import unittest
import zipfile

ZIP = os.environ.get("CLICKER_ZIP", "")
FOLDER = os.path.basename(ZIP)[:-len(".zip")]


class WindowsZipTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(ZIP):
            raise AssertionError("%s is missing: cmake --build --preset windows --target zip"
                                 % ZIP)
        cls.zip = zipfile.ZipFile(ZIP)

    @classmethod
    def tearDownClass(cls):
        cls.zip.close()

    def read(self, name):
        return self.zip.read(FOLDER + "/" + name)

    def test_one_folder_with_the_program_read_mes_and_licence(self):
        entries = self.zip.infolist()
        self.assertEqual(sorted(e.filename for e in entries),
                         sorted(FOLDER + "/" + n for n in
                                ("brivolt-clicker.exe", "README.txt", "说明.txt", "LICENSE.txt")))
        for entry in entries:
            if not entry.filename.isascii():
                self.assertTrue(entry.flag_bits & 0x800, "%s flagged as UTF-8" % entry.filename)
        with open(os.environ["CLICKER_WINDOWS_EXE"], "rb") as built:
            self.assertTrue(self.read("brivolt-clicker.exe") == built.read(),
                            "the .exe of the build, unchanged")
        with open(os.environ["LICENSE_FILE"], "rb") as licence:
            self.assertEqual(self.read("LICENSE.txt"), licence.read())

    def test_read_mes_are_windows_text_with_the_keys_and_the_administrator_rule(self):
        for name, administrator in (("README.txt", "administrator"), ("说明.txt", "管理员")):
            with self.subTest(name):
                data = self.read(name)
                self.assertTrue(data.startswith(b"\xef\xbb\xbf"), "UTF-8 with a BOM, for Notepad")
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "CR LF line ends")
                text = data.decode("utf-8")
                for word in ("F7", "F8", "Esc", "Enter", "Tab", "brivolt-clicker.exe",
                             administrator):
                    self.assertIn(word, text)


if __name__ == "__main__":
    unittest.main()
