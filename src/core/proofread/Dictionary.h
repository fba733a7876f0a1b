#pragma once

#include "core/proofread/Analyser.h"
#include "core/proofread/Text.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The writer's own dictionary of preferred spellings, kept in prh's YAML so that the same
// file serves textlint, a team's shared list and this program alike.
namespace Proofread {

// One preferred spelling: what to find, what to write instead, and why.
struct DictionaryEntry {
    // A text found as it stands, or a regular expression written /…/ with flags after it
    // (i for case). The same text as `right`: any other case or width of it (jquery, ｊＱｕｅｒｙ).
    QString wrong;
    // For an expression, $1 … $99 and $& stand for what it found.
    QString right;
    QString note;
    friend bool operator==(const DictionaryEntry&, const DictionaryEntry&) = default;
};

// Where a dictionary went wrong; line and column 1-based, 0 where there is no place.
struct DictionaryError {
    QString file;
    int line = 0;
    int column = 0;
    QString reason;
    // The whole message for the writer, in Japanese.
    QString message() const;
};

struct DictionaryFile {
    QList<DictionaryEntry> entries;
    std::optional<DictionaryError> error; // set: no entries at all
};

// A prh dictionary: `rules:` with `expected`, `pattern` or `patterns` (a text or /…/), an
// optional `prh` note, `options: wordBoundary`, and `specs` (from → to) that every rule must
// pass; `imports` read other files, relative to this one. Anything wrong is told with its
// place and nothing is taken.
DictionaryFile readDictionaryFile(const QString& path);
DictionaryFile parseDictionary(const QByteArray& yaml, const QString& path);
// The entries as prh's YAML, one rule each, in order.
QByteArray dictionaryYaml(const QList<DictionaryEntry>& entries);
// Replaces the file in one step; false when it could not be written.
bool writeDictionaryFile(const QString& path, const QList<DictionaryEntry>& entries);
// The dictionary kept beside the settings file.
QString dictionaryPathBeside(const QString& settingsPath);
// What an edit made of `before` in `after`, applied to `current`, the file as another copy of
// the program may have left it meanwhile: entries taken out go, entries put in come at the
// end, and the rest stays as `current` has it.
QList<DictionaryEntry> mergedEntries(const QList<DictionaryEntry>& current,
                                     const QList<DictionaryEntry>& before,
                                     const QList<DictionaryEntry>& after);
// `added` after `current`, leaving out those `current` holds already; `taken` tells how many
// were new.
QList<DictionaryEntry> withEntries(QList<DictionaryEntry> current, const QList<DictionaryEntry>& added,
                                   int* taken = nullptr);
// What is wrong with an entry's expression, empty when nothing is (or it is no expression).
QString entryProblem(const DictionaryEntry& entry);

// The entries made ready to find, shared by every thread that checks.
class Dictionary {
public:
    // Entries whose expression does not compile are left out.
    static std::shared_ptr<const Dictionary> build(const QList<DictionaryEntry>& entries);
    ~Dictionary();

    struct Match {
        Span span;
        qsizetype entry;
        QString replacement;
    };
    struct Found {
        QList<Match> matches; // by place, without overlaps
        QStringList timedOut; // expressions that ran out of time on this text
    };
    // The entries' wrong forms in `text`. With the line's tokens, a word is also found in any
    // of its forms (出来る in 出来ます). Expressions share a time limit per text, so that a
    // pattern that runs away cannot hold up a check.
    Found find(QStringView text, const QList<Token>* tokens) const;
    const DictionaryEntry& entry(qsizetype i) const { return entries[i]; }
    qsizetype size() const { return entries.size(); }

    struct Compiled;

private:
    Dictionary() = default;
    QList<DictionaryEntry> entries;
    std::unique_ptr<Compiled> compiled;
};

} // namespace Proofread
