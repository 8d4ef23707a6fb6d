"""End-to-end: the letters that only the command line knows, through the real
Quorvale.exe started by the stand-in host under Wine: the toggle mode /M:T,
headline style /H, abbreviations /A, English sentences /N and English as
written /R, alone and
through the settings dialog, which shows
and stores one of its own four modes and nine flags and leaves them in
effect on OK.

Runs against the Win32 tree of QUORVALE_BUILD (default build/win32), the runs
side by side through the shared harness.
"""

import unittest

import harness

from test_dialog import ENABLED_BY_MODE, FLAG_KEYS, ini_file, ini_pairs

# Japanese around the English, a mixed-case word, a full-width word and a
# word of one letter (which the toggle converts too).
TEXT = "東京のtOKYO TOWER と iPHONE、ｔＥＳＴ a。".encode("cp932")
TOGGLED = "東京のTokyo tower と Iphone、ｔＥＳＴ A。"
TOGGLED_WIDE = "東京のTokyo tower と Iphone、Ｔｅｓｔ A。"
TITLE = "映画「THE LORD OF THE RINGS」と「GONE WITH THE WIND」\r\nof mice and men".encode("cp932")
HEADLINE = "映画「The Lord of the Rings」と「Gone with the Wind」\r\nOf Mice and Men"
EACH_WORD = "映画「The Lord Of The Rings」と「Gone With The Wind」\r\nOf Mice And Men"


class CommandLineOnlyLettersTest(unittest.TestCase):
    # name, switches, stored ini keys (None: no ini file), dialog actions,
    # mode the dialog shows (None: no dialog), Editmode stored afterwards
    # (None: the ini file as it was), converted text (None: left as it was)
    CASES = [
        ("toggle", ["/M:T"], None, None, None, None, TOGGLED),
        ("toggle, full-width letters", ["/m:t", "/Z"], None, None, None, None, TOGGLED_WIDE),
        ("mixed-case option changes nothing", ["/M:T", "/x"], None, None, None, None, TOGGLED),
        # The dialog opens on each word (it does not show the toggle mode)
        # and stores that; the conversion is still the toggle.
        ("dialog, no ini file", ["/M:T", "/D"], None, "ok", 2, "2", TOGGLED),
        ("dialog over a stored mode", ["/D", "/M:T", "/Z"], [("Editmode", "0")], "ok", 0, "0",
         TOGGLED_WIDE),
        ("dialog, mode changed", ["/M:T", "/D"], [("Editmode", "1")], "mode=3,ok", 1, "3",
         TOGGLED),
        ("dialog cancelled", ["/M:T", "/D"], None, "cancel", 2, None, None),
    ]

    @classmethod
    def setUpClass(cls):
        cls.results = harness.run_many([
            dict(switches=switches, text=TEXT, select=(0, 0), timeout=40,
                 tool_ini=None if stored is None else ini_file(stored),
                 dialog=actions)
            for _, switches, stored, actions, _, _, _ in cls.CASES])

    def test_rows(self):
        for (name, _, stored, _, shown, stored_mode, converted), r in zip(self.CASES,
                                                                         self.results):
            with self.subTest(name):
                self.assertEqual(r.errors, [])
                self.assertEqual(r.boxes, [])
                if shown is None:
                    self.assertIsNone(r.dialog)
                else:
                    self.assertIsNotNone(r.dialog)
                    self.assertEqual(r.dialog["mode"], shown)
                    self.assertEqual({i for i, c in r.dialog["checks"].items() if c["enabled"]},
                                     ENABLED_BY_MODE[shown])
                if stored_mode is None:
                    self.assertEqual(r.tool_ini, None if stored is None else ini_file(stored))
                else:
                    # The dialog stores the mode it shows, never the toggle.
                    pairs = dict(ini_pairs(r.tool_ini))
                    self.assertEqual(pairs["Editmode"], stored_mode)
                    self.assertEqual(sorted(pairs), sorted(["Editmode"] + FLAG_KEYS))
                if converted is None:
                    self.assertEqual(r.exit_code, -1)
                    self.assertEqual(r.text, TEXT)
                else:
                    self.assertEqual(r.exit_code, 0)
                    self.assertEqual(r.text.decode("cp932"), converted)

    def converted_as_expected(self, text, cases):
        """Runs the cases (name, switches, dialog actions, converted text) on
        `text` side by side and checks that each converted cleanly to its
        text; yields each case with its result, inside its subTest, for the
        checks of its own."""
        results = harness.run_many([dict(switches=switches, text=text, select=(0, 0),
                                         dialog=actions, timeout=40)
                                    for _, switches, actions, _ in cases])
        for case, r in zip(cases, results):
            with self.subTest(case[0]):
                self.assertEqual(r.errors, [])
                self.assertEqual(r.boxes, [])
                self.assertEqual(r.exit_code, 0)
                self.assertEqual(r.text.decode("cp932"), case[3])
                yield case, r

    def test_headline_style(self):
        # name, switches, dialog actions, converted text
        cases = [
            ("headline", ["/M:C", "/H"], None, HEADLINE),
            ("headline cleared again", ["/M:C", "/H", "/h"], None, EACH_WORD),
            ("headline through the dialog", ["/H", "/D"], "ok", HEADLINE),
            ("headline, the dialog switched to upper case", ["/H", "/D"], "mode=0,ok",
             TITLE.decode("cp932").upper()),
        ]
        for (_, _, actions, _), r in self.converted_as_expected(TITLE, cases):
            if actions:
                # The ini file holds the ten keys of the dialog, no more.
                self.assertEqual(sorted(dict(ini_pairs(r.tool_ini))),
                                 sorted(["Editmode"] + FLAG_KEYS))

    def test_abbreviations(self):
        # The built-in list (no Quorvale.abr beside the tool here).
        text = "山田 DR. SMITH SAW MR. JONES. e.g. THIS、ｐｒｏｆ． TANAKA".encode("cp932")
        cases = [
            ("abbreviations", ["/M:S", "/A"], None, "山田 Dr. smith saw Mr. jones. e.g. this、Prof. tanaka"),
            ("without them", ["/M:S"], None, "山田 Dr. Smith saw mr. Jones. e.g. This、ｐｒｏｆ． Tanaka"),
            ("through the dialog", ["/M:S", "/A", "/D"], "ok",
             "山田 Dr. smith saw Mr. jones. e.g. this、Prof. tanaka"),
        ]
        for _ in self.converted_as_expected(text, cases):
            pass

    def test_abbreviation_file(self):
        # Quorvale.abr beside the tool replaces the built-in list: GmbH. is
        # not built in, Dr. is built in but not in the file. An empty file is
        # a list without entries, not a reason to fall back.
        text = "会議で ACME GMBH. TEAM AND DR. SMITH MET、以上。".encode("cp932")
        cases = [
            ("own list", "Gen.\r\n\r\nGmbH.\r\n".encode("cp932"),
             "会議で Acme GmbH. team and dr. Smith met、以上。"),
            ("built-in list", None, "会議で Acme gmbh. Team and Dr. smith met、以上。"),
            ("empty file", b"", "会議で Acme gmbh. Team and dr. Smith met、以上。"),
        ]
        results = harness.run_many([dict(switches=["/M:S", "/A"], text=text, select=(0, 0),
                                         abbreviations=abbreviations, timeout=40)
                                    for _, abbreviations, _ in cases])
        for (name, _, converted), r in zip(cases, results):
            with self.subTest(name):
                self.assertEqual(r.errors, [])
                self.assertEqual(r.boxes, [])
                self.assertEqual(r.exit_code, 0)
                self.assertEqual(r.text.decode("cp932"), converted)

    def test_english_sentences(self):
        # Sentence ends as English writes them: ? ! end one, a full stop
        # inside a token or a colon none, a blank line does; the pronoun I.
        text = ("件名: OK? THE END! NEXT: ITEM.\r\n\r\nSEE FILE.TXT AND WWW.GNU.ORG. "
                "SO I SAID I'M FINE、以上。").encode("cp932")
        with_n = "件名: Ok? The end! Next: item.\r\n\r\nSee file.txt and www.gnu.org. So I said I'm fine、以上。"
        cases = [
            ("English sentences", ["/M:S", "/IEAN"], None, with_n),
            ("without them", ["/M:S", "/IEA"], None,
             "件名: Ok? the end! next: Item.\r\n\r\nSee file.Txt and www.Gnu.Org. So i said i'm fine、以上。"),
            ("through the dialog", ["/M:S", "/IEAN", "/D"], "ok", with_n),
            ("each word without headline style: no effect", ["/M:C", "/N"], None,
             "件名: Ok? The End! Next: Item.\r\n\r\nSee File.Txt And Www.Gnu.Org. So I Said I'M Fine、以上。"),
        ]
        for (_, _, actions, _), r in self.converted_as_expected(text, cases):
            if actions:
                # N is neither shown nor stored: the ini file holds the ten
                # keys of the dialog, no more.
                self.assertEqual(sorted(dict(ini_pairs(r.tool_ini))),
                                 sorted(["Editmode"] + FLAG_KEYS))

    def test_as_written(self):
        # Acronyms kept on a line in lower case, addresses as one unit (lowered
        # when in capitals), the typographic apostrophe inside a word; H takes
        # R with it and adds its own rules.
        text = ("記事: we keep NASA capitalized、mail JOHN.DOE@EXAMPLE.COM now。\r\n"
                "APPLE’S PIE AT HTTPS://FSF.ORG/ 以上").encode("cp932")
        as_written = ("記事: We keep NASA capitalized、mail john.doe@example.com now。\r\n"
                      "apple’s pie at https://fsf.org/ 以上")
        cases = [
            ("as written", ["/M:S", "/R"], None, as_written),
            ("without it", ["/M:S"], None,
             "記事: We keep nasa capitalized、mail john.Doe@example.Com now。\r\n"
             "apple’S pie at https://Fsf.Org/ 以上"),
            ("headline style takes it", ["/M:C", "/H"], None,
             "記事: We Keep NASA Capitalized、Mail john.doe@example.com Now。\r\n"
             "Apple’s Pie at https://fsf.org/ 以上"),
            ("through the dialog", ["/M:S", "/R", "/D"], "ok", as_written),
        ]
        for (_, _, actions, _), r in self.converted_as_expected(text, cases):
            if actions:
                # R is neither shown nor stored.
                self.assertEqual(sorted(dict(ini_pairs(r.tool_ini))),
                                 sorted(["Editmode"] + FLAG_KEYS))

    def test_headline_style_as_the_style_guides_write_it(self):
        text = "the sign-in sheet: roe v. wade、your hair[cut] and colo(u)r on-demand".encode("cp932")
        cases = [
            ("headline", ["/M:C", "/H"], None,
             "The Sign-In Sheet: Roe v. Wade、Your Hair[cut] and Colo(u)r On-Demand"),
            ("each word", ["/M:C"], None,
             "The Sign-In Sheet: Roe v. Wade、Your Hair[Cut] And Colo(u)r On-Demand"),
        ]
        for _ in self.converted_as_expected(text, cases):
            pass

    def test_t_is_no_option_letter(self):
        # Behind a slash without "M:", T is still an unknown letter: reported,
        # then the dialog.
        r = harness.run(switches=["/M:U", "/T"], text=TEXT, dialog="cancel", timeout=40)
        self.assertEqual(r.errors, [])
        self.assertEqual([b["text"] for b in r.boxes], ["2 番目の引数が認識できません： '/T'"])
        self.assertIsNotNone(r.dialog)
        self.assertEqual(r.text, TEXT)


if __name__ == "__main__":
    unittest.main()
