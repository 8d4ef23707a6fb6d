"""End-to-end: the preview of the conversion (option P) in the real
Quorvale.exe under the stand-in host: what it marks, how each answer ends the
invocation, and its place after the settings dialog.

The marks come back from run-in-host as [start, end] byte offsets into the
converted text. For texts whose conversion changes letter case only, the
expected marks are computed here from the rule the window shows: every run of
letters (either width, with the apostrophes behind a letter) of the
converted text in which some byte changed.
"""
import unittest

import harness

SJ = "cp932"
COUNT_NONE = "変更する語はありません。"


def sj(text):
    return text.encode(SJ)


def count_line(n):
    return "%d 語を変更します。" % n


def is_pair(data, i):
    lead = data[i]
    return ((0x81 <= lead <= 0x9F or 0xE0 <= lead <= 0xFC) and i + 1 < len(data)
            and 0x40 <= data[i + 1] <= 0xFC and data[i + 1] != 0x7F)


def letter(data, i, width):
    if width == 1:
        return 0x41 <= data[i] <= 0x5A or 0x61 <= data[i] <= 0x7A
    code = data[i] << 8 | data[i + 1]
    return 0x8260 <= code <= 0x8279 or 0x8281 <= code <= 0x829A


def apostrophe(data, i, width):
    return data[i] == 0x27 if width == 1 else (data[i] << 8 | data[i + 1]) == 0x8166


def case_marks(original, converted):
    """The changed words of a conversion that changed letter case only (both
    texts of one length)."""
    assert len(original) == len(converted)
    marks, i, run, changed, after_letter = [], 0, None, False, False
    while i < len(converted):
        width = 2 if is_pair(converted, i) else 1
        is_letter = letter(converted, i, width)
        if is_letter or (after_letter and apostrophe(converted, i, width)):
            if run is None:
                run, changed = i, False
            changed = changed or original[i:i + width] != converted[i:i + width]
        else:
            if run is not None and changed:
                marks.append([run, i])
            run = None
        after_letter = is_letter
        i += width
    if run is not None and changed:
        marks.append([run, len(converted)])
    return marks


# A mail: Japanese around English, a quoted line, a URL.
MAIL = sj("山田さん\r\n\r\nTHE MANUAL is in the ZIP file.\r\n"
          "> PLEASE KEEP THIS.\r\nSEE http://EXAMPLE.COM/PAGE for more.\r\n")
# A keyword of another width than the text it replaces: the text grows.
KEYWORDS = sj("ＩＢＭ\r\nTokyo\r\n")
KEYWORD_TEXT = b"SEE ibm and tokyo today."
KEYWORD_CONVERTED = sj("see ＩＢＭ and Tokyo today.")
# The first change on line 200.
LATE_TEXT = b"".join(b"line %d stays\r\n" % n for n in range(200)) + b"CHANGE here\r\nAND there\r\n"
# 150 KB of words, every third one changed.
BIG_TEXT = b"".join(b"WORD " if n % 3 == 0 else b"word " for n in range(30000))


class PreviewEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        upper_mail = dict(switches=["/M:U", "/P"], text=MAIL)
        cls.cases = {
            "mail ok": dict(upper_mail, preview="ok"),
            "mail enter": dict(upper_mail, preview="enter"),
            "mail cancel": dict(upper_mail, preview="cancel"),
            "mail escape": dict(upper_mail, preview="escape"),
            "mail close": dict(upper_mail, preview="close"),
            "mail without P": dict(switches=["/M:U"], text=MAIL),
            "lower mail, p off again": dict(switches=["/M:L", "/P", "/p"], text=MAIL),
            "keyword": dict(switches=["/M:L", "/K", "/P"], text=KEYWORD_TEXT, keywords=KEYWORDS,
                            preview="ok"),
            "keyword without P": dict(switches=["/M:L", "/K"], text=KEYWORD_TEXT,
                                      keywords=KEYWORDS),
            "url kept": dict(switches=["/M:L", "/P"], text=MAIL, preview="ok"),
            "url under U": dict(switches=["/M:L", "/U", "/P"], text=MAIL, preview="ok"),
            "url under U without P": dict(switches=["/M:L", "/U"], text=MAIL),
            "nothing to change": dict(switches=["/M:L", "/P"], text=b"all lower here.\r\n",
                                      preview="ok"),
            "selection": dict(switches=["/M:C", "/P"], text=b"keep THIS PART only", select=(5, 9),
                              preview="ok"),
            "late change": dict(switches=["/M:L", "/P"], text=LATE_TEXT, preview="ok"),
            "big": dict(switches=["/M:L", "/P"], text=BIG_TEXT, preview="ok", preview_marks=5),
            "big without P": dict(switches=["/M:L"], text=BIG_TEXT),
            "dialog then preview": dict(switches=["/D", "/P"], text=MAIL, dialog="mode=0,ok",
                                        preview="ok"),
            "dialog cancelled": dict(switches=["/D", "/P"], text=MAIL, dialog="cancel",
                                     preview="ok"),
            "dialog, preview cancelled": dict(switches=["/D", "/P"], text=MAIL, dialog="mode=0,ok",
                                              preview="cancel"),
        }
        names = list(cls.cases)
        results = harness.run_many([cls.cases[n] for n in names])
        cls.r = dict(zip(names, results))

    def check_run(self, name):
        r = self.r[name]
        self.assertEqual(r.errors, [], name)
        return r

    def test_marks_where_case_changed(self):
        original = MAIL
        for name, switches in (("mail ok", None), ("url kept", None), ("url under U", None)):
            with self.subTest(name):
                r = self.check_run(name)
                self.assertEqual(r.exit_code, 0)
                marks = case_marks(original, r.text)
                self.assertTrue(marks)
                self.assertEqual(r.preview["marks"], marks)
                self.assertEqual(r.preview["count"], count_line(len(marks)))
                self.assertEqual(r.preview["caption"], "Quorvale - 変換結果の確認")
                # The view opens on the first change; F3 goes to the second,
                # the previous-change button back from the last.
                self.assertEqual(r.preview["key"], marks[1])
                self.assertEqual(r.preview["back"], marks[-2])

    def test_url_marked_only_under_u(self):
        def words(r):
            return [r.text[s:e] for s, e in r.preview["marks"]]
        kept, converted = self.check_run("url kept"), self.check_run("url under U")
        self.assertEqual(words(kept), [b"the", b"manual", b"zip", b"see"])
        self.assertEqual(words(converted),
                         [b"the", b"manual", b"zip", b"see", b"example", b"com", b"page"])

    def test_keyword_of_another_width(self):
        r = self.check_run("keyword")
        self.assertEqual(r.text, KEYWORD_CONVERTED)
        self.assertEqual(r.preview["marks"], [[0, 3], [4, 10], [15, 20]])
        self.assertEqual(r.preview["count"], count_line(3))
        self.assertEqual(r.text, self.check_run("keyword without P").text)

    def test_nothing_to_change(self):
        r = self.check_run("nothing to change")
        self.assertEqual(r.preview["count"], COUNT_NONE)
        self.assertEqual(r.preview["marks"], [])
        self.assertIsNone(r.preview["key"])
        self.assertEqual(r.exit_code, 0)
        self.assertEqual(r.text, b"all lower here.\r\n")

    def test_confirmed_writes_what_a_run_without_p_writes(self):
        plain = self.check_run("mail without P")
        self.assertEqual(plain.exit_code, 0)
        for name in ("mail ok", "mail enter"):
            with self.subTest(name):
                r = self.check_run(name)
                self.assertEqual(r.exit_code, 0)
                self.assertEqual(r.text, plain.text)
                self.assertEqual(r.selection, plain.selection)
                self.assertEqual(r.boxes, [])
                self.assertEqual(r.shown, ["preview"])
        self.assertEqual(self.check_run("url under U").text,
                         self.check_run("url under U without P").text)
        self.assertEqual(self.check_run("big").text, self.check_run("big without P").text)

    def test_cancelled_keeps_the_text(self):
        for name in ("mail cancel", "mail escape", "mail close"):
            with self.subTest(name):
                r = self.check_run(name)
                self.assertEqual(r.exit_code, -1)
                self.assertEqual(r.text, MAIL)
                self.assertEqual(r.boxes, [])
                self.assertEqual(r.shown, ["preview"])
                self.assertNotIn("WM_SETTEXT", r.host_messages)
                self.assertNotIn("HM_SETTEXTMAP", r.host_messages)

    def test_lower_case_p_turns_it_off(self):
        r = self.check_run("lower mail, p off again")
        self.assertIsNone(r.preview)
        self.assertEqual(r.exit_code, 0)

    def test_selection(self):
        r = self.check_run("selection")
        self.assertEqual(r.text, b"keep This Part only")
        # Offsets into the converted selection "This Part".
        self.assertEqual(r.preview["marks"], [[0, 4], [5, 9]])

    def test_scrolled_to_the_first_change(self):
        r = self.check_run("late change")
        start = LATE_TEXT.index(b"CHANGE")
        self.assertEqual(r.preview["marks"], [[start, start + 6], [start + 13, start + 16]])
        self.assertGreater(r.preview["top"], 150)
        self.assertLessEqual(r.preview["top"], 200)

    def test_big_text_counts_every_change(self):
        r = self.check_run("big")
        marks = case_marks(BIG_TEXT, r.text)
        self.assertEqual(r.preview["count"], count_line(len(marks)))
        self.assertEqual(r.preview["marks"], marks[:5])

    def test_after_the_settings_dialog(self):
        r = self.check_run("dialog then preview")
        self.assertEqual(r.shown, ["dialog", "preview"])
        self.assertEqual(r.exit_code, 0)
        self.assertEqual(r.text, self.check_run("mail without P").text)
        self.assertEqual(r.preview["marks"], case_marks(MAIL, r.text))
        # The letter is not stored with the dialog's choice.
        self.assertIsNotNone(r.tool_ini)
        self.assertNotIn(b"review", r.tool_ini)

        cancelled = self.check_run("dialog cancelled")
        self.assertEqual(cancelled.shown, ["dialog"])
        self.assertEqual(cancelled.exit_code, -1)
        self.assertEqual(cancelled.text, MAIL)

        r = self.check_run("dialog, preview cancelled")
        self.assertEqual(r.shown, ["dialog", "preview"])
        self.assertEqual(r.exit_code, -1)
        self.assertEqual(r.text, MAIL)
        self.assertEqual(r.boxes, [])


if __name__ == "__main__":
    unittest.main()
