// Resource ids of Quorvale.exe, shared by the resource script and the code.
// Every number names one resource or one control.
#ifndef QUORVALE_UI_RESOURCE_H
#define QUORVALE_UI_RESOURCE_H

#define IDI_QUORVALE 101            // the program's icon: 16x16 and 32x32, 16 and 256 colours
#define IDD_SETTINGS 102            // the settings dialog
#define IDD_PREVIEW 103             // the preview of the conversion

// Radio buttons of the four modes: IDC_MODE_FIRST + mode (0 Upper .. 3 SentenceCaps).
#define IDC_MODE_UPPER 1003
#define IDC_MODE_LOWER 1004
#define IDC_MODE_WORDCAPS 1005
#define IDC_MODE_SENTENCECAPS 1006
#define IDC_MODE_FIRST IDC_MODE_UPPER
#define IDC_MODE_LAST IDC_MODE_SENTENCECAPS

// Check boxes of the nine option flags: IDC_OPTION_FIRST + k, in the flags' order.
#define IDC_PROCESS_INDEPENDENT_LETTER 1007
#define IDC_PROCESS_ZEN_CHAR 1008
#define IDC_DISTINGUISHING_CHAR_WIDTH 1009
#define IDC_PROCESS_CASE_MIXED_WORD 1010
#define IDC_PROCESS_URL_STRING 1011
#define IDC_PROCESS_QUOTED_LINE 1012
#define IDC_PROCESS_KEYWORD_FILE 1013
#define IDC_CONSIDER_QUOTATION 1014
#define IDC_CONSIDER_LF_AS_PUNCT 1015
#define IDC_OPTION_FIRST IDC_PROCESS_INDEPENDENT_LETTER

// The preview's controls: the converted text, the count line, and the
// buttons that move to the previous and the next change.
#define IDC_PREVIEW_TEXT 1016
#define IDC_PREVIEW_COUNT 1017
#define IDC_PREVIEW_PREVIOUS 1018
#define IDC_PREVIEW_NEXT 1019

#endif
