#pragma once

#include <QHash>
#include <QList>
#include <QStringView>
#include <array>
#include <span>

namespace Proofread {

// Looks for many phrases in a text in one pass: each position is looked up by its character.
class PhraseIndex {
public:
    // The phrases must outlive the index; empty ones are left out.
    explicit PhraseIndex(const QList<QStringView>& phrases);
    bool isEmpty() const { return byFirst.isEmpty(); }
    // Calls found(position, phrase) for each phrase that starts at each position of `text`,
    // by position and, at one position, the longest first; found returns true when it wants
    // no shorter one there.
    template <typename Found> void find(QStringView text, Found found) const
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto candidates = byFirst.constFind(text[i].unicode());
            if (candidates == byFirst.cend())
                continue;
            const QStringView rest = text.sliced(i);
            for (qsizetype phrase : *candidates)
                if (rest.startsWith(phrases[phrase]) && found(i, phrase))
                    break;
        }
    }

private:
    QList<QStringView> phrases;
    QHash<char16_t, QList<qsizetype>> byFirst;
};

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
