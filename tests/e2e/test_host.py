"""The stand-in host's own behaviour, driven from another process the way the
tool drives it: FakeTool, started by the host as its external tool, sends
the messages and writes what came back. One table of cases, run side by side.

In the expected lines "*" matches any field and "$pane" the pane's handle
(from a "handles" command earlier in the same case).
"""
import unittest

import harness

# Shift_JIS: ab ソ あ cd. The trail byte of ソ is 0x5C, a backslash.
SJIS = b"ab\x83\x5c\x82\xa0cd"
DIGITS = b"0123456789"
# Bytes that are no valid Shift_JIS: a lone 0x80, 0xA0 and 0xFD, a lead byte
# before a non-trail byte and a lead byte at the very end.
INVALID = b"a\x80b\xa0c\xfd\x81\x39\x82"


def h(data):
    return data.hex() if data else "-"


def packed(start, end):
    return str(end << 16 | start)


CASES = [
    # Byte offsets: the selection and lengths count bytes of the double-byte
    # text; EM_SETSEL takes either order, -1 as the end and -1 as the start.
    dict(name="byte offsets", text=SJIS, select=(2, 4),
         commands=["find", "getsel", "length", "gettext:100", "setsel:6:2", "getsel", "setsel:3:-1",
                   "getsel", "setsel:-1:0", "getsel", "send:main:HM_GETSELSTATE:0:0"],
         out=[["find", "main", "pane"], ["getsel", "2", "6", packed(2, 6)], ["length", "8"],
              ["gettext", "8", h(SJIS)], ["setsel"], ["getsel", "2", "6", packed(2, 6)], ["setsel"],
              ["getsel", "3", "8", packed(3, 8)], ["setsel"], ["getsel", "8", "8", packed(8, 8)],
              ["send", "-1"]],
         final_text=SJIS, selection=[8, 0]),
    # A WM_GETTEXT buffer smaller than the text: the text is cut to the buffer.
    dict(name="small buffer", text=SJIS,
         commands=["gettext:3", "gettext:1", "gettext:0"],
         out=[["gettext", "2", h(b"ab")], ["gettext", "0", "-"], ["gettext", "0", "-"]]),
    # The piece limits: at most 100 bytes per WM_GETTEXT and per EM_REPLACESEL,
    # while the length is the whole text's.
    dict(name="piece limits", text=DIGITS * 25, host_args=["--get-piece=100", "--put-piece=100"],
         commands=["length", "gettext:251", "setsel:0:-1", "replace:" + h(b"x" * 300), "length",
                   "replace:" + h(b"y" * 150), "length", "getsel"],
         out=[["length", "250"], ["gettext", "100", h((DIGITS * 10))], ["setsel"], ["replace", "0"],
              ["length", "100"], ["replace", "0"], ["length", "200"],
              ["getsel", "200", "200", packed(200, 200)]],
         final_text=b"x" * 100 + b"y" * 100,
         log=[("pane", "WM_GETTEXTLENGTH", {}), ("pane", "WM_GETTEXT", {"size": "251", "copied": "100"}),
              ("pane", "EM_SETSEL", {}), ("pane", "EM_REPLACESEL", {"offered": "300", "took": "100"}),
              ("pane", "WM_GETTEXTLENGTH", {}), ("pane", "EM_REPLACESEL", {"took": "100"}),
              ("pane", "WM_GETTEXTLENGTH", {}), ("pane", "EM_GETSEL", {})]),
    # Undo: one step per edit, the last first, each restoring the selection
    # from before its edit; with nothing left EM_UNDO answers 0.
    dict(name="multi-level undo", text=DIGITS, select=(5, 0),
         commands=["setsel:0:2", "send:pane:WM_CLEAR:0:0", "setsel:0:2", "send:pane:WM_CLEAR:0:0",
                   "setsel:6:6", "replace:58", "gettext:100",
                   "send:pane:EM_UNDO:0:0", "gettext:100", "getsel",
                   "send:pane:EM_UNDO:0:0", "gettext:100", "getsel",
                   "send:pane:EM_UNDO:0:0", "gettext:100", "getsel",
                   "send:pane:EM_UNDO:0:0", "gettext:100"],
         out=[["setsel"], ["send", "0"], ["setsel"], ["send", "0"], ["setsel"], ["replace", "0"],
              ["gettext", "7", h(b"456789X")],
              ["send", "1"], ["gettext", "6", h(b"456789")], ["getsel", "6", "6", packed(6, 6)],
              ["send", "1"], ["gettext", "8", h(b"23456789")], ["getsel", "0", "2", packed(0, 2)],
              ["send", "1"], ["gettext", "10", h(DIGITS)], ["getsel", "0", "2", packed(0, 2)],
              ["send", "0"], ["gettext", "10", h(DIGITS)]],
         final_text=DIGITS),
    # Typing, arrow keys and the mouse, for a person trying the tool: a
    # double-byte character typed as two bytes, the caret stepping over it
    # whole, backspace, undo, and clicks at the start and past the end.
    dict(name="typing and the mouse", text=b"abc", select=(3, 0),
         commands=["send:pane:0x0102:0x58:0", "send:pane:0x0102:0x82:0", "send:pane:0x0102:0xA0:0",
                   "send:pane:0x0100:0x25:0", "getsel", "send:pane:0x0100:0x25:0",
                   "send:pane:0x0102:8:0", "gettext:100", "send:pane:EM_UNDO:0:0", "gettext:100",
                   "send:pane:0x0201:0:0x00020001", "send:pane:0x0202:0:0x00020001", "getsel",
                   "send:pane:0x0201:0:0x00020FFF", "send:pane:0x0202:0:0x00020FFF", "getsel"],
         out=[["send", "0"]] * 4 + [["getsel", "4", "4", packed(4, 4)]] + [["send", "0"]] * 2 +
             [["gettext", "5", h(b"abX\x82\xa0")], ["send", "1"], ["gettext", "6", h(b"abcX\x82\xa0")]] +
             [["send", "0"]] * 2 + [["getsel", "0", "0", "0"]] + [["send", "0"]] * 2 +
             [["getsel", "6", "6", packed(6, 6)]],
         final_text=b"abcX\x82\xa0", selection=[6, 0]),
    # WM_SETTEXT replaces the text and, like an edit control, its undo.
    dict(name="set text", text=DIGITS,
         commands=["settext:" + h(SJIS), "length", "send:pane:EM_UNDO:0:0", "gettext:100"],
         out=[["settext", "1"], ["length", "8"], ["send", "0"], ["gettext", "8", h(SJIS)]],
         final_text=SJIS),
    # The section in both directions: the selection or the whole text with
    # its NUL; the selection replaced and the new text selected; the whole
    # text replaced with the caret at 0.
    dict(name="section exchange", text=b"Hello " + SJIS + b" World", select=(8, 4),
         commands=["mapget:1", "mapget:0", "mapset:1:" + h(b"\x82\xa0\x82\xa0!"), "getsel", "mapget:0",
                   "mapset:0:" + h(b"new whole"), "getsel", "send:pane:EM_UNDO:0:0", "mapget:0"],
         out=[["mapget", "1", h(b"\x83\x5c\x82\xa0")], ["mapget", "1", h(b"Hello " + SJIS + b" World")],
              ["mapset", "1"], ["getsel", "8", "13", packed(8, 13)],
              ["mapget", "1", h(b"Hello ab\x82\xa0\x82\xa0!cd World")], ["mapset", "1"],
              ["getsel", "0", "0", packed(0, 0)], ["send", "1"],
              ["mapget", "1", h(b"Hello ab\x82\xa0\x82\xa0!cd World")]],
         final_text=b"Hello ab\x82\xa0\x82\xa0!cd World", selection=[8, 5]),
    # The section moves any bytes unchanged.
    dict(name="section is byte exact", text=INVALID,
         commands=["mapget:0", "mapset:0:" + h(b"\xff\x80\x81")],
         out=[["mapget", "1", h(INVALID)], ["mapset", "1"]],
         final_text=b"\xff\x80\x81"),
    # Refused exchanges answer 0 and change nothing.
    dict(name="refuse the selection", text=b"abcdef", select=(1, 2), refuse_map="selection",
         commands=["mapget:1", "mapget:0", "mapset:1:" + h(b"XY")],
         out=[["mapget", "0", "-"], ["mapget", "1", h(b"abcdef")], ["mapset", "1"]],
         final_text=b"aXYdef"),
    dict(name="refuse every exchange", text=b"abcdef", select=(1, 2), refuse_map="all",
         commands=["mapget:1", "mapget:0", "mapset:0:" + h(b"XY"), "mapset:1:" + h(b"XY")],
         out=[["mapget", "0", "-"], ["mapget", "0", "-"], ["mapset", "0"], ["mapset", "0"]],
         final_text=b"abcdef"),
    # What another process says about the section is checked: a length past
    # the view or below 0 is refused, no section is refused, a NUL ends the
    # text, and a text that does not fit the view is refused, not cut.
    dict(name="untrusted section lengths", text=b"abcdef",
         commands=["mapset:0:" + h(b"XYZ") + ":100000:300", "mapset:0:" + h(b"XYZ") + ":-1",
                   "send:main:HM_GETTEXTMAP:0:0", "send:main:HM_SETTEXTMAP:0:3",
                   "mapset:0:" + h(b"XY\x00Z")],
         out=[["mapset", "0"], ["mapset", "0"], ["send", "0"], ["send", "0"], ["mapset", "1"]],
         final_text=b"XY"),
    dict(name="text larger than the section", text=b"z" * 5000,
         commands=["mapget:0:100", "mapget:0"],
         out=[["mapget", "0", "-"], ["mapget", "1", h(b"z" * 5000)]]),
    # A host that writes a shorter text than asked.
    dict(name="short section text", text=b"abcdef", host_args=["--short-map=3"],
         commands=["mapget:0", "setsel:1:5", "mapget:1"],
         out=[["mapget", "1", h(b"abc")], ["setsel"], ["mapget", "1", h(b"bcd")]]),
    dict(name="forced selection state", text=b"abcdef", host_args=["--selstate=2"],
         commands=["send:main:HM_GETSELSTATE:0:0"], out=[["send", "2"]]),
    # Two panes: the first is the active one.
    dict(name="second pane", text=b"abc", host_args=["--second-pane"],
         commands=["handles", "send:main:HM_GETACTIVEEDITOR:0:0", "gettext:10:pane2"],
         out=[["handles", "*", "*", "*", "*", "*"], ["send", "$pane"], ["gettext", "3", h(b"abc")]],
         check=lambda t, r: t.assertNotEqual(r.fake_output[0][3], "0")),
    # The pane created a second late: found within the tool's wait.
    dict(name="late pane", text=b"abc", host_args=["--pane-delay=1000"],
         commands=["find", "gettext:10"], out=[["find", "main", "pane"], ["gettext", "3", h(b"abc")]]),
    # "oniwnd0" in front: the host is found behind it.
    dict(name="window in front", text=b"abc", front_window=True,
         commands=["foreground", "find", "gettext:10"],
         out=[["foreground", "oniwnd0"], ["find", "main", "pane"], ["gettext", "3", h(b"abc")]]),
    # The path windows: by default the real paths; absent; or empty.
    dict(name="path windows", text=b"",
         commands=["gettext:300:exename", "gettext:300:inipath"],
         out=[["gettext", "*", "*"], ["gettext", "*", "*"]],
         check=lambda t, r: (
             t.assertTrue(bytes.fromhex(r.fake_output[0][2]).endswith(b"\\host\\Wrenlow.exe")),
             t.assertTrue(bytes.fromhex(r.fake_output[1][2]).endswith(b"\\host\\Wrenlow.ini")))),
    dict(name="no path windows", host_args=["--no-exe-name", "--no-ini-path"],
         commands=["handles"], out=[["handles", "*", "*", "0", "0", "0"]]),
    dict(name="empty path windows", host_args=["--exe-name=", "--ini-path=" + "C:\\x\\y.ini"],
         commands=["handles", "length:exename", "gettext:100:inipath"],
         out=[["handles", "*", "*", "0", "*", "*"], ["length", "0"], ["gettext", "10", h(b"C:\\x\\y.ini")]],
         check=lambda t, r: t.assertNotEqual(r.fake_output[0][4], "0")),
]

# Version gating: each private message is answered only from its version on;
# older hosts leave it to the default handling, which answers 0. The host
# without a version resource has every message.
GATES = [
    ("0.72.0.5", "0", "0", "0.72.0.5"),
    ("0.72.0.6", "-1", "0", "0.72.0.6"),
    ("0.73.0.1", "-1", "1", "0.73.0.1"),
    ("none", "-1", "1", "-"),
]
for version, selstate, textmap, fileversion in GATES:
    unanswered = {"note": "unanswered"}
    CASES.append(dict(
        name="version " + version, host_version=version, text=b"abc",
        commands=["handles", "send:main:HM_GETSELSTATE:0:0", "mapget:0", "mapset:0:" + h(b"Z"),
                  "send:main:HM_GETACTIVEEDITOR:0:0", "fileversion"],
        out=[["handles", "*", "*", "*", "*", "*"], ["send", selstate],
             ["mapget", textmap, h(b"abc") if textmap == "1" else "-"], ["mapset", textmap],
             ["send", "$pane"], ["fileversion", fileversion]],
        final_text=b"Z" if textmap == "1" else b"abc",
        log=[("main", "HM_GETSELSTATE", unanswered if selstate == "0" else {}),
             ("pane", "WM_GETTEXTLENGTH", {}),
             ("main", "HM_GETTEXTMAP", {"wrote": "3"} if textmap == "1" else unanswered),
             ("main", "HM_SETTEXTMAP", {"took": "1"} if textmap == "1" else unanswered),
             ("main", "HM_GETACTIVEEDITOR", {})]))


def run_cases(cases):
    return harness.run_many([dict(
        text=c.get("text", b""), select=c.get("select", (0, 0)), host_version=c.get("host_version"),
        refuse_map=c.get("refuse_map"), host_args=c.get("host_args", ()),
        front_window=c.get("front_window", False), switches=c["commands"] + ["exit:0"],
        fake_output=True) for c in cases])


class HostTest(unittest.TestCase):
    results = None

    @classmethod
    def setUpClass(cls):
        cls.results = run_cases(CASES)

    def test_cases(self):
        for case, r in zip(CASES, self.results):
            with self.subTest(case["name"]):
                self.assertEqual(r.errors, [], r)
                self.assertEqual(r.exit_code, 0)
                pane = None
                self.assertEqual(len(r.fake_output), len(case["out"]), r.fake_output)
                for got, want in zip(r.fake_output, case["out"]):
                    if got[0] == "handles":
                        pane = got[2]
                    want = [pane if w == "$pane" else w for w in want]
                    self.assertEqual(len(got), len(want), (got, want))
                    for g, w in zip(got, want):
                        if w != "*":
                            self.assertEqual(g, w, (got, want))
                if "final_text" in case:
                    self.assertEqual(r.text, case["final_text"])
                if "selection" in case:
                    self.assertEqual(r.selection, case["selection"])
                if "log" in case:
                    # The path windows' texts read by FakeTool itself are left out
                    # unless the case asks for them.
                    got = [e for e in r.log if e.window != "exename" or
                           any(w == "exename" for w, _, _ in case["log"])]
                    self.assertEqual([(e.window, e.name) for e in got],
                                     [(w, n) for w, n, _ in case["log"]])
                    for entry, (_, _, detail) in zip(got, case["log"]):
                        for key, value in detail.items():
                            self.assertEqual(entry.detail.get(key), value, entry)
                if "check" in case:
                    case["check"](self, r)

    def test_log_holds_every_message_in_order(self):
        # host_messages in the JSON are the log's names; the host's own
        # painting and typing never reach the log.
        for case, r in zip(CASES, self.results):
            with self.subTest(case["name"]):
                self.assertEqual(r.host_messages, [e.name for e in r.log])
                self.assertEqual([e[0] for e in r.events],
                                 ["version", "tool-start", "tool-exit", "closed"])


if __name__ == "__main__":
    unittest.main()
