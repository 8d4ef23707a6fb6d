"""The release archive made by scripts/package: its five files, the texts in
Shift_JIS with CR LF line ends, the program with its resources, the filter,
and the same archive again from a second build tree.

Uses the Win32 tree of QUORVALE_BUILD (default build/win32) and writes the
archive into a temporary folder, not into dist/.
"""

import os
import re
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

    def test_same_commit_gives_the_same_archive(self):
        # A second build tree of its own, another time zone and umask, some
        # seconds later: the archive must not differ by a byte (the programs'
        # PE time stamps, the files' times and permissions are all fixed).
        with tempfile.TemporaryDirectory(dir=BUILD) as folder:
            env = dict(os.environ, QUORVALE_BUILD=os.path.join(folder, "build"),
                       QUORVALE_DIST=folder, TZ="Asia/Tokyo")
            env.pop("SOURCE_DATE_EPOCH", None)
            subprocess.run(["sh", "-c", "umask 077 && exec \"$0\"",
                            os.path.join(ROOT, "scripts", "package")],
                           env=env, check=True, stdout=subprocess.DEVNULL)
            with open(os.path.join(folder, "Quorvale-0.14.zip"), "rb") as f:
                again = f.read()
        with open(os.path.join(self.folder.name, "Quorvale-0.14.zip"), "rb") as f:
            first = f.read()
        self.assertTrue(first == again, "the two archives differ")

    def test_without_a_commit_time_says_so_in_one_line(self):
        env = dict(os.environ, GIT_DIR=os.path.join(self.folder.name, "no-repository"),
                   QUORVALE_DIST=self.folder.name)
        env.pop("SOURCE_DATE_EPOCH", None)
        done = subprocess.run([os.path.join(ROOT, "scripts", "package")], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode().splitlines(),
                         ["package: no commit to take the files' time from: run it in a git "
                          "clone or set SOURCE_DATE_EPOCH"])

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

    def test_guide_gives_each_dialog_control_its_switch(self):
        # The guide's table of the dialog's texts, with their access keys, and
        # the switches: against the dialog in ui/Quorvale.rc, whose controls
        # stand for these switches (the access keys (D), (R), (Q) are not
        # their switch letters).
        switches = {"IDC_MODE_UPPER": "/M:U", "IDC_MODE_LOWER": "/M:L",
                    "IDC_MODE_WORDCAPS": "/M:C", "IDC_MODE_SENTENCECAPS": "/M:S",
                    "IDC_PROCESS_INDEPENDENT_LETTER": "/I", "IDC_PROCESS_ZEN_CHAR": "/Z",
                    "IDC_DISTINGUISHING_CHAR_WIDTH": "/W", "IDC_PROCESS_CASE_MIXED_WORD": "/X",
                    "IDC_PROCESS_URL_STRING": "/U", "IDC_PROCESS_QUOTED_LINE": "/L",
                    "IDC_PROCESS_KEYWORD_FILE": "/K", "IDC_CONSIDER_QUOTATION": "/E",
                    "IDC_CONSIDER_LF_AS_PUNCT": "/F"}
        with open(os.path.join(ROOT, "ui", "Quorvale.rc"), encoding="cp932") as f:
            controls = re.findall(r'AUTO(?:RADIOBUTTON|CHECKBOX)\s+"([^"]*)",\s*(IDC_\w+)', f.read())
        self.assertEqual(sorted(name for _, name in controls), sorted(switches))
        guide = self.archive.read("Quorvale.txt").decode("cp932")
        rows = dict(re.findall(r"^ +(\S.*\([A-Z]\)) +(/M:[A-Z]|/[A-Z])\r$", guide, re.M))
        for text, name in controls:
            with self.subTest(control=name):
                self.assertEqual(rows.get(text.replace("&", "")), switches[name])

    def test_documented_examples_hold_in_the_packaged_filter(self):
        # The examples the README and the guide give, as the user's copy of
        # the filter converts them.
        cases = [("/M:U", b"Hello there", b"Hello THERE"),
                 ("/M:U/X", b"Hello there", b"HELLO THERE"),
                 ("/M:U", b"DON't", b"DON't"),
                 ("/M:U/E", b"DON't", b"DON'T"),
                 ("/M:U", b"write to info@example.com or mailto:info@example.com",
                  b"WRITE TO INFO@EXAMPLE.COM OR mailto:info@example.com")]
        with tempfile.TemporaryDirectory(dir=BUILD) as folder:
            with open(os.path.join(folder, "quorvale-convert.exe"), "wb") as f:
                f.write(self.archive.read("quorvale-convert.exe"))
            for i, (_, text, _) in enumerate(cases):
                with open(os.path.join(folder, "%d.txt" % i), "wb") as f:
                    f.write(text)
            with harness._Slot() as slot:
                env = dict(os.environ, QUORVALE_WINEPREFIX=slot.prefix)
                for i, (switch, text, expected) in enumerate(cases):
                    with self.subTest(switch=switch, text=text):
                        done = subprocess.run(
                            [harness.WINE_RUN, os.path.join(folder, "quorvale-convert.exe"), switch,
                             "%d.txt" % i], cwd=folder, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=240)
                        self.assertEqual(done.returncode, 0, done.stderr)
                        self.assertEqual(done.stdout, expected)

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
