#!/usr/bin/env python3
"""Writes a realistic Shift_JIS benchmark corpus and a keyword file.

make_corpus.py CORPUS KEYWORDS [MEGABYTES]

The corpus is Japanese mail-like text with CR LF line ends: headers, quoted
lines of the previous mail, Japanese paragraphs with English words and
full-width letters in them, English sentences, URLs and mail addresses. The
keyword file holds 10,000 keywords: the product and technical names that the
text uses, written in their own case, and synthetic names that share their
prefixes. Deterministic: the same arguments give the same bytes.
"""
import random
import sys

JAPANESE = (
    "お世話になっております 先日の件ですが 確認しました よろしくお願いします 本日 明日 "
    "資料を送付します ご確認ください 会議は 午後 三時から 開始します 添付ファイル "
    "について 修正版を 作成しました 問題が 発生しています 原因を 調査中です 対応 "
    "予定です 担当者 変更 申し訳ありません 引き続き 検討します ありがとうございます "
    "設定 画面 表示 入力 出力 手順 環境 更新 再起動 してください 返信 遅くなりました "
    "来週 打ち合わせ 場所 東京 大阪 営業部 開発部 報告書 見積書 日程 調整 可能 "
    "でしょうか 以上 です ます また その後 なお ただし つきましては"
).split()
PUNCT_JA = ["、", "。", "。", "！", "？", "「", "」", "（", "）", "・", "："]
ENGLISH = (
    "the of and to in is it that for you was with on as have be at by this from "
    "or one had not but what all were when we there can an your which their said "
    "if do will each about how up out them then she many some so these would other "
    "into has more her two like him see time could no make than first been its who "
    "now people my made over did down only way find use may water long little very "
    "after words called just where most know get through back much before go good "
    "new write our used me man too any day same right look think also around another "
    "came come work three word must because does part even place well such here take "
    "why things help put years different away again off went old number great tell "
    "men say small every found still between name should home big give air line set "
    "own under read last never us left end along while might next sound below saw "
    "something thought both few those always looked show large often together asked "
    "house don't world going want school important until form food keep children feet "
    "land side without boy once animals life enough took sometimes four head above "
    "kind began almost live page got earth need far hand high year mother light parts "
    "country father let night following picture being study second eyes soon times "
    "story boys since white days ever paper hard near sentence better best across "
    "during today others however sure means knew it's try told young miles sun ways "
    "thing whole hear example heard several change answer room sea against top turned "
    "learn point city play toward five using himself usually meeting schedule report "
    "server update release version problem issue please check attached file thanks"
).split()
NAMES = ("Windows Linux macOS iPhone iPad Android JavaScript TypeScript GitHub GitLab "
         "PostgreSQL MySQL SQLite DataFlow PowerPoint OneDrive YouTube McDonald OpenSSL "
         "LibreOffice FreeBSD NetBSD OpenBSD PayPal eBay LinkedIn WordPress jQuery NumPy "
         "PyTorch TensorFlow Kubernetes DevOps WiFi Bluetooth USB HTML CSS XML JSON PDF "
         "CPU GPU SSD HDD LAN VPN DNS HTTP HTTPS SMTP IMAP FTP SSH API SDK IDE UI UX").split()
PHRASES = ["New York", "Visual Studio Code", "Google Chrome", "Microsoft Teams",
           "Apple Watch", "Mac OS X", "Internet Explorer", "Silicon Valley"]
DOMAINS = ["example.com", "example.co.jp", "Quorvale.example.org", "mail.example.net"]


def wide(text):
    out = []
    for ch in text:
        if "A" <= ch <= "Z" or "a" <= ch <= "z" or "0" <= ch <= "9":
            out.append(chr(ord(ch) + 0xFEE0))
        else:
            out.append(ch)
    return "".join(out)


def english_sentence(rng):
    n = rng.randint(4, 14)
    words = []
    for _ in range(n):
        r = rng.random()
        if r < 0.08:
            words.append(rng.choice(NAMES).lower() if rng.random() < 0.3 else rng.choice(NAMES))
        elif r < 0.1:
            words.append(rng.choice(PHRASES))
        elif r < 0.13:
            words.append(rng.choice(ENGLISH).upper())
        else:
            words.append(rng.choice(ENGLISH))
    words[0] = words[0][:1].upper() + words[0][1:]
    end = rng.choice([".", ".", ".", "?", "!", ":"])
    return " ".join(words) + end


def japanese_sentence(rng):
    parts = []
    for _ in range(rng.randint(3, 9)):
        r = rng.random()
        if r < 0.12:
            parts.append(rng.choice(NAMES))
        elif r < 0.17:
            parts.append(wide(rng.choice(NAMES)))
        elif r < 0.2:
            parts.append(rng.choice(ENGLISH))
        else:
            parts.append(rng.choice(JAPANESE))
        if rng.random() < 0.3:
            parts.append(rng.choice(PUNCT_JA[:2]))
    return "".join(parts) + rng.choice(PUNCT_JA[1:5])


def url(rng):
    scheme = rng.choice(["http://", "https://", "https://", "ftp://"])
    path = "/".join(rng.choice(ENGLISH + NAMES) for _ in range(rng.randint(1, 3)))
    return scheme + rng.choice(DOMAINS) + "/" + path


def mail(rng):
    lines = []
    name = rng.choice(["tanaka", "suzuki", "Sato", "YAMADA", "ito"])
    lines.append("From: %s@%s" % (name, rng.choice(DOMAINS)))
    lines.append("Subject: Re: %s" % english_sentence(rng))
    lines.append("")
    for _ in range(rng.randint(1, 6)):
        mark = rng.choice(["> ", "> ", ">> ", "| ", "＞ "])
        lines.append(mark + (english_sentence(rng) if rng.random() < 0.5 else japanese_sentence(rng)))
    lines.append("")
    for _ in range(rng.randint(3, 12)):
        r = rng.random()
        if r < 0.45:
            line = "".join(japanese_sentence(rng) for _ in range(rng.randint(1, 3)))
        elif r < 0.85:
            line = " ".join(english_sentence(rng) for _ in range(rng.randint(1, 3)))
        elif r < 0.93:
            line = "詳細は " + url(rng) + " を参照してください。"
        else:
            line = "Contact: mailto:%s@%s or %s." % (name, rng.choice(DOMAINS), url(rng))
        lines.append(line)
    lines.append("")
    lines.append("--")
    lines.append(wide("Quorvale") + " 開発部 " + name)
    lines.append("")
    return "\r\n".join(lines) + "\r\n"


def keywords(rng):
    out = list(NAMES) + PHRASES
    seen = {k.lower() for k in out}
    syllables = ["qua", "zor", "vik", "tal", "mer", "lin", "dex", "pho", "ny", "ga",
                 "tri", "sol", "ven", "ix", "or", "ka", "lum", "bra", "cel", "dro"]
    stems = NAMES + ENGLISH[:200]
    while len(out) < 10000:
        r = rng.random()
        if r < 0.5:
            # A synthetic name sharing a prefix with a word of the text.
            stem = rng.choice(stems)
            word = stem[: rng.randint(1, max(1, len(stem)))] + "".join(
                rng.choice(syllables) for _ in range(rng.randint(1, 2)))
        else:
            word = "".join(rng.choice(syllables) for _ in range(rng.randint(2, 4)))
        word = "".join(c.upper() if rng.random() < 0.25 else c for c in word)
        word = word[:1].upper() + word[1:]
        if rng.random() < 0.05:
            word += " " + rng.choice(syllables).capitalize()
        if word.lower() not in seen:
            seen.add(word.lower())
            out.append(word)
    rng.shuffle(out)
    return "\r\n".join(out) + "\r\n"


def main():
    corpus_path, keyword_path = sys.argv[1], sys.argv[2]
    megabytes = float(sys.argv[3]) if len(sys.argv) > 3 else 64
    rng = random.Random(932)
    target = int(megabytes * 1024 * 1024)
    size = 0
    with open(corpus_path, "wb") as f:
        while size < target:
            chunk = "".join(mail(rng) for _ in range(200)).encode("cp932")
            f.write(chunk)
            size += len(chunk)
    with open(keyword_path, "wb") as f:
        f.write(keywords(rng).encode("cp932"))


if __name__ == "__main__":
    main()
