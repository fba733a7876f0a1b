// The writer's dictionary on disk: prh's YAML, read with yaml-cpp.
#include "core/base/FileSync.h"
#include "core/proofread/Dictionary.h"
#include "core/res/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <yaml-cpp/yaml.h>

namespace Proofread {
namespace {

// A dictionary bigger than this is no list of spellings.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// A place in the file and why it is wrong, thrown while reading and caught once.
struct Fault {
    YAML::Mark mark;
    QString reason;
};

QString textOf(const YAML::Node& node, const char* key)
{
    // A missing or non-scalar node throws at its own place; key names the field in the message.
    if (!node.IsScalar())
        throw Fault{node.Mark(), resString(Str::DictionaryNotText).arg(QString::fromLatin1(key))};
    return QString::fromStdString(node.Scalar());
}

QString escaped(const QString& text)
{
    QString result;
    for (const QChar c : text) {
        // A backslash before each regex metacharacter and the slash, so the text stands literally
        // inside /…/: "a.b" becomes "a\.b".
        if (QStringView(u"\\^$.|?*+()[]{}/").contains(c))
            result += u'\\';
        result += c;
    }
    return result;
}

// A pattern that matches at word boundaries only.
QString atWordBoundaries(const QString& pattern)
{
    // An expression's body is wrapped in a non-capturing group, so that an alternation stays
    // within the boundaries and group numbers for $1… do not shift: "/ab|cd/i" becomes
    // "/\b(?:ab|cd)\b/i". Plain text is escaped first: "C++" becomes "/\bC\+\+\b/".
    if (pattern.startsWith(u'/') && pattern.lastIndexOf(u'/') > 0) {
        const qsizetype close = pattern.lastIndexOf(u'/');
        return u"/\\b(?:"_qs + pattern.mid(1, close - 1) + u")\\b/"_qs + pattern.mid(close + 1);
    }
    return u"/\\b"_qs + escaped(pattern) + u"\\b/"_qs;
}

// What the rule's entries make of `text`, replacing every find.
QString applied(const QList<DictionaryEntry>& rule, const QString& text)
{
    // A dictionary of this rule's entries alone, searched without tokens, so the specs test only
    // its literal, folded and expression finds.
    const std::shared_ptr<const Dictionary> dictionary = Dictionary::build(rule);
    QString result;
    qsizetype at = 0;
    for (const Dictionary::Match& m : dictionary->find(text, nullptr).matches) {
        // Copies the text between matches and puts each replacement in place of its match.
        result += QStringView(text).sliced(at, m.span.start - at);
        result += m.replacement;
        at = m.span.end;
    }
    return result + text.sliced(at);
}

class Reader {
public:
    QList<DictionaryEntry> entries;

    void readFile(const QString& path, const QSet<QString>& ignored, const YAML::Mark& from)
    {
        // canonicalFilePath is empty for a file that does not exist; the size is checked before
        // the file is opened.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        QFile file(path);
        if (canonical.isEmpty() || file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly))
            throw Fault{from, resString(Str::DictionaryCannotRead).arg(QDir::toNativeSeparators(path))};
        // `reading` holds only the files open along the current chain of imports, so a loop is
        // caught, while one file imported from two separate places is read twice.
        if (reading.contains(canonical))
            throw Fault{from, resString(Str::DictionaryImportLoop).arg(QDir::toNativeSeparators(path))};
        reading.insert(canonical);
        readText(file.readAll(), path, ignored);
        reading.remove(canonical);
    }

    void readText(const QByteArray& yaml, const QString& path, const QSet<QString>& ignored)
    {
        const QString previous = current;
        // On a throw, current is not restored, so it still names the file where the fault arose,
        // which is the file fail() reports.
        current = path;
        YAML::Node loaded;
        try {
            loaded = YAML::Load(yaml.toStdString());
        } catch (const YAML::Exception& e) {
            throw Fault{e.mark, resString(Str::DictionaryYamlSyntax).arg(QString::fromStdString(e.msg))};
        }
        const YAML::Node& root = loaded;
        // An empty document gives no entries and no error.
        if (root.IsNull()) {
            current = previous;
            return;
        }
        if (!root.IsMap())
            throw Fault{root.Mark(), resString(Str::DictionaryNoRules)};
        // Imports are read before the rules, so imported entries come first.
        if (const YAML::Node imports = root["imports"])
            readImports(imports, path);
        if (const YAML::Node rules = root["rules"]) {
            if (!rules.IsSequence())
                throw Fault{rules.Mark(), resString(Str::DictionaryNoRules)};
            for (const YAML::Node& rule : rules)
                readRule(rule, ignored);
        } else if (!root["imports"]) {
            throw Fault{root.Mark(), resString(Str::DictionaryNoRules)};
        }
        current = previous;
    }

    QString current; // the file being read, for messages

private:
    void readImports(const YAML::Node& imports, const QString& path)
    {
        const auto one = [&](const YAML::Node& item) {
            QString name;
            QSet<QString> ignore;
            if (item.IsMap()) {
                // A map import without "path" reaches textOf as the map itself and fails there, as
                // not text.
                name = textOf(item["path"] ? item["path"] : item, "path");
                if (const YAML::Node rules = item["ignoreRules"])
                    for (const YAML::Node& rule : rules)
                        ignore.insert(textOf(rule.IsMap() ? rule["expected"] : rule, "ignoreRules"));
            } else {
                name = textOf(item, "imports");
            }
            // The name is resolved against the importing file's folder.
            const QString full = QFileInfo(path).dir().filePath(name);
            readFile(full, ignore, item.Mark());
            current = path;
        };
        if (imports.IsSequence())
            for (const YAML::Node& item : imports)
                one(item);
        else
            one(imports);
    }

    void readRule(const YAML::Node& rule, const QSet<QString>& ignored)
    {
        if (rule.IsScalar()) {
            // A bare text is an entry whose wrong and right forms are the same, so it also matches
            // other cases and widths.
            const QString expected = textOf(rule, "expected");
            if (!ignored.contains(expected))
                entries.append({expected, expected, {}});
            return;
        }
        if (!rule.IsMap())
            throw Fault{rule.Mark(), resString(Str::DictionaryRuleNotMap)};
        const YAML::Node expectedNode = rule["expected"];
        if (!expectedNode)
            throw Fault{rule.Mark(), resString(Str::DictionaryNoExpected)};
        const QString expected = textOf(expectedNode, "expected");
        QString note;
        if (const YAML::Node prh = rule["prh"])
            note = textOf(prh, "prh");
        bool wordBoundary = false;
        if (const YAML::Node options = rule["options"]; options && options.IsMap())
            if (const YAML::Node boundary = options["wordBoundary"])
                wordBoundary = textOf(boundary, "wordBoundary") == u"true";

        QList<std::pair<QString, YAML::Mark>> patterns;
        const auto addPatterns = [&](const YAML::Node& node, const char* key) {
            if (node.IsSequence()) {
                for (const YAML::Node& item : node)
                    patterns.append({textOf(item, key), item.Mark()});
            } else {
                patterns.append({textOf(node, key), node.Mark()});
            }
        };
        if (const YAML::Node pattern = rule["pattern"])
            addPatterns(pattern, "pattern");
        if (const YAML::Node list = rule["patterns"])
            addPatterns(list, "patterns");
        // With no pattern given, the expected text itself is the one pattern.
        if (patterns.isEmpty())
            patterns.append({expected, expectedNode.Mark()});

        QList<DictionaryEntry> made;
        // Every pattern is checked before anything is taken, and a bad one throws at its own place
        // in the file.
        for (auto [pattern, mark] : patterns) {
            if (pattern.isEmpty())
                throw Fault{mark, resString(Str::DictionaryEmptyPattern)};
            if (wordBoundary)
                pattern = atWordBoundaries(pattern);
            const DictionaryEntry entry{pattern, expected, note};
            if (const QString problem = entryProblem(entry); !problem.isEmpty())
                throw Fault{mark, problem};
            made.append(entry);
        }
        // The file's `specs` are worked examples: each must come out as it says.
        if (const YAML::Node specs = rule["specs"]; specs && specs.IsSequence())
            for (const YAML::Node& example : specs) {
                if (!example.IsMap() || !example["from"] || !example["to"])
                    throw Fault{example.Mark(), resString(Str::DictionaryExampleIncomplete)};
                const QString from = textOf(example["from"], "from");
                const QString to = textOf(example["to"], "to");
                if (const QString got = applied(made, from); got != to)
                    throw Fault{example.Mark(), resString(Str::DictionaryExampleFails).arg(from, to, got)};
            }
        // Ignored rules are still checked in full, specs included, and only then left out.
        if (!ignored.contains(expected))
            entries.append(made);
    }

    QSet<QString> reading;
};

DictionaryFile fail(const Reader& reader, const Fault& fault)
{
    DictionaryError error;
    error.file = QDir::toNativeSeparators(reader.current);
    // YAML marks count from 0 and the error counts from 1; a null mark leaves line and column at
    // 0, which means there is no place.
    if (!fault.mark.is_null()) {
        error.line = fault.mark.line + 1;
        error.column = fault.mark.column + 1;
    }
    error.reason = fault.reason;
    return {{}, error};
}

} // namespace

QString DictionaryError::message() const
{
    if (line > 0)
        return resString(Str::DictionaryErrorAt).arg(file).arg(line).arg(column).arg(reason);
    return resString(Str::DictionaryError).arg(file, reason);
}

// Runs `read` on a reader of `path`: its entries, or the first fault with its place.
template <typename Read> DictionaryFile readWith(const QString& path, Read read)
{
    Reader reader;
    reader.current = path;
    try {
        read(reader);
    } catch (const Fault& fault) {
        return fail(reader, fault);
    } catch (const YAML::Exception& e) {
        return fail(reader,
                    {e.mark, resString(Str::DictionaryYamlSyntax).arg(QString::fromStdString(e.msg))});
    }
    return {reader.entries, std::nullopt};
}

DictionaryFile readDictionaryFile(const QString& path)
{
    // The top file has no importing place, so its faults of reading carry a null mark.
    return readWith(path, [&](Reader& reader) { reader.readFile(path, {}, YAML::Mark::null_mark()); });
}

DictionaryFile parseDictionary(const QByteArray& yaml, const QString& path)
{
    // The bytes are parsed as if they were the file at `path`, which is used for messages and for
    // resolving imports.
    return readWith(path, [&](Reader& reader) { reader.readText(yaml, path, {}); });
}

QByteArray dictionaryYaml(const QList<DictionaryEntry>& entries)
{
    YAML::Emitter out;
    // Non-ASCII text, such as Japanese, is written as it is rather than escaped.
    out.SetOutputCharset(YAML::EmitNonAscii);
    out << YAML::BeginMap << YAML::Key << "version" << YAML::Value << 1;
    out << YAML::Key << "rules" << YAML::Value << YAML::BeginSeq;
    for (const DictionaryEntry& entry : entries) {
        out << YAML::BeginMap << YAML::Key << "expected" << YAML::Value << entry.right.toStdString();
        // An entry whose wrong and right forms are equal is written with "expected" only, which
        // readRule reads back as the same entry.
        if (entry.wrong != entry.right)
            out << YAML::Key << "pattern" << YAML::Value << entry.wrong.toStdString();
        if (!entry.note.isEmpty())
            out << YAML::Key << "prh" << YAML::Value << entry.note.toStdString();
        out << YAML::EndMap;
    }
    out << YAML::EndSeq << YAML::EndMap;
    return QByteArray(out.c_str(), qsizetype(out.size())) + '\n';
}

bool writeDictionaryFile(const QString& path, const QList<DictionaryEntry>& entries)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    const QByteArray bytes = dictionaryYaml(entries);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    return syncFolderOf(path);
}

QList<DictionaryEntry> mergedEntries(const QList<DictionaryEntry>& current,
                                     const QList<DictionaryEntry>& before,
                                     const QList<DictionaryEntry>& after)
{
    QList<DictionaryEntry> merged = current;
    QList<DictionaryEntry> added = after;
    // Each entry of `before` still in `after` is kept, and one copy of it is struck from `added`;
    // one that is gone loses one copy from `current`. Whatever is left in `added` is new. With
    // current [A,B,C], before [A,B] and after [B,D], the result is [B,C,D].
    for (const DictionaryEntry& entry : before) {
        if (const qsizetype kept = added.indexOf(entry); kept >= 0)
            added.removeAt(kept);
        else
            merged.removeOne(entry);
    }
    return withEntries(merged, added);
}

QList<DictionaryEntry> withEntries(QList<DictionaryEntry> current, const QList<DictionaryEntry>& added,
                                   int* taken)
{
    int count = 0;
    // A repeat within `added` is also skipped, because `current` already holds its first copy.
    for (const DictionaryEntry& entry : added)
        if (!current.contains(entry)) {
            current.append(entry);
            ++count;
        }
    if (taken)
        *taken = count;
    return current;
}

QString dictionaryPathBeside(const QString& settingsPath)
{
    // A fixed file name in the settings file's folder.
    return QFileInfo(settingsPath).dir().filePath(QStringLiteral("KumorialDictionary.yml"));
}

} // namespace Proofread
