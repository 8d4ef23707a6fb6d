// The texts of the tool's windows, in Shift_JIS (code page 932), and the
// caption of every box the tool shows. Kept as byte escapes so that the
// source file stays plain ASCII; the Japanese reading of each is beside it.
#pragma once

constexpr const char kAppName[] = "Quorvale";

// The settings dialog's OK with no mode chosen.
// 「変換種別」 を指定してください。
constexpr const char kTextChooseMode[] =
    "\x81u\x95\xCF\x8A\xB7\x8E\xED\x95\xCA\x81v \x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B";

// The preview's count line: the number of words the conversion changes.
// %d 語を変更します。
constexpr const char kTextPreviewCount[] =
    "%d \x8C\xEA\x82\xF0\x95\xCF\x8DX\x82\xB5\x82\xDC\x82\xB7\x81" "B";

// The count line when only the first changes could be marked: all of them,
// then how many are marked.
// %d 語を変更します。印は先頭の %d 語にだけ付いています。
constexpr const char kTextPreviewCountPart[] =
    "%d \x8C\xEA\x82\xF0\x95\xCF\x8DX\x82\xB5\x82\xDC\x82\xB7\x81" "B\x88\xF3\x82\xCD\x90\xE6\x93\xAA\x82\xCC %d \x8C\xEA\x82\xC9\x82\xBE\x82\xAF\x95t\x82\xA2\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B";

// The count line when the conversion changes nothing.
// 変更する語はありません。
constexpr const char kTextPreviewNone[] =
    "\x95\xCF\x8DX\x82\xB7\x82\xE9\x8C\xEA\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";
