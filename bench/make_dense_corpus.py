#!/usr/bin/env python3
"""Writes a Shift_JIS corpus whose shapes differ from make_corpus.py's and
make_mail_corpus.py's: many short lines (LF, CR LF and CR), prose of long
words, dense punctuation and digits (sentence ends, colons, numbers glued to
words), words that mix widths and cases, apostrophes of both widths,
headline small words and abbreviations, addresses at line ends and quoted
lines behind blanks; valid Shift_JIS throughout, so that the peers of
bench/run can read it.

make_dense_corpus.py CORPUS [MEGABYTES]

Deterministic: the same arguments give the same bytes.
"""
import random
import sys

LONG = ("internationalization characteristically incomprehensibilities counterrevolutionary "
        "electroencephalographic uncharacteristically telecommunications "
        "misunderstanding responsibilities interdisciplinary acknowledgement "
        "photosynthesis infrastructure implementation").split()
SHORT = "a an the and but or nor for so yet as at by from in into of off on onto per to up upon via vs with".split()
ABBREVIATIONS = ["e.g.", "i.e.", "cf.", "Dr.", "Mr.", "Mrs.", "Prof.", "St.", "vs.", "approx.", "Fig.", "pp.", "ca."]
MIXED = ["iPhone", "McDonald", "eBay", "JavaScript", "tHIS", "OK", "NASA", "x", "I", "Ａｂｃ", "ａＢＣ",
         "Ｗｉｎｄｏｗｓ", "ｍａｉｌ", "abｃｄ", "ＡＢcd", "o'NEIL", "don't", "rock’n’roll", "ｉｔ’ｓ"]
PUNCT = [".", ":", "?", "!", ",", ";", "。", "．", "：", "、", "...", "--", "(", ")", "\"", "'"]
NUMBERS = ["1", "42", "3.14", "2026", "１２", "０３", "v2", "x86", "mp3", "4th", "10:30", "99%"]
JAPANESE = ["日本語", "テスト", "です", "ます", "漢字", "ひらがな", "カタカナ", "ー", "　"]
ADDRESSES = ["http://example.com/a_b?c=d", "https://EXAMPLE.org/Path", "ftp://files.example.net/x",
             "mailto:Taro.Yamada@example.jp", "file://C:/Temp/A.TXT"]
QUOTES = ["> ", ">> ", "  > ", "| ", "＞ ", "： ", "　＞"]
ENDS = ["\n", "\r\n", "\r", "\n\n", "\r\n\r\n"]


# What a word is drawn from, with the share of the words up to each.
KINDS = [(0.22, LONG), (0.42, SHORT), (0.50, ABBREVIATIONS), (0.62, MIXED), (0.72, NUMBERS),
         (0.82, JAPANESE), (0.84, ADDRESSES)]


def word(rng):
    r = rng.random()
    for bound, words in KINDS:
        if r < bound:
            w = rng.choice(words)
            break
    else:
        w = rng.choice(LONG[:6]) + rng.choice(NUMBERS)
    c = rng.random()
    if c < 0.15:
        w = w.upper()
    elif c < 0.25:
        w = w.capitalize()
    return w


def line(rng):
    parts = []
    for _ in range(rng.randint(0, 6)):
        parts.append(word(rng))
        if rng.random() < 0.45:
            parts.append(rng.choice(PUNCT))
        parts.append(rng.choice([" ", " ", " ", "  ", "\t", "　", ""]))
    text = "".join(parts)
    r = rng.random()
    if r < 0.08:
        text = rng.choice(QUOTES) + text
    elif r < 0.12:
        text = rng.choice(["  ", "\t", "　"]) + text
    return text


def main():
    out = sys.argv[1]
    megabytes = float(sys.argv[2]) if len(sys.argv) > 2 else 64
    rng = random.Random(20261220)
    target = int(megabytes * 1e6)
    size = 0
    with open(out, "wb") as f:
        while size < target:
            chunk = []
            for _ in range(2000):
                chunk.append(line(rng).encode("cp932"))
                chunk.append(rng.choice(ENDS).encode())
            data = b"".join(chunk)
            f.write(data)
            size += len(data)


if __name__ == "__main__":
    main()
