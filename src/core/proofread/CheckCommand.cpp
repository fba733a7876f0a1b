/*
 * Runs the proofreader from the command line over the named files, writing findings to `out` and
 * problems to `err`. It returns 0 when nothing is found, 1 for any finding and 2 for any error. It
 * parses the options, loads the editor's rule choice and markup from the settings file, narrows
 * the rules by --rules, builds the dictionary and opens the analyser only when a chosen rule reads
 * words. Worker threads decode and check the files into slots indexed like the file list, which
 * are then reported in the given order as text lines or as one JSON array.
 */
#include "core/proofread/CheckCommand.h"

#include "core/document/TextCodec.h"
#include "core/format/FormatTable.h"
#include "core/proofread/Checker.h"
#include "core/proofread/Dictionary.h"
#include "core/proofread/RuleSettings.h"
#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "core/settings/SettingsSession.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

namespace Proofread {
namespace {
// Error outranks Found, and Found outranks Clean, in the exit code.
enum Exit { Clean = 0, Found = 1, Error = 2 };

void tell(QByteArray& err, const QString& message)
{
    err += message.toUtf8() + '\n';
}
} // namespace

int runCheckCommand(const QStringList& arguments, const QString& settingsPath, QByteArray& out,
                    QByteArray& err, const AnalyserOpener& open)
{
    bool json = false;
    std::optional<QString> ruleList;
    QStringList dictionaries;
    QStringList files;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        // After "--" every argument is a file, so a file whose name starts with "--" can still be
        // given.
        if (optionsEnded || !argument.startsWith(u"--")) {
            files.append(argument);
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"--check") {
            continue;
        } else if (argument == u"--format=text" || argument == u"--format=json") {
            // The last --format given decides.
            json = argument.endsWith(u"json");
        } else if (argument.startsWith(u"--rules=")) {
            // "--rules=" is eight characters long; an empty value is taken here and refused below.
            ruleList = argument.mid(8);
        } else if (argument.startsWith(u"--dictionary=") && argument.size() > 13) {
            dictionaries.append(argument.mid(13));
        } else {
            tell(err, resString(Str::CheckUnknownOption).arg(argument));
            tell(err, resString(Str::CheckUsage));
            return Error;
        }
    }
    if (files.isEmpty()) {
        tell(err, resString(Str::CheckUsage));
        return Error;
    }

    ProfileStore store(settingsPath);
    SettingsSession settings(store);
    CheckContext context;
    context.rules = loadRuleChoice(settings);
    FormatTable formats;
    formats.load(settings);
    context.markup = markupTexts(formats);

    if (ruleList) {
        // "all" turns every rule on; otherwise every rule is turned off and only the named ones
        // are turned back on.
        const bool all = ruleList->trimmed() == u"all";
        QStringList unknown;
        for (RuleChoice::Entry& entry : context.rules.entries)
            entry.on = all;
        if (!all)
            for (const QString& id : ruleList->split(u',', Qt::SkipEmptyParts)) {
                if (findRule(id.trimmed()))
                    context.rules.set(id.trimmed(), true);
                else
                    unknown.append(id.trimmed());
            }
        // Any unknown name or an empty list ends the run with exit 2.
        if (!unknown.isEmpty() || ruleList->trimmed().isEmpty()) {
            tell(err, resString(Str::CheckUnknownRule).arg(unknown.join(u", ")));
            return Error;
        }
    }

    // The dictionaries named here stand in for the one beside the settings.
    if (dictionaries.isEmpty() && QFileInfo::exists(dictionaryPathBeside(settingsPath)))
        dictionaries.append(dictionaryPathBeside(settingsPath));
    QList<DictionaryEntry> entries;
    // The first unreadable dictionary ends the run; the entries of all the files are built into a
    // single dictionary.
    for (const QString& path : std::as_const(dictionaries)) {
        const DictionaryFile file = readDictionaryFile(path);
        if (file.error) {
            tell(err, file.error->message());
            return Error;
        }
        entries.append(file.entries);
    }
    if (!entries.isEmpty())
        context.dictionary = Dictionary::build(entries);

    std::unique_ptr<Analyser> analyser;
    // A given opener replaces the system analyser, and neither is called unless some chosen rule
    // reads words.
    if (context.rules.readsWords())
        analyser = open ? open() : openAnalyser();
    if (const QStringList needing = context.rules.needingAnalyser(); !needing.isEmpty()) {
        // Without an analyser, a named rule list is an error, "all" drops the rules with a
        // warning, and the editor's own choice drops them silently.
        if (!analyser) {
            // Without --rules the editor's choice applies, and the editor leaves them off too.
            if (ruleList && ruleList->trimmed() != u"all") {
                tell(err, resString(Str::CheckNeedsAnalyser).arg(needing.join(u", ")));
                return Error;
            }
            if (ruleList)
                tell(err, resString(Str::CheckAnalyserRulesLeftOut).arg(needing.join(u", ")));
            for (const QString& id : needing)
                context.rules.set(id, false);
        }
    }
    // A raw pointer into `analyser`, which lives until the function returns, past every thread.
    context.analyser = analyser.get();

    // The files are checked side by side, one thread per processor, and told in their order.
    struct Checked {
        bool readable = true;
        bool cut = false;
        QList<Finding> findings;
    };
    QList<Checked> checked(files.size());
    // Each call of next++ hands out a distinct index, so each file is checked once, and each
    // worker writes only its own slot of `checked`; the joins below come before any slot is read.
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i = next++; i < files.size(); i = next++) {
            const QString& path = files[i];
            QFile file(path);
            // FileCanBeRead turns away anything but a regular file before it is opened.
            if (!TextCodec::FileCanBeRead(path) || !file.open(QIODevice::ReadOnly)) {
                checked[i].readable = false;
                continue;
            }
            const TextCodec::Decoded decoded =
                TextCodec::decode(file.read(TextCodec::ReadSize), std::nullopt);
            checked[i].cut = decoded.cut;
            // Each file gets its own copy of the context carrying its encoding, while the one
            // analyser serves every thread.
            CheckContext own = context;
            own.encoding = decoded.encoding;
            checked[i].findings = Checker(own).check(splitLines(decoded.text));
        }
    };
    // One thread per processor, at least one and at most the file count or eight: with 16
    // processors and 3 files, 3 threads run, the caller and two helpers.
    const qsizetype threads =
        std::clamp<qsizetype>(QThread::idealThreadCount(), 1, std::min<qsizetype>(files.size(), 8));
    std::vector<std::thread> helpers;
    for (qsizetype t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();

    int exit = Clean;
    QJsonArray array;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& path = files[i];
        // An unreadable file sets exit 2, but the remaining files are still reported.
        if (!checked[i].readable) {
            tell(err, resString(Str::CheckCannotRead).arg(path));
            exit = Error;
            continue;
        }
        if (checked[i].cut)
            tell(err, resString(Str::CheckCutAtLimit).arg(path));
        for (const Finding& finding : std::as_const(checked[i].findings)) {
            // Only Clean is raised to Found, so an Error from any file stays.
            if (exit == Clean)
                exit = Found;
            if (!json) {
                // Line and column are printed one-based, as path:line:column: rule: message.
                out += QStringLiteral("%1:%2:%3: %4: %5\n")
                           .arg(path)
                           .arg(finding.line + 1)
                           .arg(finding.column + 1)
                           .arg(finding.rule, finding.message)
                           .toUtf8();
                continue;
            }
            // Columns are one-based; endLine repeats the finding's line.
            QJsonObject object{{u"file"_qs, path},
                               {u"line"_qs, finding.line + 1},
                               {u"column"_qs, finding.column + 1},
                               {u"endLine"_qs, finding.line + 1},
                               {u"endColumn"_qs, finding.endColumn + 1},
                               {u"rule"_qs, finding.rule},
                               {u"message"_qs, finding.message}};
            if (finding.suggestion)
                object.insert(u"suggestion"_qs, *finding.suggestion);
            array.append(object);
        }
    }
    // The array is written even when empty, so JSON output is always one document.
    if (json)
        out += QJsonDocument(array).toJson(QJsonDocument::Indented);
    return exit;
}

} // namespace Proofread
