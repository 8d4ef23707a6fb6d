"""End-to-end: what the host's answers may not be taken for. A host that
stops working but still answers (0, after a wait within the tool's limit)
must not make an empty text or an empty selection of the text it holds; a
long text written through the edit-control messages must not end the
editor. Each row checks the exit code, the boxes, the host's final text
byte for byte and the depth of its undo history.

    python3 tests/e2e/test_host_answers.py --table [--tool EXE] [--rows zero|long|all]

prints the rows' outcomes for a build of Quorvale.exe (default: this
tree's) instead of testing them."""
import argparse
import sys
import unittest

import harness

READ_FAILED = "テキストの取得に失敗しました。"
NOT_RESTORED = "テキストを元に戻せませんでした。Wrenlow で内容を確認してください。"

TEXT = b"hello world, this is the test."
N = len(TEXT)

# The host answers every message 0 from the Nth message NAME on, after a
# wait of one second (--hang-ms within the tool's five). Each row reads a
# text that is there: the read fails, nothing is written, the host's text
# stays as it was. (name, host version, message[:N], selection, pane piece,
# section refused, boxes, final text, undo depth)
ZERO_ROWS = [
    ("HM_GETTEXTMAP, whole", "0.73.0.1", "HM_GETTEXTMAP", (0, 0), None, None),
    ("HM_GETTEXTMAP, whole, caret inside", "0.73.0.1", "HM_GETTEXTMAP", (5, 0), None, None),
    ("HM_GETTEXTMAP, selection", "0.73.0.1", "HM_GETTEXTMAP", (6, 5), None, None),
    ("HM_GETTEXTMAP, selection refused, whole-text read", "0.73.0.1", "HM_GETTEXTMAP:2", (6, 5),
     None, "selection"),
    ("WM_GETTEXT, whole", "0.72.0.6", "WM_GETTEXT", (0, 0), None, None),
    ("WM_GETTEXT, selection", "0.72.0.6", "WM_GETTEXT", (6, 5), None, None),
    ("WM_GETTEXT, second piece", "0.72.0.5", "WM_GETTEXT:2", (N, 0), 10, None),
    ("WM_GETTEXT, section refused", "0.73.0.1", "WM_GETTEXT", (0, 0), None, "all"),
    ("EM_GETSEL, selection, 0.72.0.6", "0.72.0.6", "EM_GETSEL", (6, 5), None, None),
    ("EM_GETSEL, selection, 0.73.0.1", "0.73.0.1", "EM_GETSEL", (6, 5), None, None),
    ("EM_GETSEL, whole, 0.72.0.6", "0.72.0.6", "EM_GETSEL", (5, 0), None, None),
    ("EM_GETSEL, selection, 0.72.0.5, second", "0.72.0.5", "EM_GETSEL:2", (6, 5), None, None),
    ("WM_GETTEXTLENGTH, whole, 0.72.0.5", "0.72.0.5", "WM_GETTEXTLENGTH", (N, 0), None, None),
    ("WM_GETTEXTLENGTH, whole, 0.72.0.6", "0.72.0.6", "WM_GETTEXTLENGTH", (0, 0), None, None),
    ("WM_GETTEXTLENGTH, whole, 0.73.0.1", "0.73.0.1", "WM_GETTEXTLENGTH", (0, 0), None, None),
    ("WM_GETTEXTLENGTH, selection, 0.73.0.1", "0.73.0.1", "WM_GETTEXTLENGTH", (6, 5), None, "all"),
]


def zero_case(row):
    name, version, message, select, piece, refuse = row
    case = dict(switches=["/M:U"], text=TEXT, select=select, host_version=version,
                host_args=["--hang-on=" + message, "--hang-ms=1000"], timeout=40)
    if piece:
        case["piece"] = piece
    if refuse:
        case["refuse_map"] = refuse
    return case


def zero_expected(row):
    """(exit code, boxes, final text, undo depth)."""
    if row[0] == "WM_GETTEXT, second piece":
        # The first piece was read and deleted, then the host stopped: it
        # undoes nothing any more, and the box says the text is not as it was.
        return -1, [NOT_RESTORED], TEXT[row[4]:], 1
    return -1, [READ_FAILED], TEXT, 0


# Long texts through the edit-control messages (hosts before 0.73.0.1, or a
# host that refuses its section), and one through the section. The text is
# written in pieces of at most 256 KiB: one undo step each.
WRITE_PIECE = 256 * 1024
HOSTS = [("0.72.0.5", None), ("0.72.0.6", None), ("0.73.0.1", "all")]
LINE = "hello 日本語のテキスト world テスト mail ｔｅｓｔ あいう tea\r\n".encode("cp932")


def mixed(size):
    return (LINE * (size // len(LINE) + 1))[:size // len(LINE) * len(LINE)]


def long_rows():
    rows = []
    for version, refuse in HOSTS:
        for size in (1043840, 1043844):
            rows.append(("%d characters, %s%s" % (size, version, ", section refused" if refuse else ""),
                         version, refuse, b"ab cd" * (size // 5) + b"e" * (size % 5)))
    for version, refuse in HOSTS:
        for mb in (2, 16):
            rows.append(("%d MB, %s%s" % (mb, version, ", section refused" if refuse else ""),
                         version, refuse, mixed(mb << 20)))
    rows.append(("60 MB, 0.72.0.6", "0.72.0.6", None, mixed(60 << 20)))
    rows.append(("60 MB, section", "0.73.0.1", None, mixed(60 << 20)))
    return rows


def long_case(row):
    _, version, refuse, text = row
    case = dict(switches=["/M:U"], text=text, host_version=version, timeout=240)
    if refuse:
        case["refuse_map"] = refuse
    return case


def is_pair(data, at):
    lead = data[at]
    if not (0x81 <= lead <= 0x9F or 0xE0 <= lead <= 0xFC) or at + 1 >= len(data):
        return False
    trail = data[at + 1]
    return 0x40 <= trail <= 0xFC and trail != 0x7F


def write_steps(data):
    """The pieces of at most WRITE_PIECE bytes, each ending at a character's end."""
    steps, at = 0, 0
    while at < len(data):
        end = at
        while end < len(data):
            step = 2 if is_pair(data, end) else 1
            if end + step - at > WRITE_PIECE:
                break
            end += step
        steps += 1
        at = end
    return steps


def upper(data):
    out, at = bytearray(data), 0
    while at < len(out):
        if is_pair(out, at):
            at += 2
            continue
        if 0x61 <= out[at] <= 0x7A:
            out[at] -= 32
        at += 1
    return bytes(out)


def long_expected(row):
    _, version, refuse, text = row
    by_section = version == "0.73.0.1" and not refuse
    return 0, [], upper(text), 1 if by_section else write_steps(text)


def outcome(r):
    return r.exit_code, [b["text"] for b in r.boxes], r.text, r.undo


class ZeroAnswers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.results = harness.run_many([zero_case(row) for row in ZERO_ROWS])

    def test_rows(self):
        for row, r in zip(ZERO_ROWS, self.results):
            with self.subTest(row[0]):
                self.assertEqual(r.errors, [], row[0])
                self.assertEqual(outcome(r), zero_expected(row), row[0])
                for box in r.boxes:
                    self.assertEqual((box["caption"], box["icon"], box["owner"]),
                                     ("Quorvale", "error", "host"), row[0])
                names = [e.name for e in r.log]
                self.assertNotIn("EM_REPLACESEL", names, row[0])
                self.assertNotIn("HM_SETTEXTMAP", names, row[0])


class LongTexts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = long_rows()
        cls.results = harness.run_many([long_case(row) for row in cls.rows])

    def test_rows(self):
        for row, r in zip(self.rows, self.results):
            with self.subTest(row[0]):
                self.assertEqual(r.errors, [], row[0])
                exit_code, boxes, text, undo = long_expected(row)
                self.assertEqual((r.exit_code, [b["text"] for b in r.boxes]), (exit_code, boxes),
                                 row[0])
                self.assertTrue(r.text == text, "%s: the host's final text differs" % row[0])
                self.assertEqual(r.undo, undo, row[0])
                pieces = [e for e in r.log if e.name == "EM_REPLACESEL"]
                self.assertTrue(all(int(e.detail["offered"]) <= WRITE_PIECE for e in pieces), row[0])


def table(tool, which):
    rows = []
    if which in ("zero", "all"):
        rows += [(row[0], dict(zero_case(row), tool=tool), zero_expected(row)) for row in ZERO_ROWS]
    if which in ("long", "all"):
        rows += [(row[0], dict(long_case(row), tool=tool), long_expected(row)) for row in long_rows()]
    results = harness.run_many([case for _, case, _ in rows])
    print("%-52s %-5s %-13s %-6s %-5s %s" % ("row", "exit", "box", "text", "undo", "as it should"))
    short = {READ_FAILED: "read failed", NOT_RESTORED: "not restored"}
    for (name, case, expected), r in zip(rows, results):
        boxes = ",".join(short.get(b["text"], b["text"][:12]) for b in r.boxes) or "-"
        if r.text == expected[2]:
            text = "same"
        elif r.text is None:
            text = "none"
        elif r.text == case["text"]:
            text = "untouched"
        else:
            text = "other"
        print("%-52s %-5s %-13s %-6s %-5s %s%s" % (name, r.exit_code, boxes, text, r.undo,
                                                  "yes" if outcome(r) == expected else "NO",
                                                  " (%s)" % "; ".join(r.errors) if r.errors else ""))
    harness.stop_pool()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", action="store_true")
    parser.add_argument("--tool")
    parser.add_argument("--rows", choices=["zero", "long", "all"], default="all")
    args, rest = parser.parse_known_args()
    if args.table:
        table(args.tool, args.rows)
    else:
        unittest.main(argv=[sys.argv[0]] + rest)
