"""The settings dialog of the real Quorvale.exe, started by the stand-in host
through scripts/run-in-host and answered by its --dialog actions: what the
dialog shows when it opens (the stored ini values over the command line, the
enabled check boxes), what OK stores and converts, and that Cancel, Escape
and the close box leave the ini file and the host's text alone.

Runs against the Win32 tree of QUORVALE_BUILD (default build/win32), each
table's runs side by side through the shared harness.
"""

import unittest

import harness

FLAG_KEYS = [
    "ProcessIndependentLetter", "ProcessZenChar", "DistinguishingCharWidth",
    "ProcessCaseMixedWord", "ProcessURLString", "ProcessQuotedLine", "ProcessKeywordFile",
    "ConsiderQuotationAsEnglishWord", "ConsiderLfAsPunct",
]
ALL_KEYS = ["Editmode"] + FLAG_KEYS
CHECK_IDS = [str(1007 + k) for k in range(9)]

# The check boxes that each mode leaves enabled; the others are disabled.
ALWAYS_ENABLED = {"1007", "1008", "1011", "1012", "1013"}
ENABLED_BY_MODE = {
    0: ALWAYS_ENABLED,
    1: ALWAYS_ENABLED,
    2: ALWAYS_ENABLED | {"1009", "1010", "1014"},
    3: ALWAYS_ENABLED | {"1010", "1014", "1015"},
}

TEXT = "HELLO world. iPhone ｈｅｌｌｏ".encode("cp932")


def ini_file(pairs):
    """An ini file of the tool with the section "Option" and these keys."""
    lines = ["[Option]"] + ["%s=%s" % pair for pair in pairs]
    return ("\r\n".join(lines) + "\r\n").encode("cp932")


def ini_pairs(data):
    """The keys of the section "Option", in the file's order."""
    pairs, section = [], None
    for line in data.decode("cp932").splitlines():
        line = line.strip()
        if not line:
            continue
        if line.startswith("["):
            section = line
            continue
        if section == "[Option]":
            key, _, value = line.partition("=")
            pairs.append((key, value))
    return pairs


def invoke_all(runs):
    """Runs (switches, dialog actions, stored ini bytes or None) side by side;
    gives the harness's results in order, each checked for harness errors."""
    results = harness.run_many([dict(switches=switches, dialog=action, tool_ini=stored,
                                     text=TEXT, timeout=40)
                                for switches, action, stored in runs])
    for (switches, action, _), result in zip(runs, results):
        if result.errors:
            raise AssertionError("run %s %s: %s" % (switches, action, result.errors))
    return results


class DialogOpensWithStoredValuesTest(unittest.TestCase):
    """What the dialog shows: the stored keys over the command line, and the
    check boxes enabled for the mode it opens on. Each run is cancelled."""

    # name, switches, stored keys (None: no ini file), mode shown, boxes checked
    CASES = [
        ("stored Editmode 2 wins over /M:U", ["/D", "/M:U"], [("Editmode", "2")], 2, set()),
        ("no Editmode key keeps /M:U", ["/D", "/M:U"], None, 0, set()),
        ("Editmode 5 opens on WordCaps", ["/D", "/M:L"], [("Editmode", "5")], 2, set()),
        ("stored Lower over /M:S", ["/D", "/M:S"], [("Editmode", "1")], 1, set()),
        ("flag key 7 shows checked", ["/D"], [("Editmode", "3"), ("ProcessZenChar", "7")],
         3, {"1008"}),
        # A stored 0 clears what the command line set; a missing key keeps it.
        ("stored flags over command-line flags", ["/D", "/IZK"],
         [("ProcessZenChar", "0"), ("ConsiderLfAsPunct", "1")], 2, {"1007", "1013", "1015"}),
    ]

    def test_opening_state(self):
        runs = [(switches, "cancel", None if stored is None else ini_file(stored))
                for _, switches, stored, _, _ in self.CASES]
        for (name, _, _, mode, checked), (_, _, stored_bytes), r in zip(
                self.CASES, runs, invoke_all(runs)):
            with self.subTest(name):
                dialog = r.dialog
                self.assertIsNotNone(dialog, "no dialog")
                self.assertEqual(dialog["caption"], "Quorvale - 大文字小文字変換の設定")
                self.assertEqual(dialog["mode"], mode)
                self.assertEqual({i for i in CHECK_IDS if dialog["checks"][i]["checked"]}, checked)
                self.assertEqual({i for i in CHECK_IDS if dialog["checks"][i]["enabled"]},
                                 ENABLED_BY_MODE[mode])
                # Cancelled: nothing converted, nothing written.
                self.assertEqual(r.exit_code, -1)
                self.assertEqual(r.text, TEXT)
                self.assertEqual(r.tool_ini, stored_bytes)
                self.assertEqual(r.boxes, [])


class DialogOkStoresAndConvertsTest(unittest.TestCase):
    """OK stores all ten keys (in their order when the file is new) and
    converts with the choice, disabled boxes included."""

    # name, switches, stored keys, actions, stored afterwards (Editmode and
    # the flags set to 1), converted text
    CASES = [
        ("missing ini written with all ten keys", ["/D", "/M:U"], None, "ok",
         ("0", set()), "HELLO WORLD. iPhone ｈｅｌｌｏ"),
        ("Editmode 5 written back as 2", ["/D"], [("Editmode", "5")], "ok",
         ("2", set()), "Hello World. iPhone ｈｅｌｌｏ"),
        ("flag 7 written back as 1 and applied", ["/D", "/M:L"],
         [("Editmode", "2"), ("ProcessZenChar", "7")], "ok",
         ("2", {"ProcessZenChar"}), "Hello World. iPhone Ｈｅｌｌｏ"),
        # 1010 is checked while WordCaps enables it, then Upper disables it:
        # it is stored and still converts the mixed-case word.
        ("box disabled by a change of mode still counts", ["/D"], [("Editmode", "2")],
         "1010=1,mode=0,ok", ("0", {"ProcessCaseMixedWord"}), "HELLO WORLD. IPHONE ｈｅｌｌｏ"),
        ("mode and boxes chosen in the dialog", ["/D", "/M:U", "/Z"], None,
         "mode=3,1008=0,1007=1,ok", ("3", {"ProcessIndependentLetter"}),
         "Hello world. iPhone ｈｅｌｌｏ"),
    ]

    def test_ok(self):
        runs = [(switches, actions, None if stored is None else ini_file(stored))
                for _, switches, stored, actions, _, _ in self.CASES]
        for (name, _, stored, _, (mode, flags), converted), r in zip(self.CASES, invoke_all(runs)):
            with self.subTest(name):
                self.assertIsNotNone(r.dialog)
                self.assertEqual(r.boxes, [])
                self.assertEqual(r.exit_code, 0)
                self.assertIsNotNone(r.tool_ini, "no ini file written")
                expected = [("Editmode", mode)] + [
                    (key, "1" if key in flags else "0") for key in FLAG_KEYS]
                pairs = ini_pairs(r.tool_ini)
                if stored is None:
                    # A new file holds the ten keys in their fixed order.
                    self.assertEqual(pairs, expected)
                else:
                    # Keys already in the file are updated where they stand.
                    self.assertEqual(sorted(pairs), sorted(expected))
                self.assertEqual(r.text.decode("cp932"), converted)


class DialogOkWithoutModeTest(unittest.TestCase):
    """OK with no radio button selected (HostRun's mode=none clears them, as no
    user can): the dialog's own information box, the dialog stays open,
    nothing is stored; the later Cancel ends it."""

    def test_ok_without_mode(self):
        stored = ini_file([("Editmode", "1")])
        r, = invoke_all([(["/D"], "mode=none,ok,cancel", stored)])
        self.assertEqual([(b["text"], b["caption"], b["icon"], b["owner"]) for b in r.boxes],
                         [("「変換種別」 を指定してください。", "Quorvale", "information", "dialog")])
        self.assertEqual(r.exit_code, -1)
        self.assertEqual(r.text, TEXT)
        self.assertEqual(r.tool_ini, stored)


class DialogEndsWithoutConversionTest(unittest.TestCase):
    """Cancel, Escape and the close box: exit -1, the ini file byte for byte
    as it was (or still missing), the host's text untouched."""

    STORED = ini_file([("Editmode", "1"), ("ProcessZenChar", "1")])
    CASES = [
        ("cancel", STORED),
        ("escape", STORED),
        ("close", STORED),
        ("cancel", None),
        ("mode=0,1007=1,cancel", STORED),   # changes made, then cancelled
    ]

    def test_ends(self):
        results = invoke_all([(["/D", "/M:U"], action, stored) for action, stored in self.CASES])
        for (action, stored), r in zip(self.CASES, results):
            with self.subTest(action=action, ini=stored is not None):
                self.assertIsNotNone(r.dialog)
                self.assertEqual(r.exit_code, -1)
                self.assertEqual(r.boxes, [])
                self.assertEqual(r.text, TEXT)
                self.assertEqual(r.tool_ini, stored)
                self.assertNotIn("HM_SETTEXTMAP", r.host_messages)


class DialogForcedTest(unittest.TestCase):
    """The dialog opens when the command line asks for it, is empty or holds
    anything unrecognised; otherwise the tool converts at once."""

    BAD_ARGUMENT = "1 番目の引数が認識できません： '/Q'"
    # name, switches, dialog expected, boxes expected (text, icon, owner)
    CASES = [
        ("no arguments", [], True, []),
        ("an unrecognised switch", ["/Q"], True, [(BAD_ARGUMENT, "error", "host")]),
        ("a mode switch alone", ["/M:U"], False, []),
    ]

    def test_forced(self):
        results = invoke_all([(switches, "cancel", None) for _, switches, _, _ in self.CASES])
        for (name, _, shown, boxes), r in zip(self.CASES, results):
            with self.subTest(name):
                self.assertEqual(r.dialog is not None, shown)
                self.assertEqual([(b["text"], b["icon"], b["owner"]) for b in r.boxes], boxes)
                for box in r.boxes:
                    self.assertEqual(box["caption"], "Quorvale")
                self.assertEqual(r.exit_code, -1 if shown else 0)
                converted = "HELLO WORLD. iPhone ｈｅｌｌｏ".encode("cp932")
                self.assertEqual(r.text, TEXT if shown else converted)
                self.assertIsNone(r.tool_ini)


if __name__ == "__main__":
    unittest.main()
