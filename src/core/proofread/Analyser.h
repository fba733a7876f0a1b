#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <memory>
#include <utility>

namespace Proofread {

// One word of a line as the morphological analyser reads it. The span is in UTF-16 units
// of the line; the fields follow the dictionary's: part of speech and its first two
// subdivisions, conjugation type and form, the base form and the reading in katakana (both
// empty when unknown).
// The parts of speech the rules ask after most, read once from `partOfSpeech`.
enum class Pos : quint8 { Other, Noun, Verb, Adjective, Auxiliary, Particle, Symbol, Adverb };

struct Token {
    qsizetype start = 0;
    qsizetype end = 0;
    QString surface;
    QString partOfSpeech;
    QString subtype; // the first subdivision: 接尾, 格助詞, 連体化 and the like
    QString detail;  // the second: 副詞可能, 引用, 連語 and the like
    QString conjugation;
    QString conjugationForm;
    QString baseForm;
    QString reading;
    Pos pos = Pos::Other;
};

inline Pos posOf(QStringView partOfSpeech)
{
    static constexpr std::pair<const char16_t*, Pos> names[] = {
        {u"名詞", Pos::Noun},        {u"動詞", Pos::Verb},     {u"形容詞", Pos::Adjective},
        {u"助動詞", Pos::Auxiliary}, {u"助詞", Pos::Particle}, {u"記号", Pos::Symbol},
        {u"副詞", Pos::Adverb},
    };
    for (const auto& [name, pos] : names)
        if (partOfSpeech == QStringView(name))
            return pos;
    return Pos::Other;
}

// Turns text into tokens. One analyser serves every thread.
class Analyser {
public:
    virtual ~Analyser() = default;
    virtual QList<Token> analyse(QStringView text) const = 0;
};

// The system's analyser with its dictionary, or nothing with the reason in `problem`: the
// program was built without it, or the dictionary is missing or is not the one the rules
// read.
std::unique_ptr<Analyser> openAnalyser(QString* problem = nullptr);

} // namespace Proofread
