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
# H, A, N and R are read from the command line only.
OPTION_LETTERS = 'IZWXULKEFHANR'

# Headline style (H, each-word mode): these words stay lower case, but for
# the first word of the text, of a line or after a sentence end, the last
# word before a line break, the end of the text or a colon, and the first
# and last parts of a hyphenated compound.
HEADLINE_WORDS = set(b'a an the and but or nor for so yet as at by from in into of off on onto '
                     b'per to up upon via vs with en if v'.split())
HEADLINE_STOP_WORDS = {b'v', b'vs'}       # they take the full stop behind them
COLONS = {b':', b'\x81\x46'}             # : ：

# R: URL schemes in capitals are known as the lower-case ones.
SCHEMES = ((4, b'http://', 'url'), (5, b'https://', 'url'), (3, b'ftp://', 'url'),
           (4, b'file://', 'url'), (6, b'mailto:', 'mail'))
ALNUM = b'0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'
LOCAL_PART = ALNUM + b'._%+-'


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
        self.after_hyphen = False       # H: the last word was followed by a hyphen and a letter
        self.line_lower = self.lines_with_lower_case() if self.r_applies() else None

    def r_applies(self):
        """R, and H (which takes R with it), in each-word and sentence mode."""
        o = self.opts
        return ((o.R and o.mode in (MODE_WORDCAPS, MODE_SENTENCECAPS)) or
                (o.H and o.mode == MODE_WORDCAPS))

    def h_applies(self):
        return self.opts.H and self.opts.mode == MODE_WORDCAPS

    def lines_with_lower_case(self):
        """For every byte, whether its line holds two letters in a row of
        which one is lower case (a word written in lower case)."""
        s = self.src
        flags = [False] * len(s)
        line = []
        found = False
        prev = None
        p = 0
        while p < len(s):
            if s[p] in (0x0D, 0x0A, 0x00):
                for q in line:
                    flags[q] = found
                line, found, prev = [], False, None
                p += 1
                continue
            c = classify(s, p)
            if c in LETTERS and prev in LETTERS and (c in (LOWER, WLOWER) or prev in (LOWER, WLOWER)):
                found = True
            prev = c
            for q in range(p, p + width(c)):
                line.append(q)
            p += width(c)
        return flags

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
        # Japanese writing puts no blank behind its full-width marks
        if c in (N_IDEOGRAPHIC_STOP, b'\x81\x48', b'\x81\x49'):
            return True
        if c not in N_STOPS:
            return False
        q = p + len(c)
        while self.src[q] != 0 and self.char_at(q) in N_CLOSING:
            q += len(self.char_at(q))
        follower = self.char_at(q)
        if c == b'\x81\x44':                # ． unless a full-width token goes on
            if len(follower) != 2:
                return True
            code = follower[0] * 256 + follower[1]
            return not (0x8260 <= code <= 0x8279 or 0x8281 <= code <= 0x829A or
                        0x824F <= code <= 0x8258)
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
        # the apostrophe alone (a closing quote), or a contraction in
        # letters of either width
        return (word[1] in N_APOSTROPHES and
                (len(word) == 2 or
                 (all(classify(c + b'\0', 0) in LETTERS for c in word[2:]) and
                  bytes(fold_char(c) for c in word[2:]) in N_CONTRACTIONS)))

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
            if ends and c == WAPOS and prev in LETTERS and self.r_applies():
                # R: ’ between two letters joins them; the letter behind it
                # is judged as if it stood behind the letter in front
                nxt = classify(s, self.read + 2)
                if (nxt in (UPPER, LOWER) and not ascii_letter_ends(prev)) or \
                        (nxt in WIDE_LETTERS and not wide_letter_ends(prev)):
                    self.read += 2
                    continue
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
        # An address is one unit, whatever its first word is.
        if not o.U:
            i = None
            for length, prefix, kind in SCHEMES:
                head = s[start:start + len(prefix)]
                if self.r_applies() and head == prefix.upper():
                    head = head.lower()
                if word_len == length and head == prefix:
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
            if i is None and self.r_applies():
                i = self.name_length(start) or None
            if i is not None:
                self.read += i - word_len
                return False, i
        # Toggle case takes one-letter words whatever I says.
        if not (o.I or one_letter or o.mode == MODE_TOGGLE):
            if is_pair(s, start):
                if word_len < 3:
                    return False, word_len
            elif word_len < 2:
                return False, word_len
        if not o.Z and classify(s, start) in WIDE_LETTERS:
            return False, word_len
        # R: an acronym on a line with a word in lower case is kept
        if self.r_applies() and self.line_lower[start] and is_acronym(s[start:start + word_len]):
            return False, word_len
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

    def name_length(self, start):
        """R: the mail address without a scheme or the dotted name that
        begins at start, its length; 0 for none."""
        s = self.src

        def runs_from(p):
            ends, q = [], p
            while True:
                r = q
                while s[q] in ALNUM:
                    q += 1
                if q == r:
                    return ends
                ends.append((q, s[r:q].isalpha() and q - r >= 2))
                if s[q] != 0x2E:
                    return ends
                q += 1

        q = start
        while s[q] in LOCAL_PART and s[q] != 0:
            q += 1
        if s[q] == 0x40:
            domain = runs_from(q + 1)
            if len(domain) >= 2:
                return domain[-1][0] - start
        names = runs_from(start)
        for end, letters in reversed(names[1:]):
            if letters:
                return end - start
        return 0

    def with_brackets(self, start, word_len):
        """H: letters directly behind an opening bracket that follows the
        word's last letter go on the word, and letters behind its closing
        bracket."""
        s = self.src
        while True:
            word = chars(s[start:start + word_len])
            p = start + word_len
            if classify(word[-1] + b'\0', 0) not in LETTERS or self.char_at(p) not in N_OPENING_BRACKETS:
                return word_len
            q = p + len(self.char_at(p))
            if classify(s, q) not in LETTERS:
                return word_len
            self.read = q
            q += self.measure_word()
            if self.char_at(q) not in N_CLOSING_BRACKETS:
                return q - start
            q += len(self.char_at(q))
            if classify(s, q) not in LETTERS:
                return q - start
            self.read = q
            q += self.measure_word()
            word_len = q - start

    def colon_behind(self, p):
        while self.src[p] != 0 and self.char_at(p) in N_CLOSING:
            p += len(self.char_at(p))
        return self.char_at(p) in COLONS

    def hyphen_then_letter(self, p):
        return self.src[p] == 0x2D and classify(self.src, p + 1) in LETTERS

    def word(self, start, word_len):
        """The word measured at start: copied and mapped. Gives whether the
        next word starts a sentence and whether it goes on from a hyphen."""
        o, s = self.opts, self.src
        if self.r_applies() and self.line_lower[start]:
            # Q&A, AT&T: words joined by & make one acronym
            j = start + word_len
            while s[j] == 0x26 and classify(s, j + 1) in LETTERS:
                self.read = j + 1
                j = j + 1 + self.measure_word()
            self.read = start + word_len
            if j != start + word_len and not self.scheme_or_name(start, word_len) and \
                    is_acronym(s[start:j]):
                self.read = j
                self.out += s[start:j]
                return False, False
        if self.h_applies() and not self.scheme_or_name(start, word_len):
            word_len = self.with_brackets(start, word_len)
            self.read = start + word_len
        mode = o.mode
        if self.headline_keeps_lower(word_len):
            mode = MODE_LOWER
        pronoun = (o.N and o.mode == MODE_SENTENCECAPS and self.is_pronoun(word_len))
        before = word_len
        eligible, word_len = self.is_word_eligible(word_len, one_letter=pronoun)
        at = len(self.out)
        self.out += s[self.read - word_len:self.read]
        if word_len != before:                 # an address: one unit
            if self.r_applies() and not any(classify(c + b'\0', 0) in (LOWER, WLOWER)
                                            for c in chars(self.out[at:])):
                _map(self.out, at, word_len, False)
            return False, False
        if eligible:
            map_case(self.out, at, word_len, mode, self.sentence_start or pronoun)
        if not self.h_applies():
            return False, False
        letters = bytes(c | 0x20 for c in s[start:start + word_len])
        if letters in HEADLINE_STOP_WORDS and s[self.read] == 0x2E:
            self.out += b'.'
            self.read += 1
        return self.colon_behind(self.read), self.hyphen_then_letter(self.read)

    def scheme_or_name(self, start, word_len):
        """R: an address begins with the word (none under U)."""
        s = self.src
        if self.opts.U:
            return False
        for length, prefix, kind in SCHEMES:
            head = s[start:start + len(prefix)]
            if head == prefix.upper():
                head = head.lower()
            if word_len == length and head == prefix:
                return True
        return self.name_length(start) != 0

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
                    self.after_hyphen = False
                    continue
                start = self.read
                word_len = self.measure_word()
                after = (False, False)
                if word_len:
                    after = self.word(start, word_len)
                self.sentence_start, self.after_hyphen = after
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
        # in a hyphenated compound only a part between two hyphens stays small
        before_hyphen = self.hyphen_then_letter(p)
        if before_hyphen or self.after_hyphen:
            return before_hyphen and self.after_hyphen
        if self.colon_behind(p):
            return False
        while True:
            cls = classify(s, p)
            if cls == END or s[p] in (0x0D, 0x0A):
                return False
            if cls in LETTERS:
                return True
            p += width(cls)


def is_acronym(word):
    """R: two or more capitals and no small letter before the first character
    that is neither a letter nor &."""
    capitals = 0
    for c in chars(word):
        cls = classify(c + b'\0', 0)
        if cls in (LOWER, WLOWER):
            return False
        if cls in (UPPER, WUPPER):
            capitals += 1
        elif c != b'&':
            break
    return capitals >= 2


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
