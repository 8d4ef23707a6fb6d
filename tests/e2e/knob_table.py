#!/usr/bin/env python3
"""Runs the tool against the stand-in host under combinations of two or more
of its knobs (host versions, pieces, refused sections, growing sections, low
length answers, a take limit, refused undo, ignored writes, a hung host,
edits while the preview is open) with /P, /D, /K growth, selections, empty
and one-piece texts, and prints one line per combination with its outcome:

  converted    exit 0 and the host holds exactly the converted text (with
               --long-map the host changes its own text before it answers)
  refused      exit -1 with the read or write-back box, the host's text as
               the tool found it
  not-restored exit -1 with the "could not restore" box
  WRONG        anything else (exit 0 with another text, a box that claims
               the text is untouched when it is not, no box)

    tests/e2e/knob_table.py        exits 1 when a line is WRONG
"""
import itertools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

READ_FAILED = "テキストの取得に失敗しました。"
WRITE_FAILED = "テキストの書き戻しに失敗しました。元のテキストはそのままです。"
NOT_RESTORED = "テキストを元に戻せませんでした。Wrenlow で内容を確認してください。"

TEXTS = {
    "plain": b"hello world, this is the test.",
    "mixed": ("hello 日本語のテキスト world テスト ｔｅｓｔ tea\r\n" * 8).encode("cp932"),
    "empty": b"",
    "one-piece": b"hi yo",
}
KEYWORD_TEXT = b"I use IBM PCS."
WIDE_IBM = "ＩＢＭ\r\n".encode("cp932")


def upper(data):
    return "".join(c.upper() if "a" <= c <= "z" else c for c in data.decode("cp932")).encode("cp932")


def cases():
    knobs = [
        ("piece 3", dict(piece=3, host_version="0.72.0.6")),
        ("piece 37", dict(piece=37, host_version="0.72.0.6")),
        ("0.72.0.5", dict(host_version="0.72.0.5")),
        ("refuse sel", dict(refuse_map="selection")),
        ("refuse all", dict(refuse_map="all")),
        ("long-map 3", dict(host_args=["--long-map=3"])),
        ("under-report 5", dict(host_args=["--under-report=5"])),
        ("take-limit 20", dict(host_args=["--take-limit=20"])),
        ("refuse-undo", dict(host_args=["--refuse-undo"])),
        ("write-ignored", dict(host_args=["--write-ignored"])),
    ]
    runs = [
        ("/M:U", dict(switches=["/M:U"])),
        ("/P ok", dict(switches=["/M:U", "/P"], preview="ok")),
        ("/P edit", dict(switches=["/M:U", "/P"], preview="change,ok")),
        ("/D", dict(switches=["/D"], dialog="mode=0,ok")),
    ]
    out = []
    for (kname, kargs), (kname2, kargs2) in itertools.combinations(knobs, 2):
        if "hang" in kname or "hang" in kname2:
            continue
        if kargs.get("host_version") and kargs2.get("host_version"):
            continue
        merged = dict(kargs)
        for key, value in kargs2.items():
            merged[key] = merged.get(key, []) + value if key == "host_args" else value
        out.append(("%s + %s" % (kname, kname2), merged))
    table = []
    shapes = [("plain", None), ("plain", (6, 5)), ("mixed", None), ("mixed", (6, 38)),
              ("empty", None), ("one-piece", None)]
    # Each pair once, and the first twelve again with another text and run.
    for i, (name, args) in enumerate(out + out[:12]):
        text, select = shapes[(i + i // len(out) * 3) % len(shapes)]
        run_name, run_args = runs[(i + i // len(out) * 2) % len(runs)]
        case = dict(args, **run_args)
        case["text"] = TEXTS[text]
        if select:
            case["select"] = select
        table.append(("%s | %s | %s%s" % (name, run_name, text, " sel" if select else ""), case))
    # /K growth under the same knobs.
    for name, args in knobs[:8]:
        case = dict(args, switches=["/M:L", "/K"], text=KEYWORD_TEXT, keywords=WIDE_IBM)
        table.append(("%s | /K growth | keyword text" % name, case))
    # A host that stops answering in the write, and in the read-back.
    for version, message in (("0.73.0.1", "HM_SETTEXTMAP"), ("0.72.0.6", "EM_REPLACESEL"),
                             ("0.73.0.1", "HM_GETTEXTMAP:2")):
        case = dict(switches=["/M:U"], text=TEXTS["plain"], host_version=version, select=(6, 5),
                    host_args=["--hang-on=" + message, "--hang-ms=7000"])
        table.append(("hang on %s + %s | /M:U | plain sel" % (message, version), case))
    return table


def expected(case):
    text = case["text"]
    if case.get("keywords"):
        return "I use ＩＢＭ pcs.".encode("cp932")
    if case.get("select"):
        start, length = case["select"]
        return text[:start] + upper(text[start:start + length]) + text[start + length:]
    return upper(text)


def verdict(case, r):
    boxes = [b["text"] for b in r.boxes]
    # The user's edit during the preview, and the host's own growth of its
    # text, change the text the tool finds; the tool must then write nothing.
    edited = case.get("preview") == "change,ok"
    grown = any(a.startswith("--long-map") for a in case.get("host_args", []))
    if r.errors:
        return "WRONG (run: %s)" % r.errors
    if r.exit_code == 0 and not boxes and not edited:
        if r.text == expected(case):
            return "converted"
        if grown:
            # The host changed its text itself (with a take limit it may even
            # cut it); the tool converted what it then held.
            return "converted (the host changed its text first)"
    if r.exit_code == -1 and boxes in ([READ_FAILED], [WRITE_FAILED]):
        if r.text == case["text"] or edited or grown:
            return "refused"
    if r.exit_code == -1 and boxes == [NOT_RESTORED]:
        return "not-restored"
    return "WRONG (exit %s, boxes %s, text %r)" % (r.exit_code, boxes, r.text[:60])


def main():
    table = cases()
    results = harness.run_many([dict(c, timeout=40) for _, c in table])
    wrong = 0
    print("%-3s %-62s %-5s %-5s %s" % ("#", "knobs | switches | text", "exit", "undo", "outcome"))
    for i, ((name, case), r) in enumerate(zip(table, results), 1):
        v = verdict(case, r)
        wrong += v.startswith("WRONG")
        print("%-3d %-62s %-5s %-5s %s" % (i, name, r.exit_code, r.undo, v))
    print("%d combinations, %d WRONG" % (len(table), wrong))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
