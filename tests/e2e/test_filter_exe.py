"""The exe filter, quorvale-convert.exe, under Wine with code page 932: it
converts exactly the FILE named whatever characters its name holds (never a
file that the ANSI code page's best fit names instead), follows a symbolic
link in place and leaves no new file behind on Ctrl+C, takes the tool's
Quorvale.kwd beside it, stops at its own limit of 128 MiB and names a bad
switch letter.

Uses the Win32 tree of QUORVALE_BUILD (default build/win32).
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness

BUILD = harness.build_dir()
FILTER = os.path.join(BUILD, "cli", "quorvale-convert.exe")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def processes_in(folder, program):
    """The processes of `program` whose current folder is `folder` (the exe
    is not a child of the wine command that started it)."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    # The Windows process itself, not the scripts that start it.
                    if not f.read().split(b"\0")[0].endswith(program.encode()):
                        continue
                if os.path.realpath("/proc/%s/cwd" % entry) == os.path.realpath(folder):
                    found.append(int(entry))
            except OSError:
                pass
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


class FilterExeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(dir=BUILD)
        self.addCleanup(shutil.rmtree, self.folder, True)

    def run_filter(self, *args, program=FILTER, stdin=None):
        with harness._Slot() as slot:
            env = dict(os.environ, QUORVALE_WINEPREFIX=slot.prefix)
            return subprocess.run([harness.WINE_RUN, program] + list(args), cwd=self.folder,
                                  env=env, input=stdin, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=240)

    def test_converts_exactly_the_files_named(self):
        # Each pair: the file named, and the file the best fit would name.
        files = {
            "\u00e9.txt": b"accent\r\n",            # é: best fit e
            "e.txt": b"plain e\r\n",
            "a\u00a5b.txt": b"yen sign\r\n",        # ¥: best fit \, the folder a
            "\ud55c.txt": b"hangul\r\n",            # outside code page 932: best fit ?
        }
        os.mkdir(os.path.join(self.folder, "a"))
        write(os.path.join(self.folder, "a", "b.txt"), b"in a folder\r\n")
        for name, data in files.items():
            write(os.path.join(self.folder, name), data)
        done = self.run_filter("/M:U", "--in-place", "\u00e9.txt", "a\u00a5b.txt", "\ud55c.txt")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read(os.path.join(self.folder, "\u00e9.txt")), b"ACCENT\r\n")
        self.assertEqual(read(os.path.join(self.folder, "a\u00a5b.txt")), b"YEN SIGN\r\n")
        self.assertEqual(read(os.path.join(self.folder, "\ud55c.txt")), b"HANGUL\r\n")
        self.assertEqual(read(os.path.join(self.folder, "e.txt")), b"plain e\r\n")
        self.assertEqual(read(os.path.join(self.folder, "a", "b.txt")), b"in a folder\r\n")
        self.assertEqual(sorted(os.listdir(self.folder)),
                         sorted(list(files) + ["a"]))
        # To stdout as well, by the same wide name.
        done = self.run_filter("/M:L", "\u00e9.txt")
        self.assertEqual((done.returncode, done.stdout), (0, b"accent\r\n"), done.stderr)

    def test_refuses_an_engine_file_the_code_page_cannot_spell(self):
        # The engine opens the keyword file by its ANSI name: ü would become u.
        write(os.path.join(self.folder, "\u00fc.kwd"), b"Umlaut\r\n")
        write(os.path.join(self.folder, "u.kwd"), b"Other\r\n")
        done = self.run_filter("/M:L/K", "--keywords", "\u00fc.kwd", stdin=b"OTHER UMLAUT")
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stdout, b"")
        self.assertIn(b"cannot spell", done.stderr)

    def test_in_place_follows_a_symbolic_link(self):
        write(os.path.join(self.folder, "target.txt"), b"target text\r\n")
        os.symlink("target.txt", os.path.join(self.folder, "link.txt"))
        done = self.run_filter("/M:U", "--in-place", "link.txt")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.islink(os.path.join(self.folder, "link.txt")))
        self.assertEqual(read(os.path.join(self.folder, "target.txt")), b"TARGET TEXT\r\n")
        self.assertEqual(sorted(os.listdir(self.folder)), ["link.txt", "target.txt"])

    def test_ctrl_c_while_writing_in_place_removes_the_new_file(self):
        # Wine hands SIGINT to the console's control handlers as Ctrl+C. The
        # signal goes to the exe's process once its new file exists (a large
        # file, so that its write takes a while); a run that ends first is
        # tried again.
        big = os.path.join(self.folder, "big.txt")
        data = b"a" * (96 << 20)
        for attempt in range(5):
            write(big, data)
            with harness._Slot() as slot:
                env = dict(os.environ, QUORVALE_WINEPREFIX=slot.prefix)
                process = subprocess.Popen([harness.WINE_RUN, FILTER, "/M:U", "--in-place",
                                            "big.txt"], cwd=self.folder, env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                sent = self.interrupt_once_writing(process)
                code = process.wait(timeout=240)
            if sent and read(big) != data.upper():
                break
        else:
            self.fail("the exe was never caught while writing its new file")
        self.assertNotEqual(code, 0)
        self.assertEqual(os.listdir(self.folder), ["big.txt"])
        self.assertEqual(read(big), data)

    def interrupt_once_writing(self, process):
        """Sends SIGINT to the exe that `process` started as soon as its new
        file exists; False when the process ended before."""
        while process.poll() is None:
            if any(name.startswith("big.txt.quorvale-") for name in os.listdir(self.folder)):
                for pid in processes_in(self.folder, "quorvale-convert.exe"):
                    os.kill(pid, signal.SIGINT)
                    return True
            time.sleep(0.002)
        return False

    def test_uses_the_tool_keyword_file_beside_it(self):
        program = os.path.join(self.folder, "quorvale-convert.exe")
        shutil.copy(FILTER, program)
        write(os.path.join(self.folder, "Quorvale.kwd"), b"JavaScript\r\nTokyo\r\n")
        write(os.path.join(self.folder, "in.txt"), b"I LIVE IN TOKYO AND WRITE JAVASCRIPT\r\n")
        done = self.run_filter("/M:L/K", "in.txt", program=program)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, b"I live in Tokyo and write JavaScript\r\n")

    def test_stops_at_its_limit(self):
        big = os.path.join(self.folder, "big.txt")
        with open(big, "wb") as f:
            f.truncate((128 << 20) + 1)
        done = self.run_filter("/M:U", "big.txt")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"'big.txt' is larger than the 128 MiB that one conversion can hold",
                      done.stderr)
        done = self.run_filter("/M:U", "--", "/dev/zero")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"is larger than the 128 MiB that one conversion can hold", done.stderr)
        self.assertEqual(done.stdout, b"")

    def test_names_the_bad_letter(self):
        done = self.run_filter("/M:S", "/IQZ", stdin=b"text")
        self.assertEqual(done.returncode, 2)
        lines = done.stderr.decode("ascii").splitlines()
        self.assertEqual(lines[0], "quorvale-convert: unrecognised letter 'Q' in '/IQZ'")
        self.assertEqual(len(lines), 2)
        self.assertIn("--help", lines[1])


if __name__ == "__main__":
    unittest.main()
