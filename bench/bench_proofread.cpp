#include "core/format/FormatTable.h"
#include "core/proofread/Analyser.h"
#include "core/proofread/Checker.h"
#include "core/proofread/Dictionary.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <benchmark/benchmark.h>

// The checker on a blog entry of 32 KB in Shift_JIS, and on a short one: a fresh check,
// one keystroke followed by a check that finds the changed line's findings, and opening
// the analyser.
namespace {
using namespace Proofread;

// The entry's lines come from the UTF-8 file named in KUMORIAL_BENCH_ENTRY when it is set,
// so that other checkers can be timed on the same text; else from a built-in mix.
QStringList sourceLines()
{
    if (const QString path = qEnvironmentVariable("KUMORIAL_BENCH_ENTRY"); !path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QStringList lines =
                QString::fromUtf8(file.readAll()).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
            if (!lines.isEmpty())
                return lines;
        }
        qFatal("KUMORIAL_BENCH_ENTRY: cannot read %s", qPrintable(path));
    }
    return {};
}

QStringList entryLines(qsizetype characters)
{
    static const QStringList fromFile = sourceLines();
    QStringList lines;
    qsizetype size = 0;
    if (!fromFile.isEmpty()) {
        for (qsizetype i = 0; size < characters; ++i) {
            lines.append(fromFile[i % fromFile.size()]);
            size += lines.last().size() + 2;
        }
        return lines;
    }
    const QStringList parts = {
        u"今日は映画を見に行きました。"_qs,
        u"とても楽しかったです！"_qs,
        u"<B>太字</B>の部分と<a href=\"https://example.com/?q=1\">リンク</a>があります。"_qs,
        u"しかし、雨が降ってきた。"_qs,
        u"東京都千代田区丸の内で会議をすることができます。"_qs,
        u"ｶﾀｶﾅと２0個のりんごkを買った。"_qs,
        u"「こんにちわ」と言った。"_qs,
        u"毛布毛布を食べれる日が来る。"_qs,
    };
    for (int i = 0; size < characters; ++i) {
        QString line = QString::number(i) + parts[i % parts.size()] + parts[(i * 3 + 1) % parts.size()];
        size += line.size() + 2;
        lines.append(line);
    }
    return lines;
}

// Characters in a 32 KB Shift_JIS entry, mostly double-byte.
constexpr qsizetype FullEntry = 16000;
constexpr qsizetype ShortEntry = 600;

CheckContext contextWith(const Analyser* analyser)
{
    CheckContext context;
    context.markup = markupTexts(FormatTable());
    context.analyser = analyser;
    return context;
}

const Analyser* sharedAnalyser()
{
    static const std::unique_ptr<Analyser> analyser = openAnalyser();
    return analyser.get();
}

void BM_ProofreadFreshEntry(benchmark::State& state)
{
    const QStringList lines = entryLines(FullEntry);
    const CheckContext context = contextWith(state.range(0) ? sharedAnalyser() : nullptr);
    if (state.range(0) && !context.analyser)
        state.SkipWithError("no analyser");
    for (auto _ : state) {
        Checker checker(context);
        benchmark::DoNotOptimize(checker.check(lines));
    }
    state.SetLabel(state.range(0) ? "with analyser" : "character rules");
}
BENCHMARK(BM_ProofreadFreshEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// After a first check, one character typed at the end of the middle line and a check, again
// and again.
void typeInto(benchmark::State& state, QStringList lines, const CheckContext& context)
{
    Checker checker(context);
    checker.check(lines);
    const qsizetype edited = lines.size() / 2;
    const QString original = lines[edited];
    int stroke = 0;
    for (auto _ : state) {
        lines[edited] = original + QChar(u'あ' + (stroke++ % 40));
        benchmark::DoNotOptimize(checker.check(lines));
    }
}

void BM_ProofreadKeystroke(benchmark::State& state)
{
    const CheckContext context = contextWith(sharedAnalyser());
    typeInto(state, entryLines(state.range(0)), context);
    state.SetLabel(context.analyser ? "with analyser" : "character rules");
}
BENCHMARK(BM_ProofreadKeystroke)->Arg(ShortEntry)->Arg(FullEntry)->Unit(benchmark::kMicrosecond);

// One keystroke in the 32 KB entry with a dictionary of the writer's: the entry's own words,
// each with a wrong form that shares its start, so that every lookup has company.
void BM_ProofreadKeystrokeDictionary(benchmark::State& state)
{
    const QStringList lines = entryLines(FullEntry);
    CheckContext context = contextWith(sharedAnalyser());
    if (state.range(0) > 0) {
        QList<DictionaryEntry> entries;
        QSet<QString> seen;
        for (const QString& line : std::as_const(lines))
            for (const Token& token : context.analyser ? context.analyser->analyse(line) : QList<Token>())
                if (token.surface.size() >= 2 && !seen.contains(token.surface) &&
                    entries.size() < state.range(0)) {
                    seen.insert(token.surface);
                    entries.append({token.surface + token.surface.back(), token.surface, {}});
                }
        for (int i = 0; entries.size() < state.range(0); ++i)
            entries.append({QStringLiteral("語%1語").arg(i), QStringLiteral("語%1").arg(i), {}});
        context.dictionary = Dictionary::build(entries);
    }
    typeInto(state, lines, context);
    state.SetLabel(QStringLiteral("%1 entries%2")
                       .arg(state.range(0))
                       .arg(context.analyser ? QString() : QStringLiteral(", no analyser"))
                       .toStdString());
}
BENCHMARK(BM_ProofreadKeystrokeDictionary)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Every entry of a folder checked cold, as the command line does once the analyser is open:
// the real prose that scripts/proofread_vs_textlint.sh extracts when KUMORIAL_BENCH_PROSE
// names it, else the planted corpus. Throughput is in bytes of UTF-8.
void BM_ProofreadCorpus(benchmark::State& state)
{
    const QString named = qEnvironmentVariable("KUMORIAL_BENCH_PROSE");
    const QDir folder(named.isEmpty() ? QStringLiteral(KUMORIAL_PROOFREAD_CORPUS) : named);
    QList<QStringList> entries;
    qint64 bytes = 0;
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray utf8 = file.readAll();
        bytes += utf8.size();
        entries.append(splitLines(QString::fromUtf8(utf8)));
    }
    const CheckContext context = contextWith(state.range(0) ? sharedAnalyser() : nullptr);
    if (entries.isEmpty() || (state.range(0) && !context.analyser)) {
        state.SkipWithError(entries.isEmpty() ? "no entries" : "no analyser");
        return;
    }
    for (auto _ : state)
        for (const QStringList& lines : std::as_const(entries)) {
            Checker checker(context);
            benchmark::DoNotOptimize(checker.check(lines));
        }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel((named.isEmpty() ? std::string("planted corpus") : std::string("real prose")) +
                   (state.range(0) ? "" : ", character rules"));
}
BENCHMARK(BM_ProofreadCorpus)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The analyser alone on the same entries: what the rules add to it.
void BM_ProofreadCorpusAnalyserOnly(benchmark::State& state)
{
    const QString named = qEnvironmentVariable("KUMORIAL_BENCH_PROSE");
    const QDir folder(named.isEmpty() ? QStringLiteral(KUMORIAL_PROOFREAD_CORPUS) : named);
    QStringList lines;
    qint64 bytes = 0;
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray utf8 = file.readAll();
            bytes += utf8.size();
            lines.append(splitLines(QString::fromUtf8(utf8)));
        }
    }
    const Analyser* analyser = sharedAnalyser();
    if (!analyser) {
        state.SkipWithError("no analyser");
        return;
    }
    for (auto _ : state)
        for (const QString& line : std::as_const(lines))
            benchmark::DoNotOptimize(analyser->analyse(line));
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ProofreadCorpusAnalyserOnly)->Unit(benchmark::kMillisecond);

void BM_ProofreadOpenAnalyser(benchmark::State& state)
{
    for (auto _ : state) {
        const std::unique_ptr<Analyser> analyser = openAnalyser();
        if (!analyser) {
            state.SkipWithError("no analyser");
            break;
        }
    }
}
BENCHMARK(BM_ProofreadOpenAnalyser)->Unit(benchmark::kMillisecond);
} // namespace
