// Random texts, options, quote-mark lists and keyword files through
// ConvertTextBlock. Checks: no crash and no access outside the block
// (ASan), the output NUL-terminated within its first 2L+1 bytes, and, when no
// keyword or abbreviation can have matched, the output exactly as long as the input with
// every byte that is not part of a letter unchanged and every letter the same
// letter in the same width.
//
// Input layout: 3 bytes of options (as many as the option rows need:
// little endian, the mode in the low 3 bits, then one bit per row of
// kOptionRows in its order), 1
// byte n, then n bytes of the "Inyouhu" value (n = 255: no ini file, the
// default marks), 2 bytes m (little endian), m bytes of keyword file, and
// the rest is the text (up to a NUL).
#include "convert/CharClass.h"
#include "convert/Convert.h"
#include "convert/Keywords.h"
#include "convert/Pass.h"
#include "platform/TestHooks.h"
#include "ReferencePass.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Reader {
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
    uint8_t Byte() { return Pos < Size ? Data[Pos++] : 0; }
    std::string Bytes(size_t n) {
        n = n < Size - Pos ? n : Size - Pos;
        std::string s(reinterpret_cast<const char*>(Data + Pos), n);
        Pos += n;
        return s;
    }
};

// The same letter, in either case, in the same width.
bool SameLetter(const char* in, const char* out, CharClass c) {
    if (c == CharClass::Upper || c == CharClass::Lower)
        return (in[0] | 0x20) == (out[0] | 0x20) && ((out[0] | 0x20) >= 'a' && (out[0] | 0x20) <= 'z');
    unsigned a = static_cast<unsigned char>(in[1]), b = static_cast<unsigned char>(out[1]);
    unsigned la = a >= 0x81 ? a - 0x81 : a - 0x60, lb = b >= 0x81 ? b - 0x81 : b - 0x60;
    return out[0] == in[0] && la == lb &&
           (c == CharClass::WideUpper || c == CharClass::WideLower) &&
           ((b >= 0x60 && b <= 0x79) || (b >= 0x81 && b <= 0x9A));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The ini and keyword files are held in memory by the platform layer:
    // nothing is written per input.
    static const std::string iniPath = "/nonexistent/qv_fuzz_convert.ini";
    static const std::string keywordPath = "/nonexistent/qv_fuzz_convert.kwd";

    Reader r{data, size};
    // As many bytes as the mode and one bit per option row take.
    constexpr int kOptionBytes = (3 + kOptionRowCount + 7) / 8;
    static_assert(kOptionBytes <= 4, "the option bits are read into 32 bits");
    uint32_t bits = 0;
    for (int i = 0; i < kOptionBytes; ++i) bits |= static_cast<uint32_t>(r.Byte()) << (8 * i);
    ToolOptions options{};
    static constexpr int32_t kModes[8] = {Upper, Lower, WordCaps, SentenceCaps, Toggle,
                                          WordCaps, SentenceCaps, 9};   // 9: out of range
    options.Mode = static_cast<EditMode>(kModes[bits & 7]);
    const uint32_t flags = bits >> 3;
    // One bit per option row, in the table's order (D and P included: the
    // engine must ignore them).
    for (int i = 0; i < kOptionRowCount; ++i) options.*kOptionRows[i].Member = (flags >> i) & 1;

    size_t quoteLength = r.Byte();
    bool hasIni = quoteLength != 255;
    std::string quotes = hasIni ? r.Bytes(quoteLength) : std::string();
    size_t keywordLength = r.Byte();
    keywordLength |= static_cast<size_t>(r.Byte()) << 8;
    std::string keywordFile = r.Bytes(keywordLength);
    std::string input = r.Bytes(size);
    input.resize(std::strlen(input.c_str()));

    const std::string iniFile = "[Option]\r\nInyouhu=" + quotes + "\r\n";
    if (!TestHooks::SetFile(iniPath.c_str(), hasIni ? &iniFile : nullptr) ||
        !TestHooks::SetFile(keywordPath.c_str(), &keywordFile))
        std::abort();

    HeapHandle heap = PlatformCreateHeap();
    const char* ini = hasIni ? iniPath.c_str() : nullptr;
    ConvertEngine engine{};
    engine.Init(keywordPath.c_str(), nullptr, ini);
    const uint32_t length = static_cast<uint32_t>(input.size());
    auto* text = static_cast<char*>(PlatformAlloc(heap, length + 1));
    std::memcpy(text, input.c_str(), length + 1);
    if (!ConvertTextBlock(heap, text, options, engine)) std::abort();

    // The output ends inside the block, within 2L+1 bytes.
    const char* nul = static_cast<const char*>(std::memchr(text, 0, 2 * size_t{length} + 1));
    if (!nul) std::abort();
    std::string output(static_cast<const char*>(text), nul);

    // An abbreviation is written as listed, as a keyword is.
    bool keywordsPossible = (options.ProcessKeywordFile && engine.Keywords.EntryCount != 0) ||
                            (options.Abbreviations && options.Mode == SentenceCaps);
    if (!keywordsPossible) {
        if (output.size() != input.size()) std::abort();
        for (size_t i = 0; i < input.size();) {
            CharClass c = ClassifyChar(input.c_str() + i);
            uint32_t w = CharWidth(c);
            if (IsLetterClass(c)) {
                if (!SameLetter(input.c_str() + i, output.c_str() + i, c)) std::abort();
            } else if (std::memcmp(input.c_str() + i, output.c_str() + i, w) != 0) {
                std::abort();
            }
            i += w;
        }
    }
    // The pass gives what the general steps give: the source moved up, one
    // step at a time, each keyword found by walking the table.
    auto* plain = static_cast<char*>(PlatformAlloc(heap, length + 1));
    std::memcpy(plain, input.c_str(), length + 1);
    const bool plainOk = reference::ConvertTextBlock(heap, plain, options, engine);
    if (!plainOk || output != plain) std::abort();

    engine.Release();
    PlatformDestroyHeap(heap);
    TestHooks::Reset();
    return 0;
}
