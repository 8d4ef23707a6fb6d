"""End-to-end: the real Quorvale.exe started by the stand-in host under Wine.

Every case is one invocation through scripts/run-in-host (see harness.py).
The cases run side by side in setUpClass; each test then checks its rows.
"""
import os
import pwd
import shutil
import tempfile
import unittest

import harness

ATTACH_FAILED = "Wrenlow の捕捉に失敗しました。"
READ_FAILED = "テキストの取得に失敗しました。"
SJ = "cp932"


def sj(text):
    return text.encode(SJ)


# 250 bytes: words of nine lower-case letters, each behind a blank.
PIECES_TEXT = bytes(
    (0x20 if i % 10 == 0 else 0x61 + i % 26) for i in range(250))


def upper_ascii(data):
    return bytes(b - 32 if 0x61 <= b <= 0x7A else b for b in data)


def names(result, window=None):
    return [e.name for e in result.log if window is None or e.window == window]


# The section exchanges of a verified write: read, write, read back.
VERIFIED_MAPS = ["HM_GETTEXTMAP", "HM_SETTEXTMAP", "HM_GETTEXTMAP"]
# The selection state, the read, the state asked again (a host that has
# stopped working answers 0, "selected", to it), the write and the read-back.
CHECKED_MAPS = ["HM_GETSELSTATE", "HM_GETTEXTMAP", "HM_GETSELSTATE", "HM_SETTEXTMAP",
                "HM_GETTEXTMAP"]


def private_messages(result):
    return [e.name for e in result.log if e.name.startswith("HM_")]


class Folders:
    """Files the tool reads through a host path: they must exist before the
    runs, in folders that Wine sees through its Z: drive."""

    def __init__(self):
        base = os.path.join(harness.pool_dir(), "fixtures")
        os.makedirs(base, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="tool-", dir=base)

    def file(self, relative, data):
        path = os.path.join(self.root, *relative.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def win(self, relative):
        return harness.windows_path(os.path.join(self.root, *relative.split("/")))

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def user_name():
    return os.environ.get("USER") or pwd.getpwuid(os.getuid()).pw_name


# A text whose first line begins with "#" and whose second begins with ">":
# with "Inyouhu=#" only the first is a quoted line, with the built-in marks
# only the second.
QUOTE_TEXT = b"# KEEP THIS LINE\r\n> AND THIS ONE\r\nLAST LINE."
QUOTE_FROM_INI = b"# KEEP THIS LINE\r\n> and this one\r\nlast line."
QUOTE_BUILT_IN = b"# keep this line\r\n> AND THIS ONE\r\nlast line."
HASH_INI = b"[Option]\r\nInyouhu=#\r\n"


class ToolEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        f = cls.folders = Folders()
        user = user_name()
        # A host folder of one's own, named to the tool by the host's
        # executable-name window: with the marker usr.txt and no per-user ini.
        f.file("marker/usr.txt", b"")
        f.file("marker/Wrenlow.ini", b"[Option]\r\nInyouhu=>\r\n")
        # With the per-user ini present (and usr.ini allowing it).
        f.file("peruser/usr.ini", b"[INI]\r\nUserIni=1\r\n")
        f.file("peruser/usr/%s/Wrenlow.ini" % user, HASH_INI)
        f.file("peruser/Wrenlow.ini", b"[Option]\r\nInyouhu=>\r\n")
        # usr.ini turns the per-user files off: the ini beside the host counts.
        f.file("userini0/usr.ini", b"[INI]\r\nUserIni=0\r\n")
        f.file("userini0/usr.txt", b"")
        f.file("userini0/usr/%s/Wrenlow.ini" % user, b"[Option]\r\nInyouhu=>\r\n")
        f.file("userini0/Wrenlow.ini", HASH_INI)
        # A folder whose name ends in a double-byte character with the trail
        # byte 0x5C (表 is 0x95 0x5C): no separator inside it.
        f.file("表/Wrenlow.ini", HASH_INI)
        # The control: a double-byte folder name without that trail byte.
        f.file("日本/Wrenlow.ini", HASH_INI)
        # An executable whose own name ends in 表: only the per-user ini
        # tells where the name begins (a split at the trail byte would look
        # for usr\ inside a folder "表" and find nothing).
        f.file("trail5c/usr/%s/表.ini" % user, HASH_INI)
        f.file("custom.ini", HASH_INI)

        WRAPPER = os.path.join(harness.build_dir(), "testhost", "WrapperTool.exe")
        TOOL = '"%s"' % harness.windows_path(harness.tool_exe())
        hello = b"HELLO WORLD. THIS IS A TEST."
        mixed = b"one TWO three FOUR"
        long_dir = "Z:\\" + "\\".join(["d" * 60] * 5)   # 300 bytes and more
        cls.cases = {
            # The typical invocation: selection, sentence caps, the section.
            "typical": dict(switches=["/M:S"], text=hello, select=(0, 28)),
            "whole": dict(switches=["/M:U"], text=b"hello world. bye.", select=(3, 0)),
            "v0.72.0.5": dict(switches=["/M:L"], text=mixed, select=(4, 3), host_version="0.72.0.5"),
            "v0.72.0.6": dict(switches=["/M:L"], text=mixed, select=(4, 3), host_version="0.72.0.6"),
            "v0.73.0.1": dict(switches=["/M:L"], text=mixed, select=(4, 3), host_version="0.73.0.1"),
            "vnone": dict(switches=["/M:L"], text=mixed, select=(4, 3), host_version="none"),
            # The version comes from the executable the path window names.
            "empty exe name": dict(switches=["/M:L"], text=mixed, select=(4, 3),
                                   host_args=["--exe-name="]),
            "exe from process": dict(switches=["/M:L"], text=mixed, select=(4, 3),
                                     host_args=["--no-exe-name", "--no-ini-path"],
                                     host_ini=HASH_INI),
            # The host answers 2: read as a selection.
            "selstate 2": dict(switches=["/M:L"], text=b"ABC DEF", select=(4, 3),
                               host_version="0.72.0.6", host_args=["--selstate=2"]),
            # ... while nothing is selected in the pane: the two answers
            # disagree, and nothing is read.
            "selstate 2, empty selection": dict(switches=["/M:L"], text=b"ABC DEF", select=(0, 0),
                                                host_version="0.72.0.6",
                                                host_args=["--selstate=2"]),
            "refused selection map": dict(switches=["/M:L"], text=mixed, select=(4, 3),
                                          refuse_map="selection"),
            "read in pieces": dict(switches=["/M:U"], text=PIECES_TEXT, select=(10, 20),
                                   host_version="0.72.0.6", piece=100),
            "write in pieces": dict(switches=["/M:U"], text=PIECES_TEXT, select=(0, 0),
                                    host_version="0.72.0.6", piece=100),
            "write selection in pieces": dict(switches=["/M:U"], text=PIECES_TEXT,
                                              select=(5, 240), host_version="0.72.0.5",
                                              piece=100),
            "empty pane": dict(switches=["/M:U"], text=b"", host_version="0.72.0.6", piece=100),
            # The host writes fewer bytes into the section than it measured.
            "short section": dict(switches=["/M:U"], text=b"hello world", select=(0, 0),
                                  host_args=["--short-map=5"]),
            # The whole text comes short and the selection lies past its end.
            "short whole, selection cut": dict(switches=["/M:U"], text=b"abcdefghij klmnop",
                                               select=(11, 6), refuse_map="selection",
                                               host_args=["--short-map=13"]),
            # A text that holds a NUL cannot pass whole: the read fails.
            "nul, pieces": dict(switches=["/M:U"], text=b"abc\0def ghi", select=(0, 0),
                                host_version="0.72.0.6"),
            "nul, section": dict(switches=["/M:U"], text=b"abc\0def ghi", select=(0, 0)),
            "nul, selection": dict(switches=["/M:U"], text=b"xx abc\0def ghi", select=(3, 8)),
            # The pane gives no text at all although it holds some.
            "pane gives nothing": dict(switches=["/M:U"], text=b"hello world", select=(0, 0),
                                       host_version="0.72.0.6", host_args=["--get-piece=0"]),
            "pane gives nothing, selection": dict(switches=["/M:U"], text=b"hello world",
                                                  select=(6, 5), host_version="0.72.0.6",
                                                  host_args=["--get-piece=0"]),
            # The tool's own run time without a host, and with "oniwnd0" in
            # front and no host behind it, which ends the polling at once.
            "no host": dict(no_host=True, tool=WRAPPER,
                            raw_tail="--elapsed=%s %s /M:S /Q" % (f.win("no-host.ms"), TOOL)),
            "oniwnd0 alone": dict(no_host=True, front_window=True, tool=WRAPPER,
                                  raw_tail="--elapsed=%s %s /M:S" % (f.win("oniwnd0.ms"), TOOL)),
            "oniwnd0 before host": dict(switches=["/M:U"], text=b"abc", front_window=True),
            "pane 1 s late": dict(switches=["/M:U"], text=b"abc", host_args=["--pane-delay=1000"]),
            "no pane": dict(switches=["/M:U"], text=b"abc", host_args=["--pane-delay=6000"]),
            "two panes": dict(switches=["/M:U"], text=b"abc", host_args=["--second-pane"]),
            "quotes via ini window": dict(switches=["/M:L"], text=QUOTE_TEXT,
                                          host_args=["--ini-path=" + f.win("custom.ini")]),
            "quotes via computed path": dict(switches=["/M:L"], text=QUOTE_TEXT,
                                             host_ini=HASH_INI, host_args=["--no-ini-path"]),
            "quotes built in": dict(switches=["/M:L"], text=QUOTE_TEXT,
                                    host_args=["--ini-path=" + f.win("missing.ini")]),
            "quotes per-user ini": dict(switches=["/M:L"], text=QUOTE_TEXT, host_args=[
                "--exe-name=" + f.win("peruser/Wrenlow.exe"), "--no-ini-path"]),
            # The marker names the per-user file, which does not exist: the
            # built-in marks apply although an ini lies beside the host.
            "quotes per-user marker": dict(switches=["/M:L"], text=QUOTE_TEXT, host_args=[
                "--exe-name=" + f.win("marker/Wrenlow.exe"), "--no-ini-path"]),
            "quotes UserIni=0": dict(switches=["/M:L"], text=QUOTE_TEXT, host_args=[
                "--exe-name=" + f.win("userini0/Wrenlow.exe"), "--no-ini-path"]),
            "quotes double-byte folder": dict(switches=["/M:L"], text=QUOTE_TEXT, host_args=[
                "--exe-name=" + f.win("日本/Wrenlow.exe"), "--no-ini-path"]),
            "quotes trail byte 5C": dict(switches=["/M:L"], text=QUOTE_TEXT, host_args=[
                "--exe-name=" + f.win("表/Wrenlow.exe"), "--no-ini-path"]),
            "quotes trail byte 5C in the name": dict(switches=["/M:L"], text=QUOTE_TEXT, host_args=[
                "--exe-name=" + f.win("trail5c/表.exe"), "--no-ini-path"]),
            "long exe path": dict(switches=["/M:L"], text=QUOTE_TEXT, host_args=[
                "--exe-name=" + long_dir + "\\Wrenlow.exe", "--no-ini-path"]),
            # Another process made the exchange section before the tool.
            "section exists": dict(text=mixed, select=(4, 3), tool=WRAPPER,
                                   raw_tail="--hold-section %s /M:L" % TOOL),
            "keywords": dict(switches=["/M:L", "/K"], text=b"I LOVE MY IPHONE AND LINUX.",
                             keywords=b"iPhone\r\nLinux\r\n"),
            "bad switch, cancel": dict(switches=["/M:S", "/Q"], text=hello, select=(0, 28),
                                       dialog="cancel"),
            "bad switch, ok": dict(switches=["/M:S", "/Q"], text=b"hello WORLD. bye",
                                   dialog="mode=0,ok"),
            "dialog closed": dict(switches=["/D"], text=hello, select=(0, 28), dialog="close"),
        }
        order = list(cls.cases)
        results = harness.run_many([cls.cases[name] for name in order])
        cls.results = dict(zip(order, results))

    @classmethod
    def tearDownClass(cls):
        cls.folders.remove()

    def result(self, name):
        r = self.results[name]
        self.assertEqual(r.errors, [], "%s: %r" % (name, r))
        return r

    def assertConverted(self, name, text, selection=None):
        r = self.result(name)
        self.assertEqual(r.exit_code, 0, name)
        self.assertEqual(r.boxes, [], name)
        self.assertEqual(r.text, text, name)
        if selection is not None:
            self.assertEqual(r.selection, list(selection), name)
        return r

    def assertFailedUntouched(self, name, boxes):
        r = self.result(name)
        self.assertEqual(r.exit_code, -1, name)
        self.assertEqual([b["text"] for b in r.boxes], boxes, name)
        for box in r.boxes:
            self.assertEqual((box["caption"], box["icon"]), ("Quorvale", "error"), name)
        case = self.cases[name]
        if not case.get("no_host"):
            self.assertEqual(r.text, case["text"], name)
            self.assertNotIn("EM_REPLACESEL", names(r), name)
            self.assertNotIn("HM_SETTEXTMAP", names(r), name)
        return r

    def test_typical_invocation(self):
        r = self.assertConverted("typical", b"Hello world. This is A test.", (0, 28))
        # The read, the write and the read-back.
        self.assertEqual(private_messages(r), CHECKED_MAPS)
        get, put, back = [e for e in r.log if e.name in ("HM_GETTEXTMAP", "HM_SETTEXTMAP")]
        self.assertEqual((get.wparam, put.wparam, put.lparam, back.wparam), (1, 1, 28, 1))
        self.assertNotIn("WM_GETTEXT", names(r, "pane"))

    def test_whole_text_leaves_caret_at_0(self):
        r = self.assertConverted("whole", b"HELLO WORLD. BYE.", (0, 0))
        get, put, _ = [e for e in r.log if e.name in ("HM_GETTEXTMAP", "HM_SETTEXTMAP")]
        self.assertEqual((get.wparam, put.wparam), (0, 0))
        last = r.log[-1]
        self.assertEqual((last.name, last.wparam, last.lparam), ("EM_SETSEL", 0, 0))

    def test_host_versions_gate_the_private_messages(self):
        rows = [
            ("v0.72.0.5", []),
            ("v0.72.0.6", ["HM_GETSELSTATE", "HM_GETSELSTATE"]),
            ("v0.73.0.1", CHECKED_MAPS),
            ("vnone", []),
            ("empty exe name", []),
            ("exe from process", CHECKED_MAPS),
        ]
        for name, private in rows:
            with self.subTest(name):
                r = self.assertConverted(name, b"one two three FOUR", (4, 3))
                self.assertEqual(private_messages(r), private)
                by_pane = "WM_GETTEXT" in names(r, "pane")
                self.assertEqual(by_pane, "HM_GETTEXTMAP" not in private)
                self.assertTrue(all(e.detail.get("note") != "unanswered" for e in r.log))

    def test_out_of_range_selection_state_reads_the_selection(self):
        r = self.assertConverted("selstate 2", b"ABC def", (4, 3))
        self.assertIn("HM_GETSELSTATE", names(r))
        self.assertEqual(names(r, "pane").count("EM_REPLACESEL"), 1)
        # "Selected" over an empty selection converts neither the empty
        # selection (nothing, reported as done) nor the whole text (more
        # than the host says is meant): the read fails.
        r = self.assertFailedUntouched("selstate 2, empty selection", [READ_FAILED])
        self.assertNotIn("WM_GETTEXT", names(r, "pane"))

    def test_refused_selection_map_cuts_from_the_whole_text(self):
        r = self.assertConverted("refused selection map", b"one two three FOUR", (4, 3))
        maps = [(e.name, e.wparam, e.result) for e in r.log if e.name.startswith("HM_") and
                e.name != "HM_GETSELSTATE"]
        read = [("HM_GETTEXTMAP", 1, 0), ("HM_GETTEXTMAP", 0, 1)]
        self.assertEqual(maps, read + [("HM_SETTEXTMAP", 1, 1)] + read)
        self.assertNotIn("WM_GETTEXT", names(r, "pane"))

    def test_read_in_pieces_restores_the_host_text(self):
        expected = PIECES_TEXT[:10] + upper_ascii(PIECES_TEXT[10:30]) + PIECES_TEXT[30:]
        r = self.assertConverted("read in pieces", expected, (10, 20))
        pane = [e for e in r.log if e.window == "pane"]
        # The request that should reach the end asks for one byte more: a
        # pane that holds more than it measured would show it there.
        # Two reads: the text and the read-back of the write.
        self.assertEqual([e.wparam for e in pane if e.name == "WM_GETTEXT"], [252, 101, 52] * 2)
        self.assertEqual([(e.wparam, e.lparam) for e in pane if e.name == "EM_SETSEL"][:3],
                         [(0, 100), (0, 100), (10, 30)])
        seq = [e.name for e in pane if e.name in ("WM_CLEAR", "EM_UNDO", "EM_REPLACESEL")]
        read = ["WM_CLEAR", "WM_CLEAR", "EM_UNDO", "EM_UNDO"]
        self.assertEqual(seq, read + ["EM_REPLACESEL"] + read)

    def test_write_in_pieces(self):
        r = self.assertConverted("write in pieces", upper_ascii(PIECES_TEXT), (0, 0))
        self.assertEqual(names(r, "pane").count("EM_REPLACESEL"), 3)
        expected = PIECES_TEXT[:5] + upper_ascii(PIECES_TEXT[5:245]) + PIECES_TEXT[245:]
        r = self.assertConverted("write selection in pieces", expected, (5, 240))
        self.assertEqual(names(r, "pane").count("EM_REPLACESEL"), 3)

    def test_existing_section_is_left_alone(self):
        # Neither its text read nor a write past its end: the pane route.
        r = self.assertConverted("section exists", b"one two three FOUR", (4, 3))
        self.assertEqual(private_messages(r), ["HM_GETSELSTATE", "HM_GETSELSTATE"])
        self.assertIn("WM_GETTEXT", names(r, "pane"))
        self.assertIn("EM_REPLACESEL", names(r, "pane"))

    def test_empty_pane(self):
        r = self.assertConverted("empty pane", b"", (0, 0))
        self.assertNotIn("WM_CLEAR", names(r))
        self.assertNotIn("EM_UNDO", names(r))

    def test_short_section_text_falls_back_to_the_pane(self):
        # The host wrote 5 of the 11 bytes it holds into the section: those
        # cannot stand for the whole text, so the pane gives it instead.
        r = self.assertConverted("short section", b"HELLO WORLD", (0, 0))
        self.assertIn("WM_GETTEXT", names(r, "pane"))
        put = [e for e in r.log if e.name == "HM_SETTEXTMAP"]
        self.assertEqual([(e.wparam, e.lparam) for e in put], [(0, 11)])
        # The selection refused, the whole text short in the section: the
        # selection is cut out of the pane's whole text.
        self.assertConverted("short whole, selection cut", b"abcdefghij KLMNOP", (11, 6))

    def test_text_holding_a_nul_is_a_failed_read(self):
        for name in ("nul, pieces", "nul, section", "nul, selection"):
            with self.subTest(name):
                self.assertFailedUntouched(name, [READ_FAILED])

    def test_text_kept_back_by_the_pane_is_a_failed_read(self):
        for name in ("pane gives nothing", "pane gives nothing, selection"):
            with self.subTest(name):
                r = self.assertFailedUntouched(name, [READ_FAILED])
                self.assertEqual(r.boxes[0]["owner"], "host")

    def test_no_host_in_front(self):
        # The switches are never parsed: no box about /Q.
        for name in ("no host", "oniwnd0 alone"):
            r = self.assertFailedUntouched(name, [ATTACH_FAILED])
            self.assertEqual(r.boxes[0]["owner"], "none")
        # Both show the same box; the difference is the wait of 50 polls
        # 50 ms apart for a host to come to the front. The wait itself runs
        # to a deadline, so the run without a host takes about 2.45 s at least
        # however loaded the machine; the difference between the two runs
        # also carries their start-up times, which vary under load by some
        # hundreds of milliseconds, so its lower bound leaves room for that.
        with open(os.path.join(self.folders.root, "no-host.ms")) as a, \
                open(os.path.join(self.folders.root, "oniwnd0.ms")) as b:
            alone, front = float(a.read()), float(b.read())
        self.assertGreaterEqual(alone, 2400)
        self.assertGreater(alone - front, 1500)
        self.assertLess(alone - front, 3500)

    def test_found_behind_oniwnd0_and_late_pane(self):
        for name in ("oniwnd0 before host", "pane 1 s late"):
            with self.subTest(name):
                self.assertConverted(name, b"ABC", (0, 0))

    def test_pane_that_never_comes(self):
        r = self.result("no pane")
        self.assertEqual(r.exit_code, -1)
        self.assertEqual([(b["text"], b["owner"]) for b in r.boxes], [(ATTACH_FAILED, "none")])
        self.assertEqual([e for e in r.log if e.window in ("pane", "main")], [])

    def test_two_panes_first_one_used(self):
        r = self.assertConverted("two panes", b"ABC", (0, 0))
        self.assertEqual([e for e in r.log if e.window == "pane2"], [])

    def test_quote_marks_from_the_host_ini(self):
        rows = [
            ("quotes via ini window", QUOTE_FROM_INI),
            ("quotes via computed path", QUOTE_FROM_INI),
            ("quotes built in", QUOTE_BUILT_IN),
            ("quotes per-user ini", QUOTE_FROM_INI),
            ("quotes per-user marker", QUOTE_BUILT_IN),
            ("quotes UserIni=0", QUOTE_FROM_INI),
            ("quotes double-byte folder", QUOTE_FROM_INI),
            ("quotes trail byte 5C", QUOTE_FROM_INI),
            ("quotes trail byte 5C in the name", QUOTE_FROM_INI),
            # A path past 260 bytes: no overflow and no crash. Wine's profile
            # functions cannot open so long a path, so the built-in marks apply.
            ("long exe path", QUOTE_BUILT_IN),
        ]
        # Wine reaches a file under a double-byte folder name only when the
        # Linux locale of its code page exists; scripts/setup generates it.
        for name, expected in rows:
            with self.subTest(name):
                self.assertConverted(name, expected, (0, 0))

    def test_keyword_file_beside_the_tool(self):
        self.assertConverted("keywords", b"I love my iPhone and Linux.", (0, 0))

    def test_unrecognised_switch_then_the_dialog(self):
        r = self.result("bad switch, ok")
        self.assertEqual(r.exit_code, 0)
        self.assertEqual([(b["text"], b["owner"]) for b in r.boxes],
                         [("2 番目の引数が認識できません： '/Q'", "host")])
        self.assertIsNotNone(r.dialog)
        self.assertEqual(r.text, b"HELLO WORLD. BYE")

    def test_failures_leave_the_host_text(self):
        r = self.assertFailedUntouched("bad switch, cancel",
                                       ["2 番目の引数が認識できません： '/Q'"])
        self.assertEqual(r.boxes[0]["owner"], "host")
        self.assertIsNotNone(r.dialog)
        r = self.assertFailedUntouched("dialog closed", [])
        self.assertIsNotNone(r.dialog)


if __name__ == "__main__":
    unittest.main()
