#!/usr/bin/env python3
"""Writes a Shift_JIS corpus shaped like real mail, denser in what ends a
word run than make_corpus.py's: a URL or mail address on most lines,
full-width letters and digits, apostrophes inside words, CR LF line ends and
quoted lines of the previous mail.

make_mail_corpus.py CORPUS [MEGABYTES]

Deterministic: the same arguments give the same bytes.
"""
import random
import sys

JAPANESE = ("お世話になっております 先日の件ですが 確認しました よろしくお願いします "
            "資料を送付します ご確認ください 会議は午後三時から開始します 添付ファイル "
            "修正版を作成しました 原因を調査中です 対応予定です 申し訳ありません").split()
ENGLISH = ("the meeting schedule report server update release version problem issue "
           "please check attached file thanks we will send you a new build today and "
           "it works on my machine but not on yours").split()
APOSTROPHE = ["don't", "it's", "we're", "can't", "I'll", "you've", "user's", "o'clock"]
WIDE_WORDS = ["Ｗｉｎｄｏｗｓ", "ＰＤＦ", "Ｅｘｃｅｌ", "ｍａｉｌ", "ＵＲＬ", "ＩＤ"]
WIDE_DIGITS = ["１２３", "２０２６", "０３", "４５６７"]
HOSTS = ["www.example.com", "example.co.jp", "docs.example.org", "mail.example.net"]
PATHS = ["index.html", "news/2026/12/item.php?id=42", "wiki/Main_Page", "a/b/c"]
USERS = ["taro.yamada", "info", "support-team", "h.suzuki"]


def line(rng):
    parts = []
    for _ in range(rng.randint(3, 7)):
        r = rng.random()
        if r < 0.30:
            parts.append(rng.choice(JAPANESE))
        elif r < 0.55:
            parts.append(rng.choice(ENGLISH))
        elif r < 0.65:
            parts.append(rng.choice(APOSTROPHE))
        elif r < 0.75:
            parts.append(rng.choice(WIDE_WORDS))
        elif r < 0.82:
            parts.append(rng.choice(WIDE_DIGITS))
        elif r < 0.92:
            parts.append("https://%s/%s" % (rng.choice(HOSTS), rng.choice(PATHS)))
        else:
            parts.append("%s@%s" % (rng.choice(USERS), rng.choice(HOSTS)))
    text = " ".join(parts)
    if rng.random() < 0.2:
        text = "> " + text
    return text + "\r\n"


def main():
    path = sys.argv[1]
    megabytes = float(sys.argv[2]) if len(sys.argv) > 2 else 64
    rng = random.Random(20261220)
    target = int(megabytes * 1000 * 1000)
    chunk = "".join(line(rng) for _ in range(4000)).encode("cp932")
    with open(path, "wb") as f:
        written = 0
        while written < target:
            f.write(chunk)
            written += len(chunk)
            chunk = "".join(line(rng) for _ in range(4000)).encode("cp932")


if __name__ == "__main__":
    main()
