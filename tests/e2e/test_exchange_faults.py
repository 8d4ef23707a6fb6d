"""End-to-end: hosts that misbehave in the exchange of text. The text the
tool works on is the host's whole text or selection, or the read fails; a
write the pane did not take whole is undone; exit code 0 only when the
converted text went back whole. Each row checks the exit code, the box and
the host's final text byte for byte."""
import os
import subprocess
import tempfile
import unittest

import harness

READ_FAILED = "テキストの取得に失敗しました。"
WRITE_FAILED = "テキストの書き戻しに失敗しました。元のテキストはそのままです。"
NOT_RESTORED = "テキストを元に戻せませんでした。Wrenlow で内容を確認してください。"

TEXT = b"hello world, this is the test."
# 250 bytes: words of nine lower-case letters, each behind a blank.
PIECES = bytes((0x20 if i % 10 == 0 else 0x61 + i % 26) for i in range(250))
# A keyword in full-width letters: it makes "ibm" three bytes longer.
WIDE_IBM = "ＩＢＭ\r\n".encode("cp932")


def upper(data):
    return bytes(b - 32 if 0x61 <= b <= 0x7A else b for b in data)


def upper_sjis(data):
    """Upper case of the ASCII letters of a Shift_JIS text, trail bytes left."""
    return "".join(c.upper() if "a" <= c <= "z" else c for c in data.decode("cp932")).encode("cp932")


# Mixed text whose double-byte characters fall on every piece boundary of
# a pane that moves 37 or 256 bytes per message.
MIXED = ("hello 日本語のテキスト world テスト mail ｔｅｓｔ あいう tea\r\n" * 60).encode("cp932")
SPLIT = b"ab\x8c\xea cd"
INVALID = b"abc \x82\x20def \x81\x0aghi"
QUOTED = b"THE END. new START\r\n> QUOTED\r\n# LINE\r\n"


# name: (run arguments, exit code, boxes, the host's final text)
ROWS = {
    # The section holds more than the tool measured: the text grew while
    # the host answered. The pane route reads what the host really holds.
    "section longer, whole": (
        dict(text=TEXT, host_args=["--long-map=4"]),
        0, [], upper(TEXT + b"xxxx")),
    "section longer, selection": (
        dict(text=TEXT, select=(6, 5), host_args=["--long-map=3"]),
        0, [], TEXT[:6] + b"WORLDXXX" + TEXT[11:]),
    # "Selected" over an empty selection: the host's two answers disagree,
    # and nothing is read (not even the section, which would grow it).
    "selected over empty selection, section longer": (
        dict(text=TEXT, select=(6, 0), host_args=["--selstate=1", "--long-map=3"]),
        -1, [READ_FAILED], TEXT),
    # The pane's length answers are low: the text it holds cannot be read
    # whole, so nothing is written.
    "length low, section": (
        dict(text=TEXT, host_args=["--under-report=5"]),
        -1, [READ_FAILED], TEXT),
    "length low, pane": (
        dict(text=TEXT, host_version="0.72.0.6", host_args=["--under-report=5"]),
        -1, [READ_FAILED], TEXT),
    "length 0, pane": (
        dict(text=TEXT, host_version="0.72.0.6", host_args=["--under-report=1000"]),
        -1, [READ_FAILED], TEXT),
    "length low, pieces": (
        dict(text=PIECES, host_version="0.72.0.6", piece=100, host_args=["--under-report=50"]),
        -1, [READ_FAILED], PIECES),
    "length low, pieces, selection": (
        dict(text=PIECES, select=(10, 20), host_version="0.72.0.6", piece=100,
             host_args=["--under-report=50"]),
        -1, [READ_FAILED], PIECES),
    # A deletion of the read in pieces that deletes nothing.
    "clear ignored": (
        dict(text=PIECES, host_version="0.72.0.6", piece=100, host_args=["--ignore-clear"]),
        -1, [READ_FAILED], PIECES),
    # The pane keeps the deletions of the read: the text read whole is put
    # back, and the conversion goes on.
    "undo refused, read": (
        dict(text=PIECES, host_version="0.72.0.6", piece=100, host_args=["--refuse-undo"]),
        0, [], upper(PIECES)),
    "undo refused, read, selection": (
        dict(text=PIECES, select=(10, 20), host_version="0.72.0.6", piece=100,
             host_args=["--refuse-undo"]),
        0, [], PIECES[:10] + upper(PIECES[10:30]) + PIECES[30:]),
    # ... and cannot be put back whole either: the box says so.
    "undo refused, read, put back in part": (
        dict(text=PIECES, host_version="0.72.0.6", piece=100,
             host_args=["--refuse-undo", "--take-limit=200"]),
        -1, [NOT_RESTORED], PIECES[:200]),
    # The pane stops taking the converted text: what it took is undone.
    "write in part, section": (
        dict(text=TEXT, host_args=["--take-limit=10"]),
        -1, [WRITE_FAILED], TEXT),
    "write in part, section, selection": (
        dict(text=TEXT, select=(6, 5), host_args=["--take-limit=27"]),
        -1, [WRITE_FAILED], TEXT),
    "write in part, pieces": (
        dict(text=PIECES, host_version="0.72.0.6", piece=100, host_args=["--take-limit=150"]),
        -1, [WRITE_FAILED], PIECES),
    "write in part, pieces, selection": (
        dict(text=PIECES, select=(5, 240), host_version="0.72.0.5", piece=100,
             host_args=["--take-limit=200"]),
        -1, [WRITE_FAILED], PIECES),
    "keyword grows past the limit": (
        dict(switches=["/M:L", "/K"], text=b"I use ibm pcs.", keywords=WIDE_IBM,
             host_args=["--take-limit=14"]),
        -1, [WRITE_FAILED], b"I use ibm pcs."),
    "keyword grows, no limit": (
        dict(switches=["/M:L", "/K"], text=b"I use IBM PCS.", keywords=WIDE_IBM),
        0, [], "I use ＩＢＭ pcs.".encode("cp932")),
    "write in part, undo refused": (
        dict(text=TEXT, host_args=["--take-limit=10", "--refuse-undo"]),
        -1, [NOT_RESTORED], upper(TEXT[:10])),
    "write in part, pieces, undo refused": (
        dict(text=PIECES, host_version="0.72.0.6", host_args=["--take-limit=100",
                                                              "--refuse-undo"]),
        -1, [NOT_RESTORED], upper(PIECES[:100])),
    # The selection moved while the text was read (the host's text grew
    # and its caret went to 0): the text read would go back elsewhere.
    "selection moves during the read": (
        dict(text=TEXT, select=(6, 5), refuse_map="selection", host_args=["--long-map=3"]),
        -1, [READ_FAILED], TEXT + b"xxx"),
    # Pieces of whole characters, in both directions.
    "pieces end inside a character": (
        dict(text=SPLIT, host_version="0.72.0.6", piece=3),
        0, [], b"AB\x8c\xea CD"),
    "mixed text, pieces of 37": (
        dict(text=MIXED, host_version="0.72.0.6", piece=37),
        0, [], upper_sjis(MIXED)),
    "mixed text, pieces of 256, selection": (
        dict(text=MIXED, select=(6, 2480), host_version="0.72.0.6", piece=256),
        0, [], MIXED[:6] + upper_sjis(MIXED[6:2486]) + MIXED[2486:]),
    "small pieces of double-byte text": (
        dict(text="日a日".encode("cp932"), host_version="0.72.0.6", piece=2),
        0, [], "日a日".encode("cp932")),
    "small pieces of double-byte text, converted": (
        dict(text="日ab日".encode("cp932"), host_version="0.72.0.6", piece=2),
        0, [], "日AB日".encode("cp932")),
    # The section moves bytes unchanged: invalid pairs go through as they are.
    "invalid pairs, section": (
        dict(text=INVALID),
        0, [], b"ABC \x82\x20DEF \x81\x0aGHI"),
    # A host that answers a write as taken and leaves its text as it was.
    "write ignored, section": (
        dict(text=TEXT, host_args=["--write-ignored"]),
        -1, [WRITE_FAILED], TEXT),
    "write ignored, pieces, selection": (
        dict(text=TEXT, select=(6, 5), host_version="0.72.0.6", host_args=["--write-ignored"]),
        -1, [WRITE_FAILED], TEXT),
    # ... or takes it but keeps no undo step: the tool cannot see that.
    "write leaves no undo step": (
        dict(text=TEXT, host_args=["--write-no-undo"]),
        0, [], upper(TEXT)),
    # The user edits the text while the preview is open: nothing is written.
    "preview, text changed, same length": (
        dict(switches=["/M:U", "/P"], text=TEXT, preview="change,ok"),
        -1, [WRITE_FAILED], b"#" + TEXT[1:]),
    "preview, selection typed over, pieces": (
        dict(switches=["/M:U", "/P"], text=TEXT, select=(6, 5), host_version="0.72.0.6",
             preview="type,ok"),
        -1, [WRITE_FAILED], TEXT[:6] + b"Z" + TEXT[11:]),
    "preview, nothing changed": (
        dict(switches=["/M:U", "/P"], text=TEXT, select=(6, 5), preview="ok"),
        0, [], TEXT[:6] + b"WORLD" + TEXT[11:]),
    # The read's deletions stay in the history (undo refused, the text put
    # back whole); a later failure says the history could not be restored.
    "undo refused, read, text changed in the preview": (
        dict(switches=["/M:U", "/P"], text=PIECES, host_version="0.72.0.6", piece=100,
             host_args=["--refuse-undo"], preview="change,ok"),
        -1, [NOT_RESTORED], b"#" + PIECES[1:]),
    # A host that stops answering: the tool gives up on it after its time
    # limit; the box then has no owner (showing it would wait for the host).
    "host hangs in the read, pieces": (
        dict(text=TEXT, host_version="0.72.0.6", host_args=["--hang-on=WM_GETTEXT"]),
        -1, [READ_FAILED], TEXT),
    "host hangs in the read, section": (
        dict(text=TEXT, host_args=["--hang-on=HM_GETTEXTMAP"]),
        -1, [READ_FAILED], TEXT),
    "host hangs in the check before the write": (
        dict(switches=["/M:U", "/P"], text=TEXT, preview="ok",
             host_args=["--hang-on=HM_GETTEXTMAP:2"]),
        -1, [WRITE_FAILED], TEXT),
    "host hangs in the write": (
        dict(text=TEXT, host_args=["--hang-on=HM_SETTEXTMAP"]),
        -1, [NOT_RESTORED], TEXT),
    "host hangs in the read-back": (
        dict(text=TEXT, host_args=["--hang-on=HM_GETTEXTMAP:2"]),
        -1, [NOT_RESTORED], upper(TEXT)),
    # The host's ini file as the profile functions read it (the filter reads
    # it the same way): lines that end in CR alone, and only the first of two
    # sections of one name.
    "host ini with CR-only lines": (
        dict(switches=["/M:S"], text=QUOTED, host_ini=b"[Option]\rInyouhu=#\r"),
        0, [], b"The end. New start\r\n> quoted\r\n# LINE\r\n"),
    "host ini, the second of two sections": (
        dict(switches=["/M:S"], text=QUOTED,
             host_ini=b"[Option]\r\nOther=1\r\n[option]\r\nInyouhu=#\r\n"),
        0, [], b"The end. New start\r\n> QUOTED\r\n# line\r\n"),
}

# The host's undo history at the end: one step for a conversion taken in one
# message, one per piece otherwise (edit-control messages offer no way to
# join them), none when a failed one was undone.
UNDO = {
    "section longer, whole": 2, "section longer, selection": 2,
    "length low, section": 0, "write in part, section": 0,
    "write in part, pieces": 0, "keyword grows, no limit": 1,
    "selection moves during the read": 1, "pieces end inside a character": 3,
    "small pieces of double-byte text": 3, "invalid pairs, section": 1,
    "write ignored, section": 0, "write ignored, pieces, selection": 0,
    "write leaves no undo step": 0, "preview, text changed, same length": 1,
    "preview, nothing changed": 1, "host hangs in the read, section": 0,
    "host hangs in the check before the write": 0, "host hangs in the write": 0,
    "host hangs in the read-back": 1,
}


class ExchangeFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cases = []
        for args, _, _, _ in ROWS.values():
            case = dict(switches=["/M:U"])
            case.update(args)
            cases.append(case)
        cases.append(dict(switches=["/M:U"], text=TEXT, host_args=["--no-such-knob"]))
        results = harness.run_many(cases)
        cls.results = dict(zip(ROWS, results))
        cls.bad_knob = results[-1]
        # HostRun.exe itself, given an argument it does not know.
        cls.hostrun_out = tempfile.mkdtemp(prefix="hostrun-", dir=harness.pool_dir())
        with harness._Slot() as slot:
            env = dict(os.environ, QUORVALE_WINEPREFIX=slot.prefix)
            env.pop("DISPLAY", None)
            cls.hostrun_code = subprocess.run(
                [harness.WINE_RUN, harness.testhost_exe("HostRun.exe"),
                 "--out=" + harness.windows_path(cls.hostrun_out), "--no-such-argument"],
                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                timeout=120).returncode

    def test_rows(self):
        for name, (_, exit_code, boxes, text) in ROWS.items():
            with self.subTest(name):
                r = self.results[name]
                self.assertEqual(r.errors, [], name)
                self.assertEqual(r.exit_code, exit_code, name)
                self.assertEqual([b["text"] for b in r.boxes], boxes, name)
                owner = "none" if name.startswith("host hangs") else "host"
                for box in r.boxes:
                    self.assertEqual((box["caption"], box["icon"], box["owner"]),
                                     ("Quorvale", "error", owner), name)
                self.assertEqual(r.text, text, name)
                if name in UNDO:
                    self.assertEqual(r.undo, UNDO[name], name)

    def test_failed_reads_write_nothing(self):
        for name, (_, _, boxes, _) in ROWS.items():
            if boxes == [READ_FAILED]:
                with self.subTest(name):
                    names = [e.name for e in self.results[name].log]
                    self.assertNotIn("EM_REPLACESEL", names)
                    self.assertNotIn("HM_SETTEXTMAP", names)

    def test_a_deletion_that_deleted_nothing_is_not_undone(self):
        # Undoing it would undo an edit of the user's.
        names = [e.name for e in self.results["clear ignored"].log]
        self.assertEqual(names.count("WM_CLEAR"), 1)
        self.assertNotIn("EM_UNDO", names)

    def test_a_failed_write_restores_the_selection(self):
        self.assertEqual(self.results["write in part, section, selection"].selection, [6, 5])
        self.assertEqual(self.results["write in part, pieces, selection"].selection, [5, 240])

    def test_unknown_host_knob_is_an_error(self):
        self.assertTrue(any("--no-such-knob" in e for e in self.bad_knob.errors),
                        self.bad_knob.errors)
        self.assertIsNone(self.bad_knob.exit_code)

    def test_unknown_hostrun_argument_is_an_error(self):
        self.assertEqual(self.hostrun_code, 2)
        with open(os.path.join(self.hostrun_out, "watch"), "rb") as f:
            self.assertIn(b"error\tunknown argument --no-such-argument", f.read())


if __name__ == "__main__":
    unittest.main()
