// The plan by which the pass's blocks decide plain ASCII words at once
// from their masks: what the rule book gives such a word, asked of it once
// per pass. Beside the pass (Pass.cpp) so that a test can hold the plan
// against the rules.
#pragma once

#include <cstdint>

#include "convert/Abbreviations.h"
#include "convert/Engine.h"
#include "convert/Rules.h"
#include "convert/ToolOptions.h"

// What a case map does to bit 5 (the case) of an ASCII letter: all ones in
// each member whose operation applies.
struct Bit5Op {
    uint64_t Clear, Set, Flip;
};

// The words of ASCII letters that a block may decide at once from its
// masks, and what the rule book gives them, asked of it once per pass: in
// a pass without keywords, headline style and AsWritten (whose acronyms
// depend on their line and whose addresses go on behind more characters
// than a colon), an ASCII word that no
// character joins, no address mark follows, (with Abbreviations) no
// character an abbreviation may hold behind its letters follows, and that
// is (with EnglishSentences) no lone i, has no head, is eligible by its
// length and whether it mixes cases alone (IsEligible), and its map depends
// on whether it starts a sentence alone (CaseMapFor).
struct MaskPlan {
    bool On;
    bool OneLetter;       // a one-letter word is eligible
    bool Mixed;           // a word that mixes cases is eligible
    Bit5Op Head[2];       // on the first letter, [1] for a word that starts a sentence
    Bit5Op Rest[2];       // on the others
    const AbbreviationFollowers* Follows;   // with Abbreviations: the list's FollowChars, which the plan needs
    bool English;                           // EnglishSentences: a lone i may be the pronoun
    bool WideWords;   // words of full-width letters alone are never eligible: the plan passes them
};

// What `map` does to bit 5 of the letter at `at` of a two-letter word, asked
// of ApplyCaseMap with the letter in either case.
inline Bit5Op ProbeMap(rules::CaseMap map, uint32_t at) {
    char lowerFirst[16] = "aA";
    char upperFirst[16] = "Aa";
    rules::ApplyCaseMap(lowerFirst, 2, true, map);
    rules::ApplyCaseMap(upperFirst, 2, true, map);
    const char fromLower = at == 0 ? lowerFirst[0] : upperFirst[1];
    const char fromUpper = at == 0 ? upperFirst[0] : lowerFirst[1];
    const auto all = [](bool b) { return b ? ~uint64_t{0} : 0; };
    return {all(fromLower == 'A' && fromUpper == 'A'), all(fromLower == 'a' && fromUpper == 'a'),
            all(fromLower == 'A' && fromUpper == 'a')};
}

inline MaskPlan MakeMaskPlan(const ToolOptions& o, const ConvertEngine& engine) {
    MaskPlan plan{};
    const char plain[16] = "ab", one[16] = "a", mixed[16] = "aB";
    plan.Follows = o.Abbreviations ? engine.Abbreviations.FollowChars() : nullptr;
    plan.English = o.EnglishSentences != 0;
    plan.On = !o.ProcessKeywordFile && (!o.Abbreviations || plan.Follows) && !o.HeadlineStyle && !o.AsWritten &&
              rules::IsEligible(plain, {2, true}, o);
    plan.OneLetter = rules::IsEligible(one, {1, true}, o);
    plan.Mixed = rules::IsEligible(mixed, {2, true}, o);
    // Full-width words of one and two letters, of either case, also as the
    // pronoun; without heads (a keyword or an abbreviation may begin with
    // full-width letters).
    const char wideOne[16] = "\x82\x60", wideTwo[16] = "\x82\x81\x82\x60";
    plan.WideWords = !o.ProcessKeywordFile && !o.Abbreviations;
    for (bool pronoun : {false, true})
        plan.WideWords = plan.WideWords && !rules::IsEligible(wideOne, {2, false}, o, pronoun) &&
                         !rules::IsEligible(wideTwo, {4, false}, o, pronoun);
    for (int start = 0; start < 2; ++start) {
        const rules::CaseMap map = rules::CaseMapFor(o.Mode, start != 0, false);
        plan.Head[start] = ProbeMap(map, 0);
        plan.Rest[start] = ProbeMap(map, 1);
    }
    return plan;
}

