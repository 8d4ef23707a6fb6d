"""Reference model of the case conversion engine, written for clarity, not speed.

Text is Shift_JIS (code page 932) held as Python bytes without NUL bytes.
convert() runs one conversion pass and returns the converted bytes.
"""

END, APOS, UPPER, LOWER, OTHER, WAPOS, WUPPER, WLOWER, WOTHER = range(9)
LETTERS = (UPPER, LOWER, WUPPER, WLOWER)
WIDE_LETTERS = (WUPPER, WLOWER)

MODE_UPPER, MODE_LOWER, MODE_WORDCAPS, MODE_SENTENCECAPS, MODE_TOGGLE = range(5)
MODE_LETTERS = {'U': MODE_UPPER, 'L': MODE_LOWER, 'C': MODE_WORDCAPS, 'S': MODE_SENTENCECAPS,
                'T': MODE_TOGGLE}

# Option letters of the switches, in the order used by Options.switches().
# H, A and N are read from the command line only.
OPTION_LETTERS = 'IZWXULKEFHAN'

# Headline style (H, each-word mode): these words stay lower case, but for
# the first word of the text, of a line or after a sentence end, and the last
# word before a line break or the end of the text.
HEADLINE_WORDS = set(b'a an the and but or nor for so yet as at by from in into of off on onto '
                     b'per to up upon via vs with'.split())

DEFAULT_QUOTE_MARKS = b'>\x81\x84|\x81\x62:\x81\x46'   # > ＞ | ｜ : ：

# N: English sentences. These marks end a sentence when a blank, a line
# break, the end of the text or a double-byte character other than a
# full-width letter or digit follows, directly or behind closing marks; the
# ideographic full stop ends one whatever follows.
N_STOPS = {b'.', b'?', b'!', b'\x81\x44', b'\x81\x48', b'\x81\x49'}   # . ? ! ． ？ ！
N_IDEOGRAPHIC_STOP = b'\x81\x42'                                          # 。
N_CLOSING = {b')', b']', b'"', b"'", b'\x81\x76', b'\x81\x78', b'\x81\x6a', b'\x81\x68',
             b'\x81\x66'}                                                 # 」 』 ） ” ’
N_BLANKS = {b' ', b'\t', b'\x81\x40'}
N_OPENING_BRACKETS = {b'(', b'[', b'\x81\x69', b'\x81\x6d'}                 # （ ［
N_CLOSING_BRACKETS = {b')', b']', b'\x81\x6a', b'\x81\x6e'}                 # ） ］
N_LETTER_I = {b'i', b'I', b'\x82\x89', b'\x82\x68'}                          # ｉ Ｉ
N_APOSTROPHES = {b"'", b'\x81\x66'}
N_CONTRACTIONS = {b'm', b've', b'll', b'd'}


def is_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def is_trail(b):
    return 0x40 <= b <= 0xFC and b != 0x7F


def is_pair(s, p):
    """True when s[p], s[p+1] form one double-byte character (s ends with NUL)."""
    return p + 1 < len(s) and is_lead(s[p]) and is_trail(s[p + 1])


def classify(s, p):
    if p >= len(s):
        return END
    if is_pair(s, p):
        code = s[p] * 256 + s[p + 1]
        if code == 0x8166:
            return WAPOS
        if 0x8260 <= code <= 0x8279:
            return WUPPER
        if 0x8281 <= code <= 0x829A:
            return WLOWER
        return WOTHER
    b = s[p]
    if 0x41 <= b <= 0x5A:
        return UPPER
    if 0x61 <= b <= 0x7A:
        return LOWER
    if b == 0:
        return END
    if b == 0x27:
        return APOS
    return OTHER


def width(cls):
    return 2 if cls >= WAPOS else 1


def chars(s):
    """Split a string into its characters (pairs and single bytes)."""
    out, p = [], 0
    while p < len(s):
        n = 2 if is_pair(s, p) else 1
        out.append(s[p:p + n])
        p += n
    return out


class Options:
    def __init__(self, mode=MODE_LOWER, **flags):
        self.mode = mode
        for letter in OPTION_LETTERS:
            setattr(self, letter, bool(flags.get(letter, False)))

    @classmethod
    def parse(cls, mode_letter, letters):
        """Options from a mode letter and a string of set option letters."""
        return cls(MODE_LETTERS[mode_letter], **{c: True for c in letters})

    def switches(self):
        mode = 'ULCST'[self.mode]
        flags = ''.join(c if getattr(self, c) else c.lower() for c in OPTION_LETTERS)
        return ['/M:' + mode, '/' + flags]


# ---------------------------------------------------------------- keywords

def fold_char(c):
    """The keyword comparison's fold of one character to a code: ASCII letters
    and the full-width letters to a-z, the full-width digits to 0-9, the
    full-width space to a space; any other double-byte character keeps its
    16-bit code (above every single byte), any other byte its value."""
    if len(c) == 2:
        code = c[0] * 256 + c[1]
        if 0x8260 <= code <= 0x8279:
            return 0x61 + code - 0x8260
        if 0x8281 <= code <= 0x829A:
            return 0x61 + code - 0x8281
        if 0x824F <= code <= 0x8258:
            return 0x30 + code - 0x824F
        if code == 0x8140:
            return 0x20
        return code
    if 0x41 <= c[0] <= 0x5A:
        return c[0] + 0x20
    return c[0]


def fold(s):
    """The sort key of a keyword: its folded codes, compared one by one, a
    string sorting before every longer string that it begins."""
    return tuple(fold_char(c) for c in chars(s))


def compare(a, b):
    fa, fb = fold(a), fold(b)
    return (fa > fb) - (fa < fb)


def is_blank_line(line):
    p = 0
    while p < len(line):
        b = line[p]
        if b in (0x20, 0x09, 0x0D, 0x0A):
            p += 1
        elif b == 0x81 and p + 1 < len(line) and line[p + 1] == 0x40:
            p += 2
        else:
            return False
    return True


def file_lines(data):
    """The lines of a keyword or abbreviation file: NUL bytes dropped, split
    at CR and at LF (a CR LF pair gives an empty line between them)."""
    data = data.replace(b'\0', b'')
    lines, start = [], 0
    for p, b in enumerate(data):
        if b in (0x0D, 0x0A):
            lines.append(data[start:p])
            start = p + 1
    lines.append(data[start:])
    return lines


def load_keywords(data):
    """The sorted keyword table from the bytes of a keyword file (its NUL
    bytes dropped)."""
    lines = file_lines(data)
    kept = [line for line in lines if not is_blank_line(line)]
    return sorted(kept, key=fold)


def chars_to_bytes(s, p, n):
    """Bytes taken by the first n characters of s from p, stopping at a NUL."""
    q = p
    while n > 0 and s[q] != 0:
        q += 2 if is_pair(s, q) else 1
        n -= 1
    return q - p


# ---------------------------------------------------------------- the pass

class _Pass:
    def __init__(self, text, opts, keywords, quote_marks, abbreviations):
        self.src = bytes(text) + b'\0'
        self.opts = opts
        self.keywords = keywords or []
        self.abbreviations = abbreviations
        self.quote_marks = quote_marks
        self.read = 0
        self.out = bytearray()
        self.sentence_start = True
        self.line_start_done = False
        self.first_of_line = True       # no word since the text's start or the last line break
        # N: the last character passed that was not a blank was a line
        # break (so a line break now closes a blank line)
        self.after_break = False
        self.gap_last = None            # the last character of the gap just passed

    def n_applies(self):
        o = self.opts
        return o.N and (o.mode == MODE_SENTENCECAPS or (o.mode == MODE_WORDCAPS and o.H))

    def char_at(self, p):
        return self.src[p:p + (2 if is_pair(self.src, p) else 1)]

    def passed_line_break(self, p):
        """Notes the line-break byte at p: an LF behind a CR belongs to it."""
        if self.src[p] == 0x0A and p > 0 and self.src[p - 1] == 0x0D:
            return
        if self.n_applies() and self.after_break:
            self.sentence_start = True
        self.after_break = True

    def n_mark_ends_sentence(self, p):
        c = self.char_at(p)
        if c == N_IDEOGRAPHIC_STOP:
            return True
        if c not in N_STOPS:
            return False
        q = p + len(c)
        while self.src[q] != 0 and self.char_at(q) in N_CLOSING:
            q += len(self.char_at(q))
        follower = self.char_at(q)
        if follower in (b'\x00', b'\r', b'\n') or follower in N_BLANKS:
            return True
        if len(follower) == 2:
            code = follower[0] * 256 + follower[1]
            return not (0x8260 <= code <= 0x8279 or 0x8281 <= code <= 0x829A or
                        0x824F <= code <= 0x8258)
        return False

    def is_pronoun(self, word_len):
        """N in sentence mode: the word just measured is the pronoun I."""
        word = chars(self.src[self.read - word_len:self.read])
        if not word or word[0] not in N_LETTER_I:
            return False
        if len(word) == 1:
            in_brackets = (self.gap_last in N_OPENING_BRACKETS and
                           self.char_at(self.read) in N_CLOSING_BRACKETS)
            return not in_brackets
        return (word[1] in N_APOSTROPHES and
                b''.join(word[2:]).lower() in N_CONTRACTIONS and
                all(len(c) == 1 for c in word[2:]))

    def byte(self, p=None):
        return self.src[self.read if p is None else p]

    def is_quote_mark(self, p):
        marks = self.quote_marks
        s = self.src
        text_pair = is_pair(s, p)
        q = 0
        while q < len(marks):
            if is_lead(marks[q]) and q + 1 < len(marks) and is_trail(marks[q + 1]):
                if text_pair and marks[q:q + 2] == s[p:p + 2]:
                    return True
                q += 2
            else:
                m = marks[q]
                if not text_pair and m not in (0x20, 0x09, 0x0D, 0x0A) and m == s[p]:
                    return True
                q += 1
        return False

    def skip_crlf_run(self):
        while self.byte() in (0x0D, 0x0A):
            self.passed_line_break(self.read)
            self.read += 1
            self.first_of_line = True
        if self.opts.F:
            self.sentence_start = True

    def skip_quoted_lines(self):
        start = self.read
        if self.byte() in (0x0D, 0x0A):
            self.line_start_done = False
            if self.opts.F:
                self.sentence_start = True
        if not self.line_start_done:
            while True:
                b = self.byte()
                if b in (0x0D, 0x0A):
                    self.skip_crlf_run()
                elif b in (0x20, 0x09):
                    self.read += 1
                elif b == 0x81 and self.byte(self.read + 1) == 0x40:
                    self.read += 2
                elif b != 0 and self.is_quote_mark(self.read):
                    # a quoted line holds no word of the pass, but its letters
                    # are words of the line
                    self.after_break = False
                    while self.byte() not in (0x0D, 0x0A, 0x00):
                        if classify(self.src, self.read) in LETTERS:
                            self.first_of_line = False
                        self.read += 1
                    self.skip_crlf_run()
                    if self.byte() == 0:
                        break
                else:
                    self.line_start_done = True
                    break
        self.out += self.src[start:self.read]
        return self.byte() != 0

    def scan_gap(self):
        start = self.read
        english = self.n_applies()
        while True:
            c = classify(self.src, self.read)
            if c not in (APOS, OTHER, WAPOS, WOTHER):
                break
            b = self.byte()
            if b in (0x0D, 0x0A):
                if not self.opts.L:
                    break
                self.first_of_line = True
                self.passed_line_break(self.read)
            elif self.char_at(self.read) not in N_BLANKS:
                self.after_break = False
            if english:
                if self.n_mark_ends_sentence(self.read):
                    self.sentence_start = True
            elif self.char_at(self.read) in (b'.', b':', b'\x81\x44', b'\x81\x46'):
                self.sentence_start = True
            self.read += width(c)
        self.gap_last = chars(self.src[start:self.read])[-1] if self.read > start else None
        self.out += self.src[start:self.read]

    def match_keyword(self):
        """The keyword or (sentence mode with A) abbreviation written in place
        of the text at read: the one that takes more bytes of the text, the
        keyword when both take as many."""
        found = self.find_keyword()
        if self.opts.A and self.opts.mode == MODE_SENTENCECAPS:
            abbreviation = self.find_abbreviation()
            if abbreviation and (not found or abbreviation[1] > found[1]):
                found = abbreviation
        if not found:
            return False
        entry, taken = found
        self.read += taken
        self.out += entry
        return True

    def find_abbreviation(self):
        """The longest list entry (in characters) that equals the text at read,
        character by character without regard to case and width (． is .),
        with no letter behind it: (entry, bytes of text), or None."""
        s, p = self.src, self.read
        best = None
        for entry in self.abbreviations:
            q, ok = p, True
            for c in chars(entry):
                if s[q] == 0:
                    ok = False
                    break
                n = 2 if is_pair(s, q) else 1
                if abbreviation_fold(s[q:q + n]) != abbreviation_fold(c):
                    ok = False
                    break
                q += n
            if not ok or classify(s, q) in LETTERS:
                continue
            if best is None or len(chars(entry)) > len(chars(best[0])):
                best = (entry, q - p)
        return best

    def find_keyword(self):
        if self.byte() == 0 or not self.keywords:
            return None
        s, p = self.src, self.read
        candidate = None
        for kw in self.keywords:
            n = len(chars(kw))
            b = chars_to_bytes(s, p, n)
            r = compare(s[p:p + b], kw)
            if r < 0:
                break
            if r == 0:
                candidate = kw
        if candidate is None:
            return None
        b = chars_to_bytes(s, p, len(chars(candidate)))
        if classify(s, p + b) in LETTERS:
            return None
        if len(candidate) > 2 * b:    # the buffer has room for twice the bytes replaced
            return None
        return candidate, b

    def measure_word(self):
        o, s = self.opts, self.src
        start = self.read
        first = classify(s, start)
        starts_wide = first in WIDE_LETTERS
        prev = first

        def ascii_letter_ends(prev):
            return ((not o.Z and starts_wide) or
                    (o.W and prev in (WAPOS, WUPPER, WLOWER)))

        def wide_letter_ends(prev):
            return ((not o.Z and not starts_wide) or
                    (o.W and prev in (APOS, UPPER, LOWER)))

        while True:
            c = classify(s, self.read)
            if c in (END, OTHER, WOTHER):
                ends = True
            elif c == APOS:
                ends = (not o.E or prev in (APOS, WAPOS) or ascii_letter_ends(prev))
            elif c in (UPPER, LOWER):
                ends = ascii_letter_ends(prev)
            elif c == WAPOS:
                ends = (not o.E or prev in (APOS, WAPOS) or wide_letter_ends(prev))
            else:
                ends = wide_letter_ends(prev)
            if self.read == start and c not in LETTERS:
                ends = True
            if ends:
                return self.read - start
            self.read += width(c)
            prev = c

    def is_word_eligible(self, word_len, one_letter=False):
        """one_letter: a word of one letter is eligible whatever I says."""
        o, s = self.opts, self.src
        start = self.read - word_len
        if word_len == 0:
            return False, word_len
        # Toggle case takes one-letter words whatever I says.
        if not (o.I or one_letter or o.mode == MODE_TOGGLE):
            if is_pair(s, start):
                if word_len < 3:
                    return False, word_len
            elif word_len < 2:
                return False, word_len
        if not o.Z and classify(s, start) in WIDE_LETTERS:
            return False, word_len
        if not o.U:
            i = None
            for length, prefix, kind in ((4, b'http://', 'url'), (5, b'https://', 'url'),
                                         (3, b'ftp://', 'url'), (4, b'file://', 'url'),
                                         (6, b'mailto:', 'mail')):
                if word_len == length and s[start:start + len(prefix)] == prefix:
                    if kind == 'url':
                        i = length + 3
                        while True:
                            if is_pair(s, start + i):
                                i += 2
                            elif s[start + i] in b'\x00\t\n\r "\'':
                                break
                            else:
                                i += 1
                    else:
                        i = length + 1
                        while (s[start + i] in b'0123456789@.' or
                               0x41 <= s[start + i] <= 0x5A or 0x61 <= s[start + i] <= 0x7A):
                            i += 1
                    break
            if i is not None:
                self.read += i - word_len
                return False, i
        # Toggle case takes mixed-case words whatever X says.
        if o.X or o.mode == MODE_TOGGLE:
            return True, word_len
        first = classify(s, start)
        off = 2 if is_pair(s, start) else 1
        while off < word_len:
            c = classify(s, start + off)
            if c in (UPPER, WUPPER):
                if first in (LOWER, WLOWER):
                    return False, word_len
            elif c in (LOWER, WLOWER):
                if first in (UPPER, WUPPER):
                    return False, word_len
            else:
                break
            off += width(c)
        return True, word_len

    def run(self):
        o = self.opts
        while True:                                     # a sentence may start here
            self.sentence_start = True
            while True:                                 # the next line start, gap and word
                if not o.L and not self.skip_quoted_lines():
                    return bytes(self.out)
                self.scan_gap()
                b = self.byte()
                if b == 0:
                    return bytes(self.out)
                if b in (0x0D, 0x0A):
                    if o.F:
                        break
                    continue
                self.after_break = False
                if (o.K or (o.A and o.mode == MODE_SENTENCECAPS)) and self.match_keyword():
                    self.sentence_start = False
                    self.first_of_line = False
                    continue
                word_len = self.measure_word()
                if word_len:
                    mode = o.mode
                    if self.headline_keeps_lower(word_len):
                        mode = MODE_LOWER
                    pronoun = (o.N and o.mode == MODE_SENTENCECAPS and
                               self.is_pronoun(word_len))
                    eligible, word_len = self.is_word_eligible(word_len, one_letter=pronoun)
                    at = len(self.out)
                    self.out += self.src[self.read - word_len:self.read]
                    if eligible:
                        map_case(self.out, at, word_len, mode, self.sentence_start or pronoun)
                self.sentence_start = False
                self.first_of_line = False

    def headline_keeps_lower(self, word_len):
        """With H in each-word mode: the word just measured is a listed word
        that is neither first (of the text, a line or a sentence) nor last
        (before a line break or the end)."""
        o, s = self.opts, self.src
        if not o.H or o.mode != MODE_WORDCAPS:
            return False
        if self.sentence_start or self.first_of_line:
            return False
        word = chars(s[self.read - word_len:self.read])
        folded = []
        for c in word:
            cls = classify(c + b'\0', 0)
            if cls not in LETTERS:
                return False
            folded.append(fold_char(c))
        if bytes(folded) not in HEADLINE_WORDS:
            return False
        p = self.read
        while True:
            cls = classify(s, p)
            if cls == END or s[p] in (0x0D, 0x0A):
                return False
            if cls in LETTERS:
                return True
            p += width(cls)


def _map(buf, at, length, to_upper):
    i = 0
    while i < length:
        c = classify(buf, at + i)
        if to_upper and c == LOWER:
            buf[at + i] -= 0x20
        elif not to_upper and c == UPPER:
            buf[at + i] += 0x20
        elif to_upper and c == WLOWER:
            buf[at + i + 1] -= 0x21
        elif not to_upper and c == WUPPER:
            buf[at + i + 1] += 0x21
        i += width(c)


def map_case(buf, at, length, mode, sentence_start):
    if mode == MODE_UPPER:
        _map(buf, at, length, True)
    elif mode == MODE_LOWER:
        _map(buf, at, length, False)
    elif mode == MODE_WORDCAPS:
        _map(buf, at, length, False)
        _map(buf, at, 1, True)
    elif mode == MODE_SENTENCECAPS:
        _map(buf, at, length, False)
        if sentence_start:
            _map(buf, at, 1, True)
    elif mode == MODE_TOGGLE:
        i = 0
        while i < length:
            c = classify(buf, at + i)
            if c in (UPPER, WUPPER):
                _map(buf, at + i, 1, False)
            elif c in (LOWER, WLOWER):
                _map(buf, at + i, 1, True)
            i += width(c)


def convert(text, opts, keywords=None, quote_marks=DEFAULT_QUOTE_MARKS, abbreviations=None):
    """Convert text (bytes without NUL) with opts; keywords is a sorted table
    from load_keywords(), used when opts.K is set; abbreviations a list from
    load_abbreviations() (None: the built-in list), used by sentence mode
    when opts.A is set."""
    if abbreviations is None:
        abbreviations = BUILT_IN_ABBREVIATIONS
    return _Pass(text, opts, keywords if opts.K else None, quote_marks, abbreviations).run()


# ---------------------------------------------------------------- abbreviations

# Used without an abbreviation file.
BUILT_IN_ABBREVIATIONS = [e.encode() for e in (
    'e.g. i.e. cf. vs. Mr. Mrs. Ms. Dr. Prof. St. Jr. Sr. Fig. Vol. pp. approx. ca.'.split())]


def abbreviation_fold(c):
    """The keyword fold of one character, and the full-width full stop to ."""
    if c == b'\x81\x44':
        return 0x2E
    return fold_char(c)


def load_abbreviations(data):
    """The entries of an abbreviation file, in the file's order: its lines
    (NUL bytes dropped) but the blank ones."""
    lines = file_lines(data)
    return [line for line in lines if not is_blank_line(line)]
