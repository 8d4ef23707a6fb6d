// The tool's own message texts, in Shift_JIS (code page 932). Kept as byte
// escapes so that the source file stays plain ASCII; the Japanese reading of
// each is beside it.
#pragma once

// An unrecognised argument: its index from 1 and the whole argument.
// %d 番目の引数が認識できません： '%s'
constexpr const char kTextBadArgument[] =
    "%d \x94\xD4\x96\xDA\x82\xCC\x88\xF8\x90\x94\x82\xAA\x94" "F\x8E\xAF\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "F '%s'";

// The host's editor pane was not found.
// Wrenlow の捕捉に失敗しました。
constexpr const char kTextAttachFailed[] =
    "Wrenlow \x82\xCC\x95\xDF\x91\xA8\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";

// The text could not be read from the host.
// テキストの取得に失敗しました。
constexpr const char kTextReadFailed[] =
    "\x83" "e\x83L\x83X\x83g\x82\xCC\x8E\xE6\x93\xBE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";

// The work buffer could not be grown.
// メモリが足りません。
constexpr const char kTextNoMemory[] =
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";

// The settings dialog's OK with no mode chosen.
// 「変換種別」 を指定してください。
constexpr const char kTextChooseMode[] =
    "\x81u\x95\xCF\x8A\xB7\x8E\xED\x95\xCA\x81v \x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B";

// The settings dialog could not be created.
// ダイアログの起動に失敗しました。
constexpr const char kTextDialogFailed[] =
    "\x83_\x83" "C\x83" "A\x83\x8D\x83O\x82\xCC\x8BN\x93\xAE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";

