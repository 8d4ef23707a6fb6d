// The driver's message texts, in Shift_JIS (code page 932). Kept as byte
// escapes so that the source file stays plain ASCII; the Japanese reading of
// each is beside it.
#pragma once

#include "ui/Texts.h"   // kAppName, the caption of every box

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

// The settings dialog could not be created.
// ダイアログの起動に失敗しました。
constexpr const char kTextDialogFailed[] =
    "\x83_\x83" "C\x83" "A\x83\x8D\x83O\x82\xCC\x8BN\x93\xAE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";

// The pane did not take the converted text whole; what was written is undone.
// テキストの書き戻しに失敗しました。元のテキストはそのままです。
constexpr const char kTextWriteFailed[] =
    "\x83" "e\x83L\x83X\x83g\x82\xCC\x8F\x91\x82\xAB\x96\xDF\x82\xB5\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B\x8C\xB3\x82\xCC\x83" "e\x83L\x83X\x83g\x82\xCD\x82\xBB\x82\xCC\x82\xDC\x82\xDC\x82\xC5\x82\xB7\x81" "B";

// A read or a write changed the host's text and the host did not undo it.
// テキストを元に戻せませんでした。Wrenlow で内容を確認してください。
constexpr const char kTextNotRestored[] =
    "\x83" "e\x83L\x83X\x83g\x82\xF0\x8C\xB3\x82\xC9\x96\xDF\x82\xB9\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81" "BWrenlow \x82\xC5\x93\xE0\x97" "e\x82\xF0\x8Am\x94" "F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B";
