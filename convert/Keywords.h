// The keyword file: words and phrases written exactly as listed, whatever the
// mode. Loaded into one block cut into lines in place, with one array of
// pointers to the kept lines sorted by the keyword comparison, and the index
// its lookups read.
//
// The keyword code, a file per layer of the lookup:
// - Keywords.cpp: the file, the table, and the lookup at a word's start
//   (FindAt), which asks the layers below in turn;
// - WordIndex.h, WordIndex.cpp: the word index, which settles most words by
//   their folded letters and the character behind them, most of them by its
//   key filter alone;
// - KeywordByFold.cpp: the lookup by folds, for the words the word index is
//   not sure of;
// - KeywordByCount.cpp: the lookup by character count, for the texts the
//   lookup by folds cannot settle;
// - KeywordIndex.h, KeywordIndex.cpp: the index's arrays that these read,
//   and their build; KeywordOrder.cpp: the table's sort.
// Each layer gives the entry of the choice rule below, and its file says
// what the pass gains by it.
#pragma once

#include <cstdint>

// Characters of a NUL-terminated string, a double-byte pair counting as one.
uint32_t CountChars(const char* s);
// Bytes of the first `n` characters of `s`, stopping early at a NUL.
uint32_t CharsToBytes(const char* s, uint32_t n);
// True for a line of nothing but spaces, tabs, CR, LF and full-width spaces.
bool IsBlankLine(const char* line);
// The table's order: the platform's case- and width-blind comparison.
int CompareKeywords(const char* a, const char* b);
// How the text, cut to as many characters as the keyword has, sorts against it.
int CompareTextWithKeyword(const char* text, const char* keyword);
// A file of one entry a line (the keyword file, the abbreviation list): its
// bytes but its NUL bytes, cut into lines in place (every CR and LF becomes a
// NUL). Text and Lines are both set (blocks of the process heap, the
// caller's) or both null.
struct ListFile {
    char* Text;         // the file's text, every line end a NUL
    char** Lines;       // its lines that are not blank, Count of them
    uint32_t Count;
    uint32_t Bytes;     // the text's bytes, its line ends included
    bool OutOfMemory;   // the file was read, but its text or lines could not be allocated
};
// Reads the list file at `path`; Text null and OutOfMemory false when it
// cannot be opened or read.
ListFile ReadListFile(const char* path);

struct KeywordIndex;
struct WordIndex;
enum class WordVerdict : uint8_t;

// The choice rule. The table's entries K_1 ... K_N lie in the order of the
// platform's comparison C (CompareKeywords: case- and width-blind, in the
// user's locale). For the text T at a word's start, let T(n) be T cut to n
// characters and r(i) = C(T(n_i), K_i) for the entry K_i of n_i characters.
// The entry chosen for T is the last i with r(i) == 0 before the first i with
// r(i) < 0, as a walk over the entries in order finds it; none when there is
// no such i. It is taken, in place of T(n_i), unless a letter of either
// width follows T(n_i) or it takes more than twice the bytes of T(n_i). An
// entry sorts before every longer entry that it begins, so of two entries
// equal to the text the longer is chosen; only the chosen one is tested for
// a letter behind it.
struct KeywordTable {
    bool IsLoaded;          // set by Load; the file is read once
    bool OutOfMemory;       // the file was read, but its table or index could not be allocated
    char* TextBlock;        // the file's text, every line end overwritten by a NUL
    char** Entries;         // the kept lines, sorted; null when there are none
    uint32_t EntryCount;
    KeywordIndex* Index;    // the lookup index; null without keywords or when it could not be allocated
    WordIndex* Words;       // the word index, part of Index; null when there is none

    // Fills the table from the keyword file at `path` (null: beside the
    // executable, KeywordFilePath).
    void Load(const char* path);
    // Frees everything; the table is then as zeroed, not loaded.
    void Release();

    // The entry the choice rule chooses for the text at `text`, -1 for none.
    // Costs no more comparisons than a few per character count of the
    // entries. Needs the index (a table whose index could not be allocated
    // stops the conversion) and gives -1 without it.
    int32_t FindEntry(const char* text) const;
    // The bytes and the characters of an entry.
    uint32_t EntryBytes(int32_t entry) const;
    uint32_t EntryChars(int32_t entry) const;

    // At a word's start: true when the choice rule takes a keyword there,
    // with its entry and the bytes of the text it replaces. A table not
    // loaded, or without keywords, takes none.
    bool FindAt(const char* text, int32_t* entry, uint32_t* matched) const;
    // FindAt for a text that begins with `letters` ASCII letters (at least
    // one), followed by a byte that is not one, with eight readable bytes
    // behind the letters (the pass's work buffer has them behind its text):
    // the same answer, with the word hashed where it stands.
    bool FindAtWord(const char* word, uint32_t letters, int32_t* entry, uint32_t* matched) const;

    // How the text, cut to as many characters as entry `entry` has, sorts
    // against it (CompareTextWithKeyword, with the entry's sizes known).
    int CompareTextWithEntry(const char* text, int32_t entry) const;

    // The verdict of the word index (which must be there) for the text at
    // `text` (a letter): the run of letters folded, and the kind of the
    // character behind it. `runBytes` receives the run's bytes. Unsure for a
    // run of more than WordIndex::kMaxLetters letters.
    WordVerdict JudgeWordAt(const char* text, int32_t* entry, uint32_t* runBytes) const;
};

// The default path of the keyword file, beside the executable: its path with
// the last three characters replaced by "kwd", into `out` of kPathBufferSize
// bytes.
void KeywordFilePath(char* out);
