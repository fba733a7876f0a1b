#include "core/format/FormatTable.h"
#include "core/proofread/Analyser.h"
#include "core/proofread/Checker.h"

#include <QFile>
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

void BM_ProofreadKeystroke(benchmark::State& state)
{
    QStringList lines = entryLines(state.range(0));
    const CheckContext context = contextWith(sharedAnalyser());
    Checker checker(context);
    checker.check(lines);
    const qsizetype edited = lines.size() / 2;
    const QString original = lines[edited];
    int stroke = 0;
    for (auto _ : state) {
        lines[edited] = original + QChar(u'あ' + (stroke++ % 40));
        benchmark::DoNotOptimize(checker.check(lines));
    }
    state.SetLabel(context.analyser ? "with analyser" : "character rules");
}
BENCHMARK(BM_ProofreadKeystroke)->Arg(ShortEntry)->Arg(FullEntry)->Unit(benchmark::kMicrosecond);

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
