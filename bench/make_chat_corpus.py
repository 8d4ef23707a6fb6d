#!/usr/bin/env python3
"""Writes a Shift_JIS corpus shaped like a chat log pasted into a reply,
unlike the other three: long lines (one to four kilobytes) that run on with
commas and no sentence end, addresses of every kind the tool knows (ftp://,
file://, mailto:, http:// in brackets and quotes), quoted lines under
several marks (> | ＞ and indented ones), full-width words that touch
ASCII letters and digits (ｗｉｎ32, ＡＰＩkey), apostrophes of both widths
(don't, don’t, ’90s, rock'n'roll) and LF line ends.

make_chat_corpus.py CORPUS [MEGABYTES]

Deterministic: the same arguments give the same bytes.
"""
import random
import sys

JAPANESE = ("えーと それで 例の件 了解です ちょっと待って あとで見ます なるほど "
            "昨日の夜 たぶん大丈夫 念のため 手元では 再起動したら 直りました").split()
ENGLISH = ("so basically the build broke again because someone pushed a config change "
           "and nobody noticed until the nightly job failed with a timeout on staging "
           "then we rolled back and everything looked fine except the cache").split()
APOSTROPHES = ["don't", "don’t", "it’s", "’90s", "rock'n'roll", "o'clock", "users'", "I’m",
               "we'd", "y'all", "'quoted'"]
WIDE = ["ｗｉｎ32", "ＡＰＩkey", "ｆｏｏ", "ＢＡＲ", "Ｑｕｏｒｕｍ", "ｉＯＳ", "ＣＰＵ１００％",
        "ｓｅｔｕｐ．ｅｘｅ", "Ｆｉｌｅ"]
ADDRESSES = ["ftp://ftp.example.org/pub/file.tar.gz", "file://server/share/Doc.TXT",
             "mailto:Team.Lead@example.com", "(http://example.com/a?b=C)",
             "\"https://Example.net/Path/Page\"", "http://例え.jp/パス", "HTTP://LOUD.EXAMPLE/"]
GLUE = [", ", " - ", " ... ", "、", " (", ") ", " / ", "　", " ～ ", " and ", " but "]
QUOTES = ["> ", "| ", "＞", "  > ", ">> ", "# "]


def long_line(rng):
    parts = []
    size = 0
    target = rng.randint(1000, 4000)
    while size < target:
        r = rng.random()
        if r < 0.35:
            word = " ".join(rng.choice(ENGLISH) for _ in range(rng.randint(2, 8)))
        elif r < 0.55:
            word = rng.choice(JAPANESE)
        elif r < 0.67:
            word = rng.choice(APOSTROPHES)
        elif r < 0.80:
            word = rng.choice(WIDE)
        elif r < 0.88:
            word = rng.choice(ADDRESSES)
        else:
            word = str(rng.randint(0, 99999))
        parts.append(word)
        parts.append(rng.choice(GLUE))
        size += len(word) + 2
    return "".join(parts)


def line(rng):
    r = rng.random()
    if r < 0.25:
        return rng.choice(QUOTES) + long_line(rng)[:rng.randint(40, 300)] + "\n"
    if r < 0.30:
        return "\n"
    return long_line(rng) + "\n"


def main():
    path = sys.argv[1]
    megabytes = float(sys.argv[2]) if len(sys.argv) > 2 else 64
    rng = random.Random(20270103)
    target = int(megabytes * 1000 * 1000)
    with open(path, "wb") as f:
        written = 0
        while written < target:
            chunk = "".join(line(rng) for _ in range(40)).encode("cp932")
            f.write(chunk)
            written += len(chunk)


if __name__ == "__main__":
    main()
