#pragma once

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
// Conjunctions that start a sentence, before a 、.
std::span<const char16_t* const> sentenceConjunctions();
// Double negatives, from the first negative to the last ない.
std::span<const char16_t* const> doubleNegatives();
// Hedges.
std::span<const char16_t* const> weakPhrases();

} // namespace Proofread
