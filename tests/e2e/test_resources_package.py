"""The release archive made by scripts/package: its five files, the texts in
Shift_JIS with CR LF line ends, the program with its resources, and the
filter.

Uses the Win32 tree of QUORVALE_BUILD (default build/win32) and writes the
archive into a temporary folder, not into dist/.
"""

import os
import subprocess
import tempfile
import unittest
import zipfile

import harness

ROOT = harness.ROOT
BUILD = harness.build_dir()


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        env = dict(os.environ, QUORVALE_BUILD=BUILD, QUORVALE_DIST=cls.folder.name)
        subprocess.run([os.path.join(ROOT, "scripts", "package")], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        cls.archive = zipfile.ZipFile(os.path.join(cls.folder.name, "Quorvale-0.14.zip"))

    @classmethod
    def tearDownClass(cls):
        cls.archive.close()
        cls.folder.cleanup()

    def test_holds_its_five_files(self):
        self.assertEqual(sorted(self.archive.namelist()),
                         ["Quorvale.abr", "Quorvale.exe", "Quorvale.kwd", "Quorvale.txt",
                          "quorvale-convert.exe"])
        self.assertEqual(self.archive.read("quorvale-convert.exe")[:2], b"MZ")
        exe = self.archive.read("Quorvale.exe")
        self.assertEqual(exe[:2], b"MZ")
        # The stripped program keeps its resources: the dialog's caption in UTF-16.
        self.assertIn("大文字小文字変換の設定".encode("utf-16-le"), exe)

    def test_texts_are_shift_jis_with_cr_lf(self):
        for name, sample in (("Quorvale.txt", "大文字小文字の変換"), ("Quorvale.kwd", "JavaScript")):
            with self.subTest(name=name):
                data = self.archive.read(name)
                self.assertNotIn(b"\xef\xbb\xbf", data[:3])           # no UTF-8 mark
                text = data.decode("cp932")                           # strict
                self.assertIn(sample, text)
                self.assertTrue(data.endswith(b"\r\n"))
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
                self.assertEqual(data.count(b"\r"), data.count(b"\r\n"))

    def test_guide_covers_switches_ini_keywords_and_exit_codes(self):
        guide = self.archive.read("Quorvale.txt").decode("cp932")
        for needed in ["/M:U", "/M:L", "/M:C", "/M:S", "/D", "/I", "/Z", "/W", "/X", "/U",
                       "/L", "/K", "/E", "/F", "/P", "/H", "/A", "/N", "/R", "[Option]", "Editmode", "ConsiderLfAsPunct",
                       "Quorvale.kwd", "Quorvale.ini", "終了コード", "-1",
                       "quorvale-convert", "--in-place"]:
            self.assertIn(needed, guide)

    def test_packaged_filter_converts_files_in_place(self):
        # A file converted, a file holding a NUL left as it was, exit 1.
        with tempfile.TemporaryDirectory(dir=BUILD) as folder:
            with open(os.path.join(folder, "quorvale-convert.exe"), "wb") as f:
                f.write(self.archive.read("quorvale-convert.exe"))
            files = {"mail.txt": b"HELLO WORLD\r\n", "nul.txt": b"AB\x00CD\r\n"}
            for name, data in files.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
            with harness._Slot() as slot:
                env = dict(os.environ, QUORVALE_WINEPREFIX=slot.prefix)
                done = subprocess.run(
                    [harness.WINE_RUN, os.path.join(folder, "quorvale-convert.exe"), "/M:C",
                     "--in-place", "mail.txt", "nul.txt"],
                    cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    timeout=240)
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertIn(b"'nul.txt'", done.stderr)
            with open(os.path.join(folder, "mail.txt"), "rb") as f:
                self.assertEqual(f.read(), b"Hello World\r\n")
            with open(os.path.join(folder, "nul.txt"), "rb") as f:
                self.assertEqual(f.read(), files["nul.txt"])
            self.assertEqual(sorted(os.listdir(folder)),
                             ["mail.txt", "nul.txt", "quorvale-convert.exe"])

    def test_sample_keywords_are_plain_lines(self):
        lines = self.archive.read("Quorvale.kwd").decode("cp932").split("\r\n")
        self.assertEqual(lines[-1], "")
        keywords = lines[:-1]
        self.assertTrue(keywords)
        for keyword in keywords:
            with self.subTest(keyword=keyword):
                # Only a keyword that begins with a letter can ever match.
                self.assertRegex(keyword, r"^[A-Za-z]")
                self.assertEqual(keyword, keyword.strip())

    def test_sample_keywords_work_in_the_tool(self):
        # The packaged file as the tool reads it beside itself.
        r = harness.run(["/M:L", "/K"], text=b"HTML AND JAVASCRIPT IN NEW YORK, OK?",
                        keywords=self.archive.read("Quorvale.kwd"))
        self.assertEqual(r.errors, [])
        self.assertEqual(r.exit_code, 0)
        self.assertEqual(r.text, b"HTML and JavaScript in New York, OK?")


if __name__ == "__main__":
    unittest.main()
