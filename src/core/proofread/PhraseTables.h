#pragma once

#include <array>
#include <span>

namespace Proofread {

// A phrase and what to write instead.
struct Phrase {
    const char16_t* found;
    const char16_t* instead;
};

// Common misspellings and misused set phrases.
std::span<const Phrase> misusePhrases();
// Phrases that say one thing twice.
std::span<const Phrase> redundantPhrases();
// …することができる and the like, which a shorter form says as well.
std::span<const Phrase> wordyPhrases();
// Words written two ways that the analyser's reading cannot tie together: kana or kanji,
// and okurigana it reads wrong. A form is found as written (Text), as a word's base form in
// any of its forms (BaseForm), or as a dependent noun only (こと as in 読むこと, not 事 as in
// 事の次第: FormalNoun).
struct VariantGroup {
    enum class Match { Text, BaseForm, FormalNoun };
    Match match;
    std::array<const char16_t*, 3> forms; // unused ones null
};
std::span<const VariantGroup> variantGroups();
// Conjunctions that start a sentence, before a 、.
std::span<const char16_t* const> sentenceConjunctions();
// Double negatives, from the first negative to the last ない.
std::span<const char16_t* const> doubleNegatives();
// Hedges.
std::span<const char16_t* const> weakPhrases();

} // namespace Proofread
