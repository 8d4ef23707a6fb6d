"""Differential test: the reference model in reference.py against quorvale-convert.

Every case runs through both; the hand-made table also states the output the
conversion rules give, and the random run compares the two on seeded random
texts, option sets and keyword files. A disagreement is shrunk to a minimal
input and printed with the switches and both outputs in hex.

Environment: QUORVALE_FILTER names the filter (default: the native build in
build/model-native), QUORVALE_MODEL_SEED the random seed, QUORVALE_MODEL_SECONDS
the time given to the random run (default 40).
"""
import os
import random
import re
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import reference as ref  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
FILTER = os.environ.get('QUORVALE_FILTER') or os.path.join(
    ROOT, 'build', 'model-native', 'cli', 'quorvale-convert')
SEED = int(os.environ.get('QUORVALE_MODEL_SEED', '20261220'))
SECONDS = float(os.environ.get('QUORVALE_MODEL_SECONDS', '40'))

_tmp = tempfile.TemporaryDirectory(prefix='quorvale-model-')


def _write(name, data):
    path = os.path.join(_tmp.name, name)
    with open(path, 'wb') as f:
        f.write(data)
    return path


def run_filter(text, opts, keyword_file=None, ini=None, abbreviation_file=None):
    """Output of the filter, or None when it fails."""
    args = [FILTER] + opts.switches()
    if opts.K:
        args += ['--keywords', _write('k.kwd', keyword_file or b'')]
    if abbreviation_file is not None:
        args += ['--abbreviations', _write('a.abr', abbreviation_file)]
    if ini is not None:
        args += ['--host-ini', _write('host.ini', ini)]
    p = subprocess.run(args, input=text, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        return ('exit %d: %s' % (p.returncode, p.stderr.decode('latin-1').strip())).encode()
    return p.stdout


def quote_marks_of(ini):
    if ini is None:
        return ref.DEFAULT_QUOTE_MARKS
    for line in ini.splitlines():
        if line.startswith(b'Inyouhu='):
            return line[len(b'Inyouhu='):][:1023]   # the list holds 1024 bytes with its NUL
    return ref.DEFAULT_QUOTE_MARKS


def run_model(text, opts, keyword_file=None, ini=None, abbreviation_file=None):
    table = ref.load_keywords(keyword_file or b'') if opts.K else None
    abbreviations = (None if abbreviation_file is None
                     else ref.load_abbreviations(abbreviation_file))
    return ref.convert(text, opts, table, quote_marks_of(ini), abbreviations)


def disagrees(text, opts, keyword_file, ini=None):
    return run_filter(text, opts, keyword_file, ini) != run_model(text, opts, keyword_file, ini)


def shrink(text, opts, keyword_file, ini=None):
    """A smaller text and keyword file on which the two still disagree."""
    def cut(data, still_fails):
        n = max(1, len(data) // 2)
        while n >= 1:
            i, changed = 0, False
            while i < len(data):
                trial = data[:i] + data[i + n:]
                if still_fails(trial):
                    data, changed = trial, True
                else:
                    i += n
            if not changed:
                n //= 2
        return data

    text = cut(text, lambda t: disagrees(t, opts, keyword_file, ini))
    if opts.K and keyword_file:
        # one keyword a line, LF line ends, as few keywords as still disagree
        kept = [x for x in re.split(b'[\r\n]', keyword_file.replace(b'\0', b'')) if x]
        if disagrees(text, opts, b'\n'.join(kept) + b'\n', ini):
            for line in list(kept):
                trial = [x for x in kept if x is not line]
                if disagrees(text, opts, b'\n'.join(trial) + b'\n', ini):
                    kept = trial
            keyword_file = b'\n'.join(kept) + b'\n'
        text = cut(text, lambda t: disagrees(t, opts, keyword_file, ini))
    return text, keyword_file


def report(text, opts, keyword_file=None, ini=None):
    lines = ['input    %r' % text, 'input    %s' % text.hex(' '),
             'switches %s' % ' '.join(opts.switches())]
    if opts.K:
        lines.append('keywords %r' % keyword_file)
    if ini is not None:
        lines.append('host ini %r' % ini)
    lines.append('model    %s' % run_model(text, opts, keyword_file, ini).hex(' '))
    lines.append('filter   %s' % run_filter(text, opts, keyword_file, ini).hex(' '))
    return '\n'.join(lines)


def sj(s):
    return s.encode('cp932')


def O(mode, letters=''):
    return ref.Options.parse(mode, letters)


# Hand-made cases: name, text, mode, set option letters, keyword file, expected output.
# Texts are written as Python str and encoded to code page 932, or given as bytes.
CASES = [
    # Sentences and the sentence start flag
    ('sentence caps after a full stop', 'THE END. new START', 'S', 'X', None, 'The end. New start'),
    ('question and exclamation marks start no sentence', 'ok? yes! NO。 go', 'S', '', None,
     'Ok? yes! no。 go'),
    ('a colon starts a sentence', 'note: this', 'S', '', None, 'Note: This'),
    ('full-width full stop and colon start a sentence', 'aa． bb： cc', 'S', '', None,
     'Aa． Bb： Cc'),
    ('an unmapped single letter uses up the sentence start', 'x. a dog', 'S', '', None, 'x. a dog'),
    ('independent letter on: the single letter is capitalised', 'x. a dog', 'S', 'I', None,
     'X. A dog'),
    ('a line break starts a sentence with F', 'one\ntwo\r\nthree\rfour', 'S', 'F', None,
     'One\nTwo\r\nThree\rFour'),
    ('a line break starts no sentence without F', 'one\ntwo.\nthree', 'S', '', None,
     'One\ntwo.\nThree'),
    ('with L set a line break starts no sentence even with F', 'one\ntwo', 'S', 'LF', None,
     'One\ntwo'),
    ('blank lines and F', 'aa\n\n\r\n  bb', 'S', 'F', None, 'Aa\n\n\r\n  Bb'),
    ('first word of the text starts a sentence', '  ,,hello', 'S', '', None, '  ,,Hello'),
    # Quoted lines
    ('a quoted line stays', '> HELLO WORLD\nHELLO > WORLD', 'L', '', None,
     '> HELLO WORLD\nhello > world'),
    ('blanks before the full-width quote marks', ' \t\u3000＞ AB\n  | AB\n｜AB\n: AB\n：AB\nAB',
     'L', '', None, ' \t\u3000＞ AB\n  | AB\n｜AB\n: AB\n：AB\nab'),
    ('consecutive quoted lines and blank lines', '>AA\n\n   \n>BB\r\n\r\nCC DD', 'L', '', None,
     '>AA\n\n   \n>BB\r\n\r\ncc dd'),
    ('a text that ends inside a quoted line', 'AA\n> BB', 'L', '', None, 'aa\n> BB'),
    ('a text that ends with line breaks', 'AA\r\n\r\n', 'L', '', None, 'aa\r\n\r\n'),
    ('L set: quoted lines are converted', '> HELLO\n: WORLD', 'L', 'L', None, '> hello\n: world'),
    ('a quote mark later in a line means nothing', 'AA >BB', 'L', '', None, 'aa >bb'),
    ('a quoted line with F starts a sentence after it', 'xx yy\n> QQ\nzz', 'S', 'F', None,
     'Xx yy\n> QQ\nZz'),
    ('a quoted line without F leaves the flag', 'xx.\n> QQ\nzz', 'S', '', None, 'Xx.\n> QQ\nZz'),
    ('the colon of a quoted line is no sentence end', 'xx\n: QQ\nzz', 'S', '', None,
     'Xx\n: QQ\nzz'),
    ('the full-width space is the pair 81 40 only', b'\x81\x40>A\n\x81\x41AB', 'L', '', None,
     b'\x81\x40>A\n\x81\x41ab'),
    ('a lead byte before a line break in a quoted line', b'>AB\x82\nCD\x82', 'L', '', None,
     b'>AB\x82\ncd\x82'),
    ('a quote mark byte after a lead byte is a trail byte', b'\x81>AB', 'L', '', None,
     b'\x81>ab'),
    ('empty text', '', 'U', '', None, ''),
    ('blank text', ' \r\n\t', 'U', 'IZXEF', None, ' \r\n\t'),
    # Word extent
    ("apostrophe inside a word", "don't", 'U', 'E', None, "DON'T"),
    ("apostrophe off: t is a word of its own", "don't", 'U', '', None, "DON't"),
    ("two apostrophes end the word", "rock''n roll", 'U', 'E', None, "ROCK''n ROLL"),
    ("a leading apostrophe is no part of the word", "'tis x", 'U', 'E', None, "'TIS x"),
    ("a trailing apostrophe belongs to the word", "dogs' ok", 'U', 'E', None, "DOGS' OK"),
    ("a full-width apostrophe ends a narrow word without Z", "don’t ‘tis", 'U', 'E', None,
     "DON’t ‘TIS"),
    ("full-width apostrophe inside a word with Z", "don’t ‘tis", 'U', 'EZ', None, "DON’T ‘TIS"),
    ("full-width apostrophe across widths is a width change", "don’t", 'U', 'EZW', None,
     "DON’t"),
    ('wide and narrow in one word', 'ＡＢＣdef', 'L', 'ZX', None, 'ａｂｃdef'),
    ('wide and narrow split with W', 'ＡＢＣdef', 'U', 'ZW', None, 'ＡＢＣDEF'),
    ('wide letters without Z are not converted', 'ＡＢＣdef', 'U', '', None, 'ＡＢＣDEF'),
    ('a narrow word keeps its wide tail apart without Z', 'abcＤＥＦ', 'U', '', None,
     'ABCＤＥＦ'),
    ('letters around the gap between the wide ranges', 'Ａ\uff3bｂ', 'U', 'IZ', None, None),
    ('mixed width mapping', 'aＢc', 'U', 'ZX', None, 'AＢC'),
    ('mixed width word caps', 'aＢc', 'C', 'ZX', None, 'Aｂc'),
    # Eligibility
    ('a single letter is refused without I', 'a ａ b', 'U', 'Z', None, 'a ａ b'),
    ("a letter and an apostrophe is two bytes", "a' b", 'U', 'E', None, "A' b"),
    ('a mixed word is refused without X', 'Hello HELLO hello hELLO heLLo', 'U', '', None,
     'Hello HELLO HELLO hELLO heLLo'),
    ('X maps mixed words', 'Hello hELLO', 'U', 'X', None, 'HELLO HELLO'),
    ("O'Neil is not mixed with E", "O'Neil", 'L', 'E', None, "o'neil"),
    ("Neil is mixed without E", "O'Neil", 'L', 'I', None, "o'Neil"),
    ('wide first letter and narrow rest count as mixed', 'Ａbc ａBC', 'U', 'Z', None, None),
    # Case mapping
    ('word caps', 'hELLO ｗＯＲＬＤ', 'C', 'ZX', None, 'Hello Ｗｏｒｌｄ'),
    ("word caps with an apostrophe", "o'NEIL", 'C', 'EX', None, "O'neil"),
    ('lower keeps the width', 'ＩＢＭ', 'L', 'Z', None, 'ｉｂｍ'),
    ('sentence caps clear flag gives lower case', 'a THE', 'S', 'I', None, 'A the'),
    # Addresses
    ('a URL passes unchanged', 'see http://Ex.COM/A?B=C DONE', 'L', '', None,
     'see http://Ex.COM/A?B=C done'),
    ('URL ends at quotes, tabs and line breaks',
     'http://A"BC https://A\'BC ftp://A\tBC file://A\rBC', 'L', '', None,
     'http://A"bc https://A\'bc ftp://A\tbc file://A\rbc'),
    ('URL runs over double-byte text', 'http://AB\u3000日本語AB CD', 'L', '', None,
     'http://AB\u3000日本語AB cd'),
    ('a full stop at the end of a URL belongs to it', 'http://A.B. NEXT', 'S', '', None,
     'http://A.B. next'),
    ('HTTP in capitals is an ordinary word', 'HTTP://AB.CD', 'L', '', None, 'http://ab.cd'),
    ('http without :// is an ordinary word', 'http:/AB', 'U', '', None, 'HTTP:/AB'),
    ('mailto ends at an underscore', 'mailto:A.B@C.D_EE FF', 'L', '', None,
     'mailto:A.B@C.D_ee ff'),
    ('mailto ends at a hyphen', 'mailto:AB-CD', 'L', '', None, 'mailto:AB-cd'),
    ('U set converts URLs word by word', 'http://ex.COM', 'U', 'U', None, 'HTTP://EX.COM'),
    ('a URL at the end of the text', b'http://AB\x82', 'L', '', None, b'http://AB\x82'),
    ('a URL whose word is refused earlier', 'ｈｔｔｐ://AB', 'L', 'Z', None, None),
    # Invalid Shift_JIS and single bytes
    ('a lead byte at the end', b'AB\x82', 'L', '', None, b'ab\x82'),
    ('a lead byte before LF', b'AB\x82\nCD', 'L', 'F', None, b'ab\x82\ncd'),
    ('a lead byte before a letter', b'\x82AB\x82\x41\x82\x60', 'L', 'IZ', None, None),
    ('half-width katakana', b'\xb1AB\xdfCD', 'L', '', None, b'\xb1ab\xdfcd'),
    ('bytes 7F 80 A0 FD-FF', b'AB\x7fCD\x80EF\xa0GH\xfdIJ\xfe\xff', 'L', '', None, None),
    ('82 7F is no pair', b'\x82\x7fAB', 'L', '', None, b'\x82\x7fab'),
    ('82 80 is a pair', b'\x82\x80AB', 'L', '', None, b'\x82\x80ab'),
    # Keywords
    ('keyword in every width', 'dataflow DATAFLOW ＤＡＴＡＦＬＯＷ', 'U', 'Z', 'DataFlow\n', 
     'DataFlow DataFlow DataFlow'),
    ('keyword boundary', "Database Data2 Data's data日本", 'U', '', 'Data\r\n',
     "Database Data2 Data's Data日本"),
    ('longest keyword wins', 'dataflow data', 'U', '', 'Data\nDataFlow\n', 'DataFlow Data'),
    ('longest keyword followed by a letter blocks the shorter', 'dataflows', 'U', '',
     'DataFlow\rData\r', 'DATAFLOWS'),
    ('a phrase keyword', 'NEW YORK new york! new yorker', 'L', '', 'New York', 
     'New York New York! new yorker'),
    ('a leading space keyword never matches', 'data', 'U', '', ' data\n', 'DATA'),
    ('a trailing space keyword needs the space and no letter behind it', 'data  data data',
     'L', 'I', 'DATA \n', 'DATA  data data'),
    ('keyword at a sentence start, next word stays lower', 'iphone foo BAR', 'S', '',
     'iPhone\n', 'iPhone foo bar'),
    ('keyword after a split at a width change', 'ＡＢdata', 'L', 'ZW', 'Data\n', 'ａｂData'),
    ('keyword for a single letter and a mixed word', 'x mcDONALD', 'U', '', 'x\nMcDonald\n',
     'x McDonald'),
    ('keyword http with U off', 'http://ab.cd', 'U', '', 'http\n', 'http://AB.CD'),
    ('a full-width keyword for a narrow text', 'abc.', 'L', '', 'ＡＢＣ\n', 'ＡＢＣ.'),
    ('keyword with full-width digits and space', 'x1 y 2', 'L', 'I', 'Ｘ１\nY\u30002\n',
     'Ｘ１ Y\u30002'),
    ('blank lines in the keyword file', 'foo', 'L', '', '\r\n \t\r\n\u3000\r\nFOO\r\n\r\n', 'FOO'),
    ('a NUL in the keyword file does not end it', 'foo bar', 'L', '', b'FOO\n\x00BAR\n', 'FOO BAR'),
    ('a NUL in a keyword line is dropped', 'data da ta', 'U', '', b'Da\x00ta\r\n\x00\r\n', 'Data DA TA'),
    ('a keyword file saved as UTF-16', 'new york iphone', 'U', '',
     b'N\0e\0w\0 \0Y\0o\0r\0k\0\r\0\n\0i\0P\0h\0o\0n\0e\0', 'New York iPhone'),
    ('empty keyword file', 'FOO', 'L', '', '', 'foo'),
    ('keyword at the end after a lead byte', b'ab\x82', 'U', '', 'AB\n', None),
    ('keyword longer than the rest of the text', 'dat', 'U', '', 'Data\n', 'DAT'),
    ('a full-width space in the text matches the space of a keyword', 'ab\u3000c', 'U', 'Z',
     'ab c\n', 'ab c'),
    ('a full-width digit in the text matches the digit of a keyword', 'ab１ ok', 'U', 'Z',
     'ab1\n', 'ab1 OK'),
    ('the same with a kana keyword in the table', 'ab\u3000c', 'U', 'Z', 'ab c\nzzあ\n',
     'ab c'),
    ('a keyword of more than 255 letters', 'x' + 'ab' * 150 + ' ' + 'ab' * 150 + 'c', 'U', '',
     'x' + 'aB' * 150 + '\n', 'x' + 'aB' * 150 + ' ' + 'AB' * 150 + 'C'),
    ('a long keyword in full width for a narrow text', 'ab' * 140 + '.', 'L', 'Z',
     'ＡＢ' * 140 + '\n', 'ＡＢ' * 140 + '.'),
    ('a line of 81 41 is no blank line', 'foo', 'U', '', '\u3001\nfoo\n', 'foo'),
    ('keyword in a quoted line is not applied', '> data\ndata', 'U', '', 'Data\n',
     '> data\nData'),
    # Toggle case
    ('toggle flips every letter, mixed-case words included', 'tHIS IS iPHONE ok', 'T', '', None,
     'This is Iphone OK'),
    ('toggle among Japanese text, full-width letters under Z',
     '東京のtOKYO、ｔＯＷＥＲ。', 'T', 'Z', None, '東京のTokyo、Ｔｏｗｅｒ。'),
    ('toggle leaves full-width letters without Z, converts one letter whatever I says',
     'ｔＥＳＴ a B cD i AM', 'T', '', None, 'ｔＥＳＴ A b Cd I am'),
    ('toggle: a keyword wins', 'nEW yORK iS bIG', 'T', '', 'New York\n', 'New York Is Big'),
    # Headline style
    ('headline: listed words lower inside a line', 'THE LORD OF THE RINGS', 'C', 'H', None,
     'The Lord of the Rings'),
    ('headline: first and last of a line, after a sentence end',
     'the end is near to\r\nof mice and men. of course: the best of 東京 in',
     'C', 'H', None, 'The End Is Near To\r\nOf Mice and Men. Of Course: The Best of 東京 In'),
    ('headline: full-width words under Z, keywords win',
     '東京のｔｈｅ best ｏｆ tokyo and more', 'C', 'HZ', 'AND\n', '東京のＴｈｅ Best ｏｆ Tokyo AND More'),
    ('headline keeps an acronym of a line in lower case, under Z too',
     '東京のＴＨＥ best ｏｆ tokyo and more', 'C', 'HZ', 'AND\n', '東京のＴＨＥ Best ｏｆ Tokyo AND More'),
    ('headline means nothing in the other modes', 'THE END OF IT', 'S', 'H', None, 'The end of it'),
    # Abbreviations (the built-in list)
    ('abbreviations: their full stops end no sentence, written as listed',
     'DR. SMITH SAW MR. JONES. e.g. THIS, i.e. THAT. VS. them', 'S', 'A', None,
     'Dr. smith saw Mr. jones. e.g. this, i.e. that. vs. them'),
    ('abbreviations among Japanese text, full-width', '東京のｄｒ．　ｓｍｉｔｈ。prof. TANAKA',
     'S', 'AZ', None, '東京のDr.　ｓｍｉｔｈ。Prof. tanaka'),
    ('abbreviations: the longest entry, a letter behind refuses', 'mrs. x. e.g.x. ok', 'S', 'AI',
     None, 'Mrs. x. E.G.X. Ok'),
    ('abbreviations against keywords: the longer match, a keyword on a tie',
     'dr. x saw dr. no. vs. him', 'S', 'AI', 'DR\nDr. No\nVS.\n', 'Dr. x saw Dr. No. VS. him'),
    ('abbreviations mean nothing in the other modes', 'DR. SMITH', 'C', 'A', None, 'Dr. Smith'),
    ('toggle keeps addresses and quoted lines', '> qUOTE\nsEE http://X.org/A', 'T', '', None,
     '> qUOTE\nSee http://X.org/A'),
    # English sentences (N)
    ('N: ? and ! end a sentence, the colon none', 'OK? THE END! NEXT: ITEM.', 'S', 'N', None,
     'Ok? The end! Next: item.'),
    ('N: a full stop inside a token ends none', 'SEE FILE.TXT AND WWW.GNU.ORG. THEN GO.', 'S', 'N',
     None, 'See file.txt and www.gnu.org. Then go.'),
    ('N: a blank line ends a sentence without F', 'TITLE\r\n\r\nTHE TEXT\nGOES ON\n \u3000\nHERE',
     'S', 'N', None, 'Title\r\n\r\nThe text\ngoes on\n \u3000\nHere'),
    ('N: the pronoun I whatever I says', "SO I SAID I'M FINE.", 'S', 'EN', None,
     "So I said I'm fine."),
    ('N: the list mark (i) is no pronoun', 'SEE (I) AND [I], (I AM) I) ｉ', 'S', 'ZN', None,
     'See (I) and [I], (I am) I) Ｉ'),
    ('N: closing marks, numbers and Japanese behind the stop',
     'HE SAID "NO." THEN V1.2 OF 3.14 OK. 東京.ＡＢ DONE。AND END．日本 X? Y', 'S', 'N', None,
     'He said "no." Then V1.2 of 3.14 ok. 東京.ＡＢ done。And end．日本 X? Y'),
    ('N with abbreviations and keywords: they win', 'DR. SMITH SAW I.E. IPHONE. I WON', 'S', 'AN',
     'iPhone\n', 'Dr. smith saw i.e. iPhone. I won'),
    ('N under headline style: the word after a sentence end and after a colon', 'OK? THE END: OF IT',
     'C', 'HN', None, 'Ok? The End: Of It'),
    ('N changes nothing in the other modes', 'ok? i: of file.txt', 'U', 'N', None,
     'OK? i: OF FILE.TXT'),
    ('N: full-width ? and ! end a sentence wherever they stand, the full stop but in a token',
     'OK 本当？THE END！NEXT．ONE ＷＷＷ．ＧＮＵ X', 'S', 'NZ', None, 'Ok 本当？The end！Next．One ｗｗｗ．ｇｎｕ X'),
    ("N: the pronoun behind a closing quote and with full-width letters", "HE SAID 'I' AND I'ＶＥ",
     'S', 'ENZ', None, "He said 'I' and I'ｖｅ"),
    # As written (R)
    ('R: acronyms on a line in lower case, not on one in capitals', 'we keep NASA and Q&A\nWE KEEP NASA',
     'S', 'RI', None, 'We keep NASA and Q&A\nwe keep nasa'),
    ('R: addresses are units, lowered when in capitals', 'MAIL JOHN.DOE@EXAMPLE.COM OR SEE WWW.GNU.ORG.',
     'S', 'R', None, 'Mail john.doe@example.com or see www.gnu.org.'),
    ('R: URLs with capital schemes', '<HTTPS://FSF.ORG/> and http://X.org', 'C', 'R', None,
     '<https://fsf.org/> And http://X.org'),
    ('R: the typographic apostrophe joins two letters', 'APPLE’S PIE', 'S', 'R', None, 'Apple’s pie'),
    ('headline: compounds, colons, brackets, v.', 'start on-demand in-or-out: colo(u)r of roe v. wade',
     'C', 'HI', None, 'Start On-Demand In-or-Out: Colo(u)r of Roe v. Wade'),
]


def _enc(x):
    if x is None or isinstance(x, bytes):
        return x
    return sj(x)


class HandMadeCases(unittest.TestCase):
    def test_cases(self):
        self.assertTrue(os.access(FILTER, os.X_OK), 'no filter at ' + FILTER)
        for name, text, mode, letters, keywords, expected in CASES:
            text, keywords, expected = _enc(text), _enc(keywords), _enc(expected)
            # a case with a keyword file runs with K set
            opts = O(mode, letters + ('K' if keywords is not None else ''))
            with self.subTest(name):
                model = run_model(text, opts, keywords)
                if expected is not None:
                    self.assertEqual(expected, model, 'model: ' + name)
                self.assertEqual(model, run_filter(text, opts, keywords),
                                 'filter differs\n' + report(text, opts, keywords))

    def test_quote_marks_from_the_host_ini(self):
        for name, value, text in [
                ('an empty list quotes nothing', b'', b'> AB\n# CD'),
                ('own marks, blanks in the list ignored', b'# \x81\x94', b'# AB\n\x81\x94CD\n> EF'),
                ('a lone lead byte in the list is a one-byte mark', b'\x82', b'\x82AB\n\x82\x60B\nCD'),
                ('a pair in the list matches only that pair', b'\x81\x84', b'\x81AB\n\x81\x84CD\n>EF'),
                ('the list is cut at 1023 bytes', b'#' * 1023 + b'>', b'>AB\n#CD'),
                ('a pair cut at the end of the list leaves its lead byte', b'#' * 1022 + b'\x81\x84',
                 b'\x81 AB\n\x81\x84CD\n\x81ABC')]:
            ini = b'[Option]\r\nInyouhu=' + value + b'\r\n'
            opts = O('L')
            with self.subTest(name):
                self.assertEqual(run_model(text, opts, None, ini), run_filter(text, opts, None, ini),
                                 report(text, opts, None, ini))

    def test_long_texts(self):
        # words and addresses much longer than a block, and keywords that
        # make the output longer than the text
        long_cases = [
            (b'x ' + b'Ab' * 5000 + b' ' + b'ab' * 5000, O('U'), None),
            (b'http://' + b'A' * 3000 + b'\x82\xa0' * 500 + b' END', O('L'), None),
            (b"a'" * 20000 + b'b.c:' * 5000, O('C', 'K'), b'\x82\x81\nb\n\x82\x62\n'),
            ((b'\x82\x81 ' * 30 + b'\r\n> AA \xb1 \x82\n') * 500, O('S', 'ZKF'),
             b'\x82\x81\nAA\n'),
        ]
        for text, opts, keywords in long_cases:
            with self.subTest(text=text[:20], switches=opts.switches()):
                model = run_model(text, opts, keywords)
                self.assertTrue(model == run_filter(text, opts, keywords),
                                'filter differs, switches %s, text %r...' % (opts.switches(), text[:40]))

    def test_abbreviation_file(self):
        listed = b'U.S.A.\r\n\r\nNo.\n \nA.M.\nDr\n\x82\x85\x81\x44\x82\x87\x81\x44\n'
        for text in [b'in the u.s.a. today. no. 5 at 9 a.m. sharp',
                     b'e.g. this. mr. x dr who. E.G. x',
                     b'no.no. u.s.a.x dr. \x82\x85.g. end']:
            for opts in (O('S', 'A'), O('S', 'AIZ')):
                with self.subTest(text=text, switches=opts.switches()):
                    self.assertEqual(run_model(text, opts, None, None, listed),
                                     run_filter(text, opts, None, None, listed))

    def test_nul_is_refused(self):
        p = subprocess.run([FILTER, '/M:U'], input=b'ab\x00cd', stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
        self.assertEqual(2, p.returncode)
        self.assertEqual(b'', p.stdout)


# ---------------------------------------------------------------- random texts

HIRAGANA = [bytes([0x82, t]) for t in range(0x9F, 0xF2)]
KATAKANA = [bytes([0x83, t]) for t in range(0x40, 0x97) if t != 0x7F]
KANJI = [sj(c) for c in '日本語漢字変換英単語大小文字']
WIDE_UP = [bytes([0x82, t]) for t in range(0x60, 0x7A)]
WIDE_LO = [bytes([0x82, t]) for t in range(0x81, 0x9B)]
NEAR_WIDE = [bytes([0x82, t]) for t in (0x5F, 0x7A, 0x7B, 0x80, 0x9B)]
PUNCT = [b'.', b':', sj('．'), sj('：'), b'?', b'!', sj('。'), b',', b';', b'-', b'"', b'(']
QUOTES = [b'>', sj('＞'), b'|', sj('｜'), b':', sj('：')]
BLANKS = [b' ', b'\t', b'\x81\x40']
BREAKS = [b'\n', b'\r', b'\r\n']
INVALID = [b'\x82', b'\x81', b'\xe0', b'\xfc', b'\x80', b'\xa0', b'\xfd', b'\xfe', b'\xff',
           b'\x7f', b'\x82\x7f', b'\x9f\x0a', b'\x82\x0d']
WORDS = ['data', 'Data', 'DATA', 'dataflow', 'new', 'york', 'hello', 'World', 'the', 'end',
         'iPhone', 'mcdonald', 'x', 'a', 'I', 'ok', 'http', 'mailto', 'ftp', 'file', 'https',
         'foo', 'BAR', 'dogs', 'o', 'neil', 'QUORVALE', 'of', 'AND', 'to', 'into', 'With', 'vs', 'dr', 'Mrs', 'fig', 'approx',
         'e', 'g', 'i']


def rand_ascii_word(rng):
    if rng.random() < 0.4:
        w = rng.choice(WORDS)
    else:
        w = ''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(1, 7)))
    r = rng.random()
    if r < 0.25:
        w = w.upper()
    elif r < 0.45:
        w = w.capitalize()
    elif r < 0.55:
        w = ''.join(c.upper() if rng.random() < 0.5 else c for c in w)
    return w.encode()


def rand_wide_word(rng):
    out = []
    for _ in range(rng.randint(1, 5)):
        out.append(rng.choice(WIDE_UP if rng.random() < 0.5 else WIDE_LO))
    return b''.join(out)


def rand_url(rng):
    scheme = rng.choice(['http://', 'https://', 'ftp://', 'file://', 'mailto:', 'HTTP://',
                         'http:/', 'Http://', 'mailto', 'http:'])
    body = []
    for _ in range(rng.randint(0, 6)):
        body.append(rng.choice([b'Ex', b'COM', b'.', b'/', b'a_b', b'-', b'@', b'9', b'?q=A',
                                b'\x81\x40', sj('日本'), b'"', b"'", b'%7E', b'\x82']))
    return scheme.encode() + b''.join(body)


def rand_written(rng):
    """What R and headline style look at: acronyms, words joined by &, mail
    addresses, dotted names, the typographic apostrophe between letters,
    compounds, colons behind words, brackets inside words, v. and vs."""
    w = rand_ascii_word
    shapes = [
        lambda: w(rng) + b'&' + w(rng),
        lambda: w(rng) + rng.choice([b'.', b'_', b'+', b'-', b'%', b'']) + w(rng) + b'@' + w(rng) + b'.' + w(rng),
        lambda: w(rng) + b'.' + w(rng) + (b'.' + w(rng) if rng.random() < 0.5 else b''),
        lambda: w(rng) + b'.' + str(rng.randint(0, 9)).encode() + rng.choice([b'', b'.', b'.' + w(rng)]),
        lambda: w(rng) + b'\x81\x66' + rng.choice([w(rng), rand_wide_word(rng), b''])
        + (b'\x81\x66' if rng.random() < 0.2 else b''),
        lambda: w(rng) + b'-' + w(rng) + (b'-' + w(rng) if rng.random() < 0.5 else b''),
        lambda: w(rng) + rng.choice([b':', b'\x81\x46', b'):', b'"\x81\x46']),
        lambda: w(rng) + rng.choice([b'(', b'[', b'\x81\x69']) + w(rng)
        + rng.choice([b')', b']', b'\x81\x6a', b'']) + (w(rng) if rng.random() < 0.5 else b''),
        lambda: rng.choice([b'v.', b'V.', b'vs.', b'VS.', b'v', b'en', b'if', b'IF', b'NASA', b'AT&T', b'Q&A']),
        lambda: rng.choice([b'HTTP://', b'HTTPS://', b'FTP://', b'FILE://', b'MAILTO:']) + w(rng)
        + rng.choice([b'', b'.', b'/', b'@']) + w(rng),
    ]
    return rng.choice(shapes)()


def rand_token(rng, keywords):
    r = rng.random()
    if r < 0.30:
        return rand_ascii_word(rng)
    if r < 0.38:
        return rand_wide_word(rng)
    if r < 0.43:
        return rand_ascii_word(rng) + rng.choice([b"'", b'\x81\x66', b"''", b'\x81\x65']) + \
            (rand_ascii_word(rng) if rng.random() < 0.6 else b'')
    if r < 0.46:
        return rng.choice([b"'", b'\x81\x66', b'\x81\x65']) + rand_ascii_word(rng)
    if r < 0.50:
        return rand_ascii_word(rng) + rand_wide_word(rng) + \
            (rand_ascii_word(rng) if rng.random() < 0.5 else b'')
    if r < 0.56:
        return b''.join(rng.choice(HIRAGANA + KATAKANA + KANJI) for _ in range(rng.randint(1, 3)))
    if r < 0.66:
        return rng.choice(PUNCT)
    if r < 0.70:
        return rng.choice(BREAKS) + (rng.choice(BLANKS) if rng.random() < 0.3 else b'') + \
            (rng.choice(QUOTES) if rng.random() < 0.5 else b'')
    if r < 0.73:
        return rand_url(rng)
    if r < 0.76:
        return rng.choice(INVALID)
    if r < 0.78:
        return bytes(rng.randint(0xA1, 0xDF) for _ in range(rng.randint(1, 3)))
    if r < 0.80:
        return rng.choice(NEAR_WIDE)
    if r < 0.82:
        return str(rng.randint(0, 99)).encode()
    if r < 0.86:
        return rand_written(rng)
    if r < 0.90 and keywords:
        k = rng.choice(keywords)
        # the keyword in another case or width, sometimes cut short or run on
        k = bytes(k)
        if rng.random() < 0.5:
            k = k.swapcase()
        if rng.random() < 0.2:
            k = k[:-1]
        if rng.random() < 0.2:
            k = k + rand_ascii_word(rng)
        if rng.random() < 0.3:
            k = other_width(rng, k)
        return k
    return rng.choice(BLANKS)


# A tiny alphabet: short texts over it hit the corners of word extent, gaps,
# quoted lines and keyword boundaries far more often than words do.
TINY = [b'a', b'b', b'B', b'Z', b"'", b'\x81\x66', b'\x81\x65', b'\x82\x60', b'\x82\x9a',
        b'\x82\x81', b'\x82\x79', b' ', b'\t', b'\x81\x40', b'.', b'\x81\x44', b':',
        b'\x81\x46', b'?', b'\x81\x42', b'\n', b'\r', b'>', b'\x81\x84', b'|', b'\x82',
        b'\x83\x41', b'\xb1', b'1', b'\x82\x50', b'h', b't', b'p', b'/', b'm', b'@', b'"',
        b'\x7f', b'\xfd', b'\x82\xa0']


def tiny_text(rng, keywords):
    parts = []
    for _ in range(rng.randint(0, 30)):
        if keywords and rng.random() < 0.15:
            parts.append(bytes(rng.choice(keywords)))
        else:
            parts.append(rng.choice(TINY))
    return b''.join(parts)


def long_text(rng, keywords):
    """A text of several 64-byte blocks, long ASCII stretches among them."""
    parts = []
    while sum(map(len, parts)) < rng.randint(100, 900):
        if rng.random() < 0.5:
            parts.append(b' '.join(rand_ascii_word(rng) for _ in range(rng.randint(1, 12))))
        else:
            parts.append(rand_text(rng, keywords))
        parts.append(rng.choice([b' ', b'\n', b'. ', b'\r\n', b'']))
    return b''.join(parts)


def other_width(rng, s):
    """s with some ASCII letters, digits and spaces in full width and some
    full-width ones in ASCII."""
    out = []
    for c in ref.chars(s):
        if rng.random() < 0.5:
            if c == b' ':
                c = b'\x81\x40'
            elif c == b'\x81\x40':
                c = b' '
            elif len(c) == 1 and (c.isalpha() and c.isascii() or c.isdigit()):
                c = c.decode().translate({i: i + 0xFEE0 for i in range(0x21, 0x7F)}).encode('cp932')
            elif len(c) == 2 and 0x824F <= c[0] * 256 + c[1] <= 0x829A:
                try:
                    c = c.decode('cp932').translate(
                        {i: i - 0xFEE0 for i in range(0xFF01, 0xFF5F)}).encode()
                except UnicodeDecodeError:
                    pass
        out.append(c)
    return b''.join(out)


def dense_text(rng, keywords):
    """A text of several 64-byte blocks over the tiny alphabet."""
    return b''.join(tiny_text(rng, keywords) for _ in range(rng.randint(5, 25)))


def byte_soup(rng, keywords):
    """Random bytes (no NUL), or random double-byte characters among letters
    and line breaks, across several blocks."""
    n = rng.randint(0, 300)
    if rng.random() < 0.5:
        return bytes(rng.randint(1, 255) for _ in range(n))
    parts = []
    for _ in range(n // 2):
        r = rng.random()
        if r < 0.5:
            parts.append(bytes([rng.choice([rng.randint(0x81, 0x9F), rng.randint(0xE0, 0xFC)]),
                                rng.randint(0x40, 0xFC)]))
        elif r < 0.8:
            parts.append(rng.choice(TINY))
        else:
            parts.append(rand_ascii_word(rng))
    return b''.join(parts)


def rand_text(rng, keywords):
    parts = []
    if rng.random() < 0.3:
        parts.append(rng.choice(BLANKS) * rng.randint(0, 2) + rng.choice(QUOTES))
    for _ in range(rng.randint(0, 24)):
        parts.append(rand_token(rng, keywords))
        if rng.random() < 0.5:
            parts.append(b' ')
    return b''.join(parts).replace(b'\0', b'')


KEYWORD_POOL = ['Data', 'DataFlow', 'New York', 'http', 'iPhone', 'McDonald', 'x', 'I',
                "O'Neil", 'Data2', ' lead', 'trail ', 'ＦｏｏＢａｒ', 'QuorVale', 'ＮＹ', 'Ｘ１',
                'nEW', 'ok', 'DATA Flow', 'the End', 'Ｈｅｌｌｏ', 'WoRLD', 'a', 'fo', 'foo',
                'Foo BAR', '日本', 'mailto', 'Dogs’', b'ab\x82', 'aＢc']


KEYWORD_CHARS = [b'a', b'b', b'B', b'\x82\x60', b'\x82\x82', b' ', b'\x81\x40', b'1',
                 b'\x82\x50', b"'", b'\x81\x66', b'.', b'-', b'\x83\x41', b'\x82', b'\xb1',
                 b'\x82\xa0', b'\x7f', b'\xfd']


def rand_keyword(rng):
    """A short keyword over a small alphabet, so that keywords begin one another."""
    k = rng.choice([b'a', b'b', b'B', b'\x82\x60', b'\x82\x82'])
    for _ in range(rng.randint(0, 4)):
        k += rng.choice(KEYWORD_CHARS)
    return k


def rand_keywords(rng):
    """A keyword file (bytes) and its distinct keywords; no two fold to the same."""
    chosen, seen = [], set()
    pool = [_enc(k) for k in KEYWORD_POOL]
    for _ in range(rng.choice([0, 1, 3, 8, 8, 20, 40])):
        r = rng.random()
        if r < 0.4:
            k = rng.choice(pool)
        elif r < 0.55:
            k = rand_ascii_word(rng)
        elif r < 0.65:
            k = rand_wide_word(rng)
        else:
            k = rand_keyword(rng)
        if ref.is_blank_line(k) or ref.fold(k) in seen:
            continue
        seen.add(ref.fold(k))
        chosen.append(k)
    sep = rng.choice([b'\n', b'\r\n', b'\r'])
    lines = []
    for k in chosen:
        lines.append(k)
        if rng.random() < 0.2:
            lines.append(rng.choice([b'', b'  ', b'\t', b'\x81\x40']))
    data = sep.join(lines) + (sep if rng.random() < 0.7 else b'')
    if rng.random() < 0.05:
        for _ in range(rng.randint(1, 3)):   # NUL bytes here and there
            p = rng.randint(0, len(data))
            data = data[:p] + b'\0' + data[p:]
    return data, chosen


QUOTE_POOL = [b'>', b'#', b'%', b'\x81\x84', b'\x81\x94', b'\x82 ', b'a', b'\x82\x60', b'\t',
              b'\x81\x40', b'.', b'\xb1']


def rand_ini(rng):
    """Mostly None (the default quote marks), else a host ini with a list of marks."""
    if rng.random() < 0.85:
        return None
    marks = b''.join(rng.choice(QUOTE_POOL) for _ in range(rng.randint(0, 4)))
    marks = marks.strip(b' \t')
    return b'[Option]\r\nInyouhu=' + marks + b'\r\n'


def big_keywords(rng):
    """A keyword file of a few hundred distinct keywords."""
    chosen, seen = [], set()
    for _ in range(rng.randint(100, 600)):
        k = rand_ascii_word(rng) + (rand_keyword(rng) if rng.random() < 0.3 else b'')
        if rng.random() < 0.2:
            k += b' ' + rand_ascii_word(rng)
        if ref.fold(k) not in seen:
            seen.add(ref.fold(k))
            chosen.append(k)
    return b'\r\n'.join(chosen) + b'\r\n', chosen


def rand_options(rng):
    mode = rng.choice('ULCST')
    letters = ''.join(c for c in ref.OPTION_LETTERS if rng.random() < 0.5)
    return O(mode, letters)


class RandomDifferential(unittest.TestCase):
    def test_random_texts(self):
        self.assertTrue(os.access(FILTER, os.X_OK), 'no filter at ' + FILTER)
        rng = random.Random(SEED)
        deadline = time.monotonic() + SECONDS
        texts = runs = 0
        failures = []
        while time.monotonic() < deadline:
            if rng.random() < 0.05:
                kwfile, keywords = big_keywords(rng)
            else:
                kwfile, keywords = rand_keywords(rng)
            ini = rand_ini(rng)
            r = rng.random()
            if r < 0.35:
                text = tiny_text(rng, keywords)
            elif r < 0.42:
                text = long_text(rng, keywords)
            elif r < 0.50:
                text = dense_text(rng, keywords)
            elif r < 0.58:
                text = byte_soup(rng, keywords)
            else:
                text = rand_text(rng, keywords)
            texts += 1
            for _ in range(4):
                opts = rand_options(rng)
                runs += 1
                if run_filter(text, opts, kwfile, ini) != run_model(text, opts, kwfile, ini):
                    small, small_kw = shrink(text, opts, kwfile, ini)
                    failures.append(report(small, opts, small_kw, ini))
                    if len(failures) >= 10:
                        break
            if len(failures) >= 10:
                break
        print('\nrandom differential: seed %d, %d texts, %d runs, %d disagreements'
              % (SEED, texts, runs, len(failures)), file=sys.stderr)
        self.assertEqual([], failures, '\n\n' + '\n\n'.join(failures))

    def test_large_file_on_stdin(self):
        # Lines convert alike wherever they stand in these modes (no sentence
        # start), so a text of many copies of a block ending in LF converts to
        # as many copies of the block's conversion. Over 8 MiB, from a regular
        # file, as a large input is read.
        rng = random.Random(SEED + 1)
        kwfile, keywords = rand_keywords(rng)
        block = b''
        while len(block) < 4000:
            block += long_text(rng, keywords) + b'\n'
        for mode, letters in (('L', 'IZXEK'), ('U', 'ZWUL'), ('C', 'IEKF')):
            opts = O(mode, letters)
            count = (9 << 20) // len(block) + 1
            path = _write('big.txt', block * count)
            args = [FILTER] + opts.switches() + ['--keywords', _write('k.kwd', kwfile)]
            with open(path, 'rb') as f:
                p = subprocess.run(args, stdin=f, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            with self.subTest(mode=mode, letters=letters):
                self.assertEqual(0, p.returncode, p.stderr)
                expected = run_model(block, opts, kwfile) * count
                self.assertEqual(len(expected), len(p.stdout))
                self.assertTrue(expected == p.stdout, 'first difference at byte %d' % next(
                    (i for i, (a, b) in enumerate(zip(expected, p.stdout)) if a != b), -1))


if __name__ == '__main__':
    unittest.main()
