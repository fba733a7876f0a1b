/*
 * Unit tests for the proofreading core, run by Qt Test without a GUI. Most cases go through the
 * helpers below. only() builds a CheckContext with a single rule on, check() runs a fresh Checker
 * over the split lines, and places() turns each Finding into a 1-based
 * "line:column-end=suggestion" string, so a whole row compares as one string list. Tests that need
 * the morphological analyser open one themselves and skip when none is available. Some tests reuse
 * one Checker to see that only edited lines are re-analysed while results folded over the whole
 * text still update. The command tests write their inputs into a temporary current directory and
 * compare the exit code with the stdout and stderr bytes.
 */
#include "core/format/FormatTable.h"
#include "core/proofread/CheckCommand.h"
#include "core/proofread/Checker.h"
#include "core/proofread/Dictionary.h"
#include "core/proofread/RuleSettings.h"
#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "core/settings/SettingsSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace Proofread;

namespace {
// Switches every rule in the default choice off except the named one, so a row sees only its own
// rule's findings. A threshold of 0 keeps the rule's default threshold, such as 10 for kanji-run.
// Markup comes from a default FormatTable, so tags are skipped as lineModel shows.
CheckContext only(const QString& rule, int threshold = 0)
{
    CheckContext context;
    for (RuleChoice::Entry& entry : context.rules.entries)
        entry.on = entry.id == rule;
    if (threshold > 0)
        context.rules.setThreshold(rule, threshold);
    context.markup = markupTexts(FormatTable());
    return context;
}

// "line:column-end" (1-based, end exclusive), with "=suggestion" where there is one.
QStringList places(const QList<Finding>& findings)
{
    QStringList list;
    for (const Finding& f : findings) {
        // Finding holds 0-based code-point columns, which are printed 1-based with the end still
        // exclusive: a finding over columns 0 to 4 prints as 1:1-5.
        QString place = QStringLiteral("%1:%2-%3").arg(f.line + 1).arg(f.column + 1).arg(f.endColumn + 1);
        // A suggestion that is present but empty still adds '=', so "1:2-3=" differs from "1:2-3",
        // which has no suggestion at all.
        if (f.suggestion)
            place += u'=' + *f.suggestion;
        list.append(place);
    }
    return list;
}

QStringList check(const CheckContext& context, const QString& text)
{
    // A new Checker per call carries no cache from an earlier row; cacheReanalysesChangedLinesOnly
    // and mixedStyleFollowsAnEdit reuse one Checker to test the cache.
    Checker checker(context);
    return places(checker.check(splitLines(text)));
}

void write(const QString& path, const QByteArray& bytes)
{
    // Writes fixture bytes; the size comparison catches a short write.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
} // namespace

// Qt Test suite for the proofreader. Each private slot is a test, and a slot ending in _data fills
// the table that its namesake reads with QFETCH, one run per row.
class TestProofread : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rules_data();
    void rules();
    void unencodable();
    void lineModel();
    void cacheReanalysesChangedLinesOnly();
    void ruleTableIsComplete();
    void settingsKeepTheirOwnSection();
    void analyserRules_data();
    void analyserRules();
    void mixedStyleFollowsAnEdit();
    void plantedCorpusFindsItsFaultsAndNothingElse();
    void analyserOpensIpadicUtf8_data();
    void analyserOpensIpadicUtf8();
    void dictionary_data();
    void dictionary();
    void dictionaryReadsPrhFiles();
    void dictionaryFaultsAreToldWithTheirPlace_data();
    void dictionaryFaultsAreToldWithTheirPlace();
    void dictionaryKeepsWhatItWrites();
    void command_data();
    void command();
    void commandJsonColumnsCountCodePoints();
};

void TestProofread::rules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // The threshold comes last so most rows can omit it. Zero leaves the rule's default untouched,
    // because only() sets a threshold only when it is positive.
    const auto row = [](const char* name, const char* rule, const QString& text, const QStringList& expected,
                        int threshold = 0) {
        QTest::newRow(name) << QString::fromUtf8(rule) << threshold << text << expected;
    };
    // ｶﾀｶﾅ covers code points 0 to 3, printed as 1:1-5, with the full-width word as the
    // suggestion.
    row("[ｶﾀｶﾅ]です", "halfwidth-kana", u"ｶﾀｶﾅです"_qs, {u"1:1-5=カタカナ"_qs});
    // The half-width voiced mark composes with the letter before it: the three code points ｶ, ﾞ
    // and ｽ give 1:1-4 and the two-letter suggestion ガス.
    row("ｶﾞ composes", "halfwidth-kana", u"ｶﾞｽ"_qs, {u"1:1-4=ガス"_qs});
    // Half-width letters inside emoticons such as (ﾟ∀ﾟ) are left alone, but a plain half-width
    // word inside brackets is still flagged.
    row("face (ﾟ∀ﾟ)", "halfwidth-kana", u"顔(ﾟ∀ﾟ)です"_qs, {});
    row("face with arms ヽ(ﾟ∀ﾟ)ﾉ", "halfwidth-kana", u"やあヽ(ﾟ∀ﾟ)ﾉ"_qs, {});
    row("words in brackets ([ｱｲｳ])", "halfwidth-kana", u"(ｱｲｳ)は"_qs, {u"1:2-5=アイウ"_qs});

    // A combining voiced or semi-voiced mark after kana folds into the composed letter. A second
    // mark joins the same finding, and a mark after a Latin letter is ignored.
    row("[か゛]", "decomposed-kana", u"か\u3099きく"_qs, {u"1:1-3=が"_qs});
    row("[ハ゜]", "decomposed-kana", u"ア\u30CF\u309A"_qs, {u"1:2-4=パ"_qs});
    row("two marks, one finding", "decomposed-kana", u"か\u3099\u3099"_qs, {u"1:1-3=が"_qs});
    row("mark after a letter", "decomposed-kana", u"x\u3099"_qs, {});
    row("composed が", "decomposed-kana", u"がぎ"_qs, {});

    row("あ[ZWSP]い", "invisible-space", u"あ\u200Bい"_qs, {u"1:2-3="_qs});
    row("word joiner", "invisible-space", u"\u2060"_qs, {u"1:1-2="_qs});
    row("BOM at the start", "invisible-space", u"\uFEFFはじめ"_qs, {});
    row("BOM on line 2", "invisible-space", u"一\n\uFEFFに"_qs, {u"2:1-2="_qs});

    // Tab and carriage return are allowed. Other controls, C0 such as U+001A or C1 such as U+0085,
    // are flagged with an empty suggestion.
    row("Ctrl+Z", "control-character", u"あ\u001Aい"_qs, {u"1:2-3="_qs});
    row("C1 control", "control-character", u"\u0085"_qs, {u"1:1-2="_qs});
    row("tab and CR", "control-character", u"タブ\tと\r"_qs, {});

    // A Kangxi radical code point is replaced by the unified ideograph it looks like; the real
    // ideograph is left alone.
    row("Kangxi ⼈", "kangxi-radical", u"\u2F08間"_qs, {u"1:1-2=人"_qs});
    row("ideograph 人", "kangxi-radical", u"人間"_qs, {});

    // Digit width follows the majority over the whole text. The lone full-width ４ among half-width
    // numbers is flagged, a tie goes to half-width, a full-width majority yields no finding in
    // these rows, and digits inside a URL do not vote.
    row("[２0]年", "mixed-width-digits", u"２0年"_qs, {u"1:1-3=20"_qs});
    row("lone full-width among half", "mixed-width-digits", u"20年と30日と４日"_qs, {u"1:9-10=4"_qs});
    row("full-width throughout", "mixed-width-digits", u"２０２６年１月"_qs, {});
    row("one of each: half-width wins", "mixed-width-digits", u"10と２０"_qs, {u"1:4-6=20"_qs});
    row("a tie across lines, counter attached", "mixed-width-digits", u"最初は1キロ。\n今は５キロ走れる。"_qs,
        {u"2:3-4=5"_qs});
    row("full-width majority, one half-width", "mixed-width-digits", u"１月と２日と3日"_qs, {});
    row("digits in a URL", "mixed-width-digits", u"https://a.jp/20 と ２０"_qs, {});

    // Unmatched openers and closers are flagged without a suggestion. In crossed pairs the inner
    // two are flagged. Emoticons, tags, item marks like b), an escaped \( and names like )E are
    // not brackets here, and brackets on different lines do not pair up.
    row("[「]こんにちは", "unmatched-bracket", u"「こんにちは"_qs, {u"1:1-2"_qs});
    row("右[)]だけ", "unmatched-bracket", u"右)だけ"_qs, {u"1:2-3"_qs});
    row("「（」）crossed", "unmatched-bracket", u"「（」）"_qs, {u"1:2-3"_qs, u"1:4-5"_qs});
    row("nested 「本（上）」", "unmatched-bracket", u"「本（上）」と“引用”"_qs, {});
    row("face (^^ゞ", "unmatched-bracket", u"ありがとう(^^ゞ"_qs, {});
    row("face (*^^*)", "unmatched-bracket", u"(*^^*)"_qs, {});
    row("bracket in a tag", "unmatched-bracket", u"<a href=\"x(\">リンク</a>"_qs, {});
    row("an item's mark b), and \\( as code", "unmatched-bracket",
        u"b) 項目と 1) 番号。文字は \\(aq で得る"_qs, {});
    row("a name with a bracket: )E", "unmatched-bracket", u"マクロ )E で目次に加える。"_qs, {});
    row("brackets a line apart", "unmatched-bracket", u"「一\n二」"_qs, {u"1:1-2"_qs, u"2:2-3"_qs});

    // A lone Latin run glued to Japanese is flagged. Capitals before kanji or katakana, real
    // words, URLs and letters after a digit are not. In the longer row only the k at column 34 is
    // found, not x or f.
    row("りんご[k]を", "stray-latin", u"りんごkを"_qs, {u"1:4-5="_qs});
    row("りんご[kk]。", "stray-latin", u"りんごkk。"_qs, {u"1:4-6="_qs});
    row("capitals X軸 C言語 Tシャツ", "stray-latin", u"X軸とC言語とTシャツ"_qs, {});
    row("words and eメール", "stray-latin", u"iPhoneとeメールと10cmの話"_qs, {});
    row("URL", "stray-latin", u"見てhttps://a.jp/k。"_qs, {});
    row("a letter the line names again", "stray-latin",
        u"引数をサブプロセスxに渡す。ここで x には f を指定し、りんごkを食べる。"_qs, {u"1:34-35="_qs});
    row("after a digit", "stray-latin", u"5kgの米"_qs, {});

    // ！？ together is flagged as one span, while a ? inside a URL is not treated as punctuation.
    row("すごい[！？]", "exclamation", u"すごい！？"_qs, {u"1:4-6"_qs});
    row("? in a URL", "exclamation", u"http://a.jp/?q=1 を見る"_qs, {});

    // Kanji runs longer than the threshold are flagged from the first kanji. A tag does not break
    // a run: 国際連合 and 安全保障理事会 make 11 kanji, and with the 3-character <B> between them the span is
    // 14 wide, 1:1-15. With threshold 3, a five-kanji run is flagged.
    row("14 kanji", "kanji-run", u"東京特許許可局長期休暇申請書"_qs, {u"1:1-15"_qs});
    row("10 kanji", "kanji-run", u"東京都千代田区丸の内"_qs, {});
    row("run across a tag", "kanji-run", u"国際連合<B>安全保障理事会</B>で"_qs, {u"1:1-15"_qs});
    row("threshold 3", "kanji-run", u"日本語文法"_qs, {u"1:1-6"_qs}, 3);

    // With threshold 10, the 12-character sentence, 。 included, spans 1:1-13. Tags and URLs do not
    // count toward the length. 。 and ！ end sentences, but a 。 inside 「」 does not.
    row("12 characters", "long-sentence", u"あいうえおかきくけこさ。"_qs, {u"1:1-13"_qs}, 10);
    row("tag and URL not counted", "long-sentence",
        u"<a href=\"https://example.com/a/long/path?x=1\">リンク</a>です。"_qs, {}, 10);
    row("two short sentences", "long-sentence", u"あいうえお。かきくけこ！さしすせそ"_qs, {}, 10);
    row("quote does not end it", "long-sentence", u"「あいうえお。かきく」と言った"_qs, {u"1:1-16"_qs}, 10);
    // Only the long second sentence is flagged, starting at column 4 after 短い。.
    row("second sentence", "long-sentence", u"短い。あいうえおかきくけこさし"_qs, {u"1:4-16"_qs}, 10);

    // A known misspelling is flagged at each occurrence with the right form, but not inside a tag
    // attribute.
    row("こんにちわ", "misuse", u"こんにちわ、みなさん"_qs, {u"1:1-6=こんにちは"_qs});
    row("twice in a line", "misuse", u"少しづつ、少しづつ"_qs, {u"1:1-5=少しずつ"_qs, u"1:6-10=少しずつ"_qs});
    row("inside a tag", "misuse", u"<img alt=\"こんにちわ\">"_qs, {});
    row("correct こんにちは", "misuse", u"こんにちは"_qs, {});

    // Redundant phrases suggest the shorter form: まず最初に spans 1:1-6 and becomes 最初に.
    row("一番最初", "redundant", u"一番最初に"_qs, {u"1:1-5=最初"_qs});
    row("必ず必要, まず最初に", "redundant", u"まず最初に、必ず必要な物を買う。"_qs,
        {u"1:1-6=最初に"_qs, u"1:7-11=必要"_qs});
    // Without the analyser the span covers することができ, columns 3 to 9 after the two-kanji noun, and
    // suggests でき; a plain できる is not touched.
    row("することができます", "koto-ga-dekiru", u"説明することができます"_qs, {u"1:3-10=でき"_qs});
    row("することができる", "koto-ga-dekiru", u"利用することができる"_qs, {u"1:3-10=でき"_qs});
    row("plain できる", "koto-ga-dekiru", u"見られる。できる"_qs, {});

    // Without the analyser, katakana variants follow the majority form: サーバ loses to two サーバー, and
    // ＰＣ loses to two PC. Forms under three letters are ignored, and digit width is left to
    // mixed-width-digits.
    row("without the analyser: katakana and widths", "spelling-variant",
        u"サーバとサーバーとサーバー。ＰＣとPC、PC。ユーザーインターフェース"_qs,
        {u"1:1-4=サーバー"_qs, u"1:15-17=PC"_qs});
    row("three letters at least, digits alone are another rule's", "spelling-variant",
        u"キーとキ。２０と20。"_qs, {});
    // A sentence that opens with the same conjunction as the sentence before it is flagged, even
    // across a line break. An empty line in between resets the check, また without a comma counts as
    // an adverb, and しかしながら is not しかし.
    row("しかし twice in a line", "doubled-conjunction", u"しかし、雨だ。しかし、行く。"_qs, {u"1:8-11"_qs});
    row("across a line break", "doubled-conjunction", u"しかし、雨だ。\nしかし、行く。"_qs, {u"2:1-4"_qs});
    row("an empty line between", "doubled-conjunction", u"しかし、雨だ。\n\nしかし、行く。"_qs, {});
    row("different conjunctions", "doubled-conjunction", u"しかし、雨だ。だが、行く。"_qs, {});
    row("adverb また without 、", "doubled-conjunction", u"また会おう。また行こう。"_qs, {});
    row("しかしながら then しかし", "doubled-conjunction", u"しかしながら、雨。しかし、行く。"_qs, {});
}

void TestProofread::rules()
{
    QFETCH(QString, rule);
    QFETCH(int, threshold);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // The whole list is compared, so both the order of the findings and the absence of extra
    // findings are checked.
    QCOMPARE(check(only(rule, threshold), text), expected);
}

void TestProofread::unencodable()
{
    // With the context's default encoding, ♥ and 🍣 cannot be stored but 漢字 and ① can. UTF-8 holds
    // everything. For EUC-JP only the 🍣 finding is required.
    CheckContext context = only(u"unencodable"_qs);
    const QString text = u"♥と🍣と漢字\n①は可"_qs;
    QCOMPARE(check(context, text), (QStringList{u"1:1-2"_qs, u"1:3-4"_qs}));
    context.encoding = DocumentEncoding::utf8();
    QCOMPARE(check(context, text), QStringList());
    context.encoding = DocumentEncoding{DocumentEncoding::Kind::EucJp};
    QVERIFY(check(context, text).contains(u"1:3-4"_qs));
}

void TestProofread::lineModel()
{
    // One line with a tag pair, a bare URL containing ?, a bracketed URL, then ！？ and a quoted
    // question.
    const QString text = u"<B>太字</B>と https://a.jp/?x=1 と[http://b.jp]。次！？「え？」と"_qs;
    const Line line(text, markupTexts(FormatTable()));
    QStringList skipped;
    // skipped() gives the spans that checks step over: each tag, the bare URL, and the bracketed
    // URL taken whole, brackets included.
    for (const Span& s : line.skipped())
        skipped.append(text.sliced(s.start, s.end - s.start));
    QCOMPARE(skipped, (QStringList{u"<B>"_qs, u"</B>"_qs, u"https://a.jp/?x=1"_qs, u"[http://b.jp]"_qs}));
    QStringList sentences;
    // 。 and a run like ！？ end sentences, but the ？ inside 「」 does not, so the last sentence is
    // 「え？」と.
    for (const Span& s : line.sentences())
        sentences.append(text.sliced(s.start, s.end - s.start));
    QCOMPARE(sentences, (QStringList{u"<B>太字</B>と https://a.jp/?x=1 と[http://b.jp]。"_qs, u"次！？"_qs,
                                     u"「え？」と"_qs}));
    QCOMPARE(line.visibleLength(line.sentences().first()), 7); // 太字と, two blanks, と and 。
    const QString astral = u"🍣a"_qs;
    // Span offsets are UTF-16 indexes while columns count code points: 🍣 takes two units, so index
    // 2, the a, is column 1.
    QCOMPARE(Line(astral, {}).column(2), 1);
}

void TestProofread::cacheReanalysesChangedLinesOnly()
{
    CheckContext context;
    // Only markup is set, so the default rule choice applies.
    context.markup = markupTexts(FormatTable());
    Checker checker(context);
    QStringList lines;
    // Each of the 200 lines has half-width ｶﾅ, digits and a conjunction, so the cache has findings
    // to keep on every line.
    for (int i = 0; i < 200; ++i)
        lines.append(QStringLiteral("%1行目はｶﾅと20の数。しかし、続く。").arg(i));
    checker.check(lines);
    // linesChecked counts the lines analysed by the last check() call; the first call has nothing
    // cached, so all 200 are analysed.
    QCOMPARE(checker.linesChecked(), 200);
    lines[57] = u"しかし、直した行に２0と「がある"_qs;
    // The second call re-analyses only the edited line, yet it must equal a fresh Checker's
    // result, including findings that depend on neighbouring lines.
    const QList<Finding> incremental = checker.check(lines);
    QCOMPARE(checker.linesChecked(), 1);
    Checker fresh(context);
    QCOMPARE(places(incremental), places(fresh.check(lines)));
    QVERIFY(places(incremental).contains(u"58:10-12=20"_qs));
    // The entry-wide fold sees the changed line: it repeats the last sentence's conjunction.
    QVERIFY(places(incremental).contains(u"58:1-4"_qs));
    // Cached and new findings come back merged in line-then-column order.
    QVERIFY(std::is_sorted(incremental.begin(), incremental.end(), [](const Finding& a, const Finding& b) {
        return std::tie(a.line, a.column) < std::tie(b.line, b.column);
    }));
}

void TestProofread::ruleTableIsComplete()
{
    // Rule ids must be unique, checked by the set's size matching the table's, and every rule
    // needs a non-empty display name from the string resources.
    QSet<QString> ids;
    for (const RuleInfo& rule : ruleTable()) {
        QVERIFY(!resString(rule.nameString).isEmpty());
        ids.insert(QString::fromUtf16(rule.id));
    }
    QCOMPARE(ids.size(), ruleTable().size());
    // The default thresholds checked here are the ones that rows with threshold 0 rely on.
    const RuleChoice defaults = RuleChoice::defaults();
    QVERIFY(!defaults.isOn(u"exclamation"));
    QVERIFY(!defaults.isOn(u"weak-phrase"));
    QCOMPARE(defaults.threshold(u"long-sentence"), 100);
    QCOMPARE(defaults.threshold(u"kanji-run"), 10);
    QCOMPARE(defaults.threshold(u"too-many-commas"), 3);
}

void TestProofread::settingsKeepTheirOwnSection()
{
    // The settings file starts with an unrelated section and CRLF endings, which must survive both
    // loading and saving.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Kumorial.ini"_qs);
    const QByteArray seed = "[Settings]\r\nDonationsLink=1\r\n";
    write(path, seed);
    {
        ProfileStore store(path);
        SettingsSession session(store);
        const RuleChoice choice = loadRuleChoice(session);
        // A file without a proofread section loads the defaults, and saving them unchanged leaves
        // the file byte for byte as it was.
        QCOMPARE(choice, RuleChoice::defaults());
        saveRuleChoice(session, choice);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), seed); // nothing changed, nothing written
    file.close();
    {
        ProfileStore store(path);
        SettingsSession session(store);
        RuleChoice choice = loadRuleChoice(session);
        // Only these two values differ from the defaults, so only they should reach the file, in
        // their own section after the untouched seed.
        choice.set(u"exclamation", true);
        choice.setThreshold(u"kanji-run", 6);
        saveRuleChoice(session, choice);
    }
    ProfileStore store(path);
    SettingsSession session(store);
    const RuleChoice loaded = loadRuleChoice(session);
    QVERIFY(loaded.isOn(u"exclamation"));
    QCOMPARE(loaded.threshold(u"kanji-run"), 6);
    // The QFile closed above is reopened to read what the last save left on disk.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(seed));
    QVERIFY(bytes.contains("[Proofread]"));
    QCOMPARE(bytes.count("="), 3); // DonationsLink, exclamation, kanji-runThreshold
}

void TestProofread::analyserRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Unlike in rules_data, the threshold column comes last here, and the lambda streams its
    // values in this order.
    QTest::addColumn<int>("threshold");
    const auto row = [](const char* name, const char* rule, const QString& text, const QStringList& expected,
                        int threshold = 0) {
        QTest::newRow(name) << QString::fromUtf8(rule) << text << expected << threshold;
    };
    // Ra-nuki forms suggest the full potential. The span follows the analyser's split: in 寝れない
    // only 寝れ is flagged, suggesting 寝られ, while 来れる and 見れる are flagged whole.
    row("食べれる", "ra-nuki", u"もう食べれる。"_qs, {u"1:3-7=食べられる"_qs});
    row("寝れない", "ra-nuki", u"夜は寝れない"_qs, {u"1:3-5=寝られ"_qs});
    row("来れる, one token", "ra-nuki", u"明日来れる？"_qs, {u"1:3-6=来られる"_qs});
    row("見れる, one token", "ra-nuki", u"映画が見れる"_qs, {u"1:4-7=見られる"_qs});
    // Columns count past markup and astral characters. In "<B>早く</B>食べれる" the 9 code points before
    // 食 put it at column 10; in the next row 🍣 and 𠮷 count as one each, so 食 is at column 7.
    row("behind a tag", "ra-nuki", u"<B>早く</B>食べれる"_qs, {u"1:10-14=食べられる"_qs});
    row("after characters beyond the BMP", "ra-nuki", u"🍣と𠮷野家で食べれる"_qs, {u"1:7-11=食べられる"_qs});
    // Proper potentials, passives like 書かれる, 入れる and the conditional 見れば are not flagged.
    row("見られる 来られなかった 出られなく", "ra-nuki", u"見られる。来られなかった。出られなくなった。"_qs,
        {});
    row("passive 書かれる, 入れる, 見れば", "ra-nuki", u"本に書かれる。箱に入れる。見れば分かる。"_qs, {});

    // A word or mark written twice in a row is flagged over both copies, with one copy as the
    // suggestion. Reduplicated words, 一つ一つ, ellipses, a tag between the copies and doubled letters
    // inside a Latin word are not.
    row("毛布毛布", "repeated-word", u"毛布毛布を買った"_qs, {u"1:1-5=毛布"_qs});
    row("のの", "repeated-word", u"私のの本"_qs, {u"1:2-4=の"_qs});
    row("！！", "repeated-word", u"すごい！！"_qs, {u"1:4-6=！"_qs});
    row("across a tag", "repeated-word", u"毛布<B>毛布</B>"_qs, {});
    row("ドキドキ 時々 人々", "repeated-word", u"ドキドキした。時々、人々が来る。"_qs, {});
    row("まあまあ and an ellipsis", "repeated-word", u"まあまあだ……"_qs, {});
    row("一つ一つ, ひとつひとつ", "repeated-word", u"一つ一つ試す。ひとつひとつ見る。"_qs, {});
    row("がが", "repeated-word", u"部屋がが明るい。"_qs, {u"1:3-5=が"_qs});
    row("などなど, a letter doubled inside a Latin word", "repeated-word",
        u"ヘルプ、ビジュアル選択、などなど。追加で Acquire::AllowDowngradeToInsecureRepositories を設定する。"_qs,
        {});

    // A double negative is flagged from the first negative through the closing ない, with no
    // suggestion. A single negative such as 少なくはない or 問題はない is not.
    row("なくはない", "double-negative", u"行かなくはない。"_qs, {u"1:3-8"_qs});
    row("いなくもない", "double-negative", u"彼もいなくもない"_qs, {u"1:4-9"_qs});
    row("ないでもない", "double-negative", u"分からないでもない"_qs, {u"1:4-10"_qs});
    row("ないものではない", "double-negative", u"できないものではない"_qs, {u"1:3-11"_qs});
    row("ないことはない and ないこともない", "double-negative",
        u"言えないことはない。食べないこともない。"_qs, {u"1:3-10"_qs, u"1:13-20"_qs});
    row("ないわけではない", "double-negative", u"好きでないわけではない"_qs, {u"1:4-12"_qs});
    row("ないとは言い切れない", "double-negative", u"正しくないとは言い切れない"_qs, {u"1:4-14"_qs});
    row("ないとは限らない", "double-negative", u"来ないとは限らない"_qs, {u"1:2-10"_qs});
    row("single negatives", "double-negative", u"少なくはない。行かない。ないものはない。問題はない"_qs, {});

    // The second clause-joining が in a sentence is flagged, one column wide. が as a case particle,
    // or in 〜うが〜まいが, does not count.
    row("ですが、ましたが", "doubled-ga", u"雨ですが、行きましたが、寒かった。"_qs, {u"1:11-12"_qs});
    row("one が per sentence", "doubled-ga", u"雨ですが、行った。寒いが、楽しい。"_qs, {});
    row("持とうが持つまいが", "doubled-ga", u"疑問を持とうが持つまいが、次の手順で動く。"_qs, {});
    row("case が twice", "doubled-ga", u"私が行くが、彼が来る。"_qs, {});

    row("かもしれない, と思います", "weak-phrase", u"雨かもしれない。良いと思います。"_qs,
        {u"1:2-8"_qs, u"1:11-16"_qs});
    row("思い出す, と言った", "weak-phrase", u"昔を思い出す。確かだと言った。"_qs, {});

    // The second of two equal particles in one clause is flagged at its own column. A comma after
    // a topic, adverbs ending in に, lists, quotes, brackets, parallel clauses and the fixed
    // phrases in the rows below all break or excuse the pair.
    row("私は彼は", "doubled-particle", u"私は彼は好きだ。"_qs, {u"1:4-5"_qs});
    row("a topic set off by a comma, then は of contrast", "doubled-particle", u"私は、彼は好きだ。"_qs, {});
    row("が on both sides of a comma", "doubled-particle", u"私が、彼が行く。"_qs, {u"1:5-6"_qs});
    row("東京に大阪に", "doubled-particle", u"東京に大阪に行った。"_qs, {u"1:6-7"_qs});
    row("adverbial 最後に", "doubled-particle", u"歩き、最後に駅前のホテルに泊まりました。"_qs, {});
    row("に of time and purpose", "doubled-particle",
        u"三時に駅に着いた。月曜日に東京に行く。彼のために駅に行った。一緒に駅に行った。夏に沖縄に行った。"_qs,
        {});
    row("adverbial に besides a real pair", "doubled-particle", u"最後に東京に大阪に行った。"_qs,
        {u"1:9-10"_qs});
    // がが is left to repeated-word, so the two rules do not report the same place.
    row("がが is a repeated word", "doubled-particle", u"部屋がが明るい。"_qs, {});
    row("lists AもBも AとBとC AやBや", "doubled-particle",
        u"私も彼も行く。犬と猫と鳥がいる。本や雑誌や新聞を読む。"_qs, {});
    row("の as 連体化, て", "doubled-particle", u"私の本の表紙を見た。食べてみて、見て書いた。"_qs, {});
    row("か…どうか", "doubled-particle", u"行くかどうかを彼に聞いた。"_qs, {});
    row("two clauses", "doubled-particle", u"私は本を読み、彼は本を書いた。雨が降り、風が吹く。"_qs, {});
    row("today: 今日は私は, and ケーキを私を", "doubled-particle",
        u"今日は私は映画を見た。ケーキを私を作った。"_qs, {u"1:5-6"_qs, u"1:17-18"_qs});
    row("では、は、でも", "doubled-particle", u"東京では、駅の案内は英語でも出ています。"_qs, {});
    row("で in two modifying clauses", "doubled-particle",
        u"括弧で囲まれた部分と、画面上で選んだ部分を比べます。"_qs, {});
    row("を inside a quote", "doubled-particle", u"「ファイルを開く」を選んでから、保存先を選びます。"_qs,
        {});
    row("には, とは, に関しては, によっては", "doubled-particle",
        u"別ファイルには、その場所にマウントする。これは -f "
        u"とは同時に指定できない。パケットに関しては動作が同じだ。"
        u"方法によっては、mandb は定期的に動く。"_qs,
        {});
    row("lists: AにもBにも, AでもBでもない", "doubled-particle",
        u"アドレスにもポート番号にも使える。ディレクトリでもリンクでもない。"_qs, {});
    row("parallel clauses across a comma", "doubled-particle",
        u"1 で yes を、0 で no を指定する。$1 は名前、$2 は URL だ。"_qs, {});
    row("conditions: 場合は、 ときは、 のは、", "doubled-particle",
        u"同意しなかった場合は、チェックは行われない。入力が空のときは、標準入力が読まれる。"
        u"というのは、サーバは普通、一覧を持つからです。"_qs,
        {});
    row("a question, a quoted clause, と同じ, 事前に, 方向に, quotes in brackets", "doubled-particle",
        u"この設定が、誰が何を実行できるかを決める。元の表がどの行がどの列に入るかを示す。"
        u"彼がエラーがあると考えるなら、直す。処理がキーが存在し、正しいものとみなす。それを二度実行したのと"
        u"同じ結果となる。"
        u"利用者に事前に知らせる。表示は入力と出力の欄に横方向に分割される。"
        u"nginx (発音は“engine x)”は、サーバーです。"_qs,
        {});
    // Among the excused phrases, the real doublings are still found: が at column 8 and は at column
    // 16.
    row("a doubled が or は stays found beside them", "doubled-particle",
        u"この設定が、値が決める。私は彼は正しいと思います。それと同じと言った。"_qs,
        {u"1:8-9"_qs, u"1:16-17"_qs});
    row("brackets stand aside", "doubled-particle",
        u"設定ファイル (デフォルトでは /etc/x) は、起動時に読む。デバッグ (setsockopt を参照) をオンにする。"
        u"情報をダンプ (格納) するファイル名を指定する。"_qs,
        {});
    row("として, ことはない, ではなく, 無効にする, をもとに, 度毎に, 実際には", "doubled-particle",
        u"ディレクトリをルートとしてファイルを調べる。文字列は、置換されることはない。行頭ではなくコメントを"
        u"使う。"
        u"ローカルに無効にする。情報をもとに作成を行う。スコアは度毎にその数に比例する。実際にはこれは問題にはならない。"_qs,
        {});
    row("せずに, に続けて, つぎに, AよりBやCより, …の場合もしくは…が", "doubled-particle",
        u"ファイルを変換せずに単に出力ファイルにコピーする。後ろにモジュール名に続けて指定する。"
        u"つぎにそのファイルをディスクにコピーする。ヘッダーより前やフッターより後の行を無視する。"
        u"ファイルがディレクトリの場合もしくはファイルが許可を持つ場合に使う。"
        u"設定もできる (ダッシュを前につけること)が、コマンドラインオプションが優先される。"
        u"設定を段階を踏んで行う。ゲームを実行可能かどうかを制御する。ファイルが前処理が必要な場合に限る。"
        u"所有者は \"rwx\"、グループは読み込みと実行。"_qs,
        {});
    row("relative clauses, を用いて, ranges, 通常は, ができる", "doubled-particle",
        u"値がその関数が定義されている領域に入らない。ページを grohtml デバイスを用いて整形する。"
        u"0x00 から 0x7f のバイトに符号化する。関数は通常は値を返す。引数が可変長引数で型チェックができない。"_qs,
        {});

    // The entry's majority style, polite です/ます or plain, is decided by sentences that vote, and
    // each sentence in the other style is flagged at its ending. List lines, quotes, bare nouns
    // and headings do not vote.
    row("ですます entry, one だろう", "mixed-style",
        u"今日は晴れです。本を読んでいます。\n明日は雨だろう。\n・リストの行だ\n彼は「行くよ」と言いました。\n「そうだ」"_qs,
        {u"2:5-8"_qs});
    row("plain entry, one ください", "mixed-style", u"これはペンである。楽しかった！見てください。"_qs,
        {u"1:18-22"_qs});
    // On a tie the first sentence's style wins, so です in the second sentence is flagged at 1:6-8.
    row("a tie: the first sentence's style", "mixed-style", u"雨だ。晴れです。"_qs, {u"1:6-8"_qs});
    row("nouns, list lines and quotes do not vote", "mixed-style",
        u"雨だ。夏の思い出。\n1. 行きます。\n- 見ました\n「行きます」\n楽しかった。"_qs, {});
    row("ですます throughout", "mixed-style", u"晴れです。行きませんでした。ですね！"_qs, {});
    // A first line without 。, or ending in ！, reads as a title and does not vote; one that ends in
    // 。 does.
    row("a plain title", "mixed-style", u"海へ行った\n友だちと海へ行きました。\n楽しかったです。"_qs, {});
    row("a title with ！", "mixed-style", u"最高だ！\n友だちと海へ行きました。\n楽しかったです。"_qs, {});
    row("a first line with 。 is a sentence", "mixed-style",
        u"海へ行った。\n友だちと行きました。\n楽しかったです。"_qs, {u"1:3-6"_qs});
    row("a verb's stem as a noun", "mixed-style", u"晴れです。今年のふりかえり。行きます。"_qs, {});
    row("a heading among sentences with 。", "mixed-style",
        u"京都の旅\n朝から歩きました。\n二日目は雨だった\n雨でも楽しかったです。"_qs, {});
    // A long line without 。 still votes and is flagged at 歩いた, while the short lines without 。 in
    // the rows above read as headings.
    row("a long line without 。 is a sentence", "mixed-style",
        u"朝から歩きました。\n寒かったけれど、駅まで歩いた\n楽しかったです。"_qs, {u"2:12-15"_qs});
    row("下さい is polite, in any form", "mixed-style",
        u"設定を変更します。詳細は本を参照して下さい。結果を表示します。参照下さい。"_qs, {});
    row("a plain entry, one 下さい", "mixed-style",
        u"設定を変える。詳細は本を参照下さい。結果を表示する。"_qs, {u"1:15-18"_qs});
    // Kanji spellings of polite verbs count as polite; only いただきたい, at 1:34-40, is plain.
    row("頂きます, 致します, 御座います are polite; いただきたい is plain", "mixed-style",
        u"ご確認頂きます。よろしくお願い致します。ありがとう御座います。ご覧いただきたい。"_qs,
        {u"1:34-40"_qs});
    // List items and the descriptions under terms or option names keep a style of their own and do
    // not vote.
    row("list items keep a style of their own", "mixed-style",
        u"名前を表示します。\n名前を表示する\n大きさを表示する\nシャッフルする。同じキーは並べる。\n一時ファ"
        u"イルを圧縮する\n"
        u"詳しくは後で説明します。"_qs,
        {});
    row("terms and their descriptions, the last one too", "mixed-style",
        u"オプションを説明します。\n-a, --all\nすべての空白を変換する\n-t, --tabs=LIST\n"
        u"タブ位置をリストで設定する。タブ幅も指定できる。\n以上です。"_qs,
        {});
    row("unmarked terms and their descriptions", "mixed-style",
        u"果物を紹介します。\nりんご\n赤くて甘い果物だ。\nみかん\n冬に食べる果物だ。"_qs, {});
    row("a description between marked items", "mixed-style",
        u"使い方を説明します。\n・ファイルを開く\n開いたファイルを表示する。\n・ファイルを閉じる。\n最後に保存します。"_qs,
        {});
    // After the list, the plain last sentence votes and loses to the polite first line, so 美味しかった
    // is flagged at 4:5-11.
    row("after a list, a sentence votes", "mixed-style",
        u"買い物に行きました。\n・りんご\n・みかん\nどちらも美味しかった。"_qs, {u"4:5-11"_qs});
    row("a line that mixes styles votes among headings", "mixed-style",
        u"京都旅行\nはじめに\n先週、京都に行きました。金閣寺を見た。\n感想\nとても楽しかったです。"_qs,
        {u"3:17-19"_qs});
    row("a sentence the line leaves at a comma", "mixed-style",
        u"設定を説明します。\n普通は、次のコマンドを実行するか、\n結果を確認します。"_qs, {});
    row("a list after a colon", "mixed-style",
        u"次の文字を指定できます: '+' 拡張する、'-' 切り詰める。\n結果を表示します。"_qs, {});
    row("an entry without 。: its lines vote", "mixed-style",
        u"旅の記録\n今日は雨だった\n明日は晴れます\n本を読んだ"_qs, {u"3:4-8"_qs});
    // A line ending in a questioning か states nothing and does not vote, while a line ending in
    // だろうか is a plain statement and is flagged.
    row("a verb asking か names a question; だろうか still states", "mixed-style",
        u"値を指定します。\nwhence\nオフセットをどこからにするか。指定できる値は次のとおりです。\n明日は晴れるだろうか。"_qs,
        {u"4:4-10"_qs});
    row("a name over a gloss is a definition, even alone", "mixed-style",
        u"ファイルを説明します。\nRCS/.rcsfreeze.log\nログ。最新のものが先頭になる。\n以上です。"_qs, {});
    row("a command over a sentence: the sentence votes", "mixed-style",
        u"インストールします。\nsudo apt install foo\nこれで使えるようになる。\n以上です。"_qs,
        {u"3:10-12"_qs});

    // With the analyser, variants also cover okurigana and kana-versus-kanji spellings. The
    // minority form is flagged with the majority as the suggestion, inflected as in the text: 行ない
    // becomes 行い.
    row("サーバ, 行ないます, 全て", "spelling-variant",
        u"サーバーを再起動します。その後でサーバーの設定とサーバのログを確認します。設定を行います。確認を行"
        u"います。"
        u"記録を行ないます。すべての項目を確認しました。すべての人に送りました。全ての設定を保存しました。"_qs,
        {u"1:25-28=サーバー"_qs, u"1:57-60=行い"_qs, u"1:89-91=すべて"_qs});
    // Counts run across lines: two コンピュータ against one コンピューター flag the latter at 2:1-8 with the
    // shorter form.
    row("ユーザ, コンピュータ, データー across lines, once per form", "spelling-variant",
        u"ユーザーとユーザーとユーザ。\nコンピューターとコンピュータとコンピュータ。\nデータとデータとデーター"_qs,
        {u"1:11-14=ユーザー"_qs, u"2:1-8=コンピュータ"_qs, u"3:9-13=データ"_qs});
    row("表わす, 少い, 申込み and 申込", "spelling-variant",
        u"値を表す。値を表す。値を表わした。数が少ない。少ない。少い。申し込み、申し込み、申込み、申込。"_qs,
        {u"1:13-16=表し"_qs, u"1:28-30=少ない"_qs, u"1:41-44=申し込み"_qs, u"1:45-47=申し込み"_qs});
    row("できる, 下さい, 子供, 等", "spelling-variant",
        u"できる。できない。出来ます。見てください。読んでください。参照して下さい。子どもと子どもと子供。本"
        u"など、紙など、"
        u"鉛筆等"_qs,
        {u"1:10-12=でき"_qs, u"1:34-37=ください"_qs, u"1:46-48=子ども"_qs, u"1:59-60=など"_qs});
    // こと and とき are compared only as dependent nouns, so 事の次第 and 時の流れ keep their kanji.
    row("こと and とき as dependent nouns only", "spelling-variant",
        u"読むこと、書くこと、話す事。来たとき、行ったとき、寝た時。事の次第と時の流れ。"_qs,
        {u"1:13-14=こと"_qs, u"1:28-29=とき"_qs});
    // A tie still flags the later form, but with no suggestion.
    row("a tie suggests nothing", "spelling-variant", u"設定を行います。確認を行ないます。"_qs,
        {u"1:12-15"_qs});
    row("one way throughout", "spelling-variant",
        u"サーバーを使う。サーバーを止める。設定を行う。すべて見た。"_qs, {});
    // With the analyser, the verb's own potential form replaces ことができ: 読むことができる spans 1:1-8 and
    // suggests 読め.
    row("読むことができる", "koto-ga-dekiru", u"読むことができる"_qs, {u"1:1-8=読め"_qs});
    row("一段 and カ変, できました and できた", "koto-ga-dekiru",
        u"食べることができました。来ることができた"_qs, {u"1:1-9=食べられ"_qs, u"1:13-20=来られ"_qs});
    row("出来ない", "koto-ga-dekiru", u"行くことが出来ない"_qs, {u"1:1-8=行け"_qs});
    row("することができる: the table's finding only", "koto-ga-dekiru", u"勉強することができる"_qs,
        {u"1:3-10=でき"_qs});
    // Verbs without a potential form and こともできる are left alone. 見る and させる are also skipped,
    // because their potentials read as passives.
    row("no potential form, こともできる", "koto-ga-dekiru", u"分かることができる。読むこともできる。"_qs,
        {});
    row("見られる and させられる read as passives", "koto-ga-dekiru",
        u"点と見ることができる。困難にさせることができる。"_qs, {});

    // Commas are counted per sentence against the threshold: four commas flag the whole sentence
    // with its 。 at 1:1-18, and three do not. Commas in a bare noun list, in a list of noun
    // phrases, after a colon or in code are not counted.
    row("four commas", "too-many-commas", u"今日は、雨で、寒く、暗く、つらい。"_qs, {u"1:1-18"_qs});
    row("three commas", "too-many-commas", u"今日は、雨で、寒く、つらい。"_qs, {});
    row("bare noun list and one comma", "too-many-commas",
        u"りんご、みかん、バナナ、ぶどうを買い、帰った。"_qs, {});
    row("a list of noun phrases", "too-many-commas",
        u"色を取ります: 文字色、背景色、リンクの色、訪問したリンクの色、そして選んだリンクの色です。"_qs, {});
    row("a list after a colon", "too-many-commas",
        u"機能として: 制御、プロトコルに基づく、名前の探査、防御、そして、別の防御、などがある。"_qs, {});
    row("commas of code are no 読点", "too-many-commas",
        u"on の場合は、ESC [ A, ESC [ B などの代わりに、ESC O A, ESC O B などが送出される。"_qs, {});
    row("list of names", "too-many-commas", u"東京、大阪、名古屋、福岡、札幌。"_qs, {});
    row("threshold 1, 昨日 is no item", "too-many-commas", u"昨日、東京、大阪、京都に行った。"_qs, {}, 1);
    // With threshold 1, 寒く、暗く、つらい。 has two commas and is flagged over 1:1-11. The trailing 次、 is a
    // sentence with one comma.
    row("threshold 1, two commas", "too-many-commas", u"寒く、暗く、つらい。次、"_qs, {u"1:1-11"_qs}, 1);
}

void TestProofread::analyserRules()
{
    QFETCH(QString, rule);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(int, threshold);
    QString problem;
    // openAnalyser writes its failure reason through the pointer, which becomes the skip message.
    // The context holds only a raw pointer, so the unique_ptr must outlive the check.
    const std::unique_ptr<Analyser> analyser = openAnalyser(&problem);
    if (!analyser)
        QSKIP(qPrintable(u"no analyser: "_qs + problem));
    CheckContext context = only(rule, threshold);
    context.analyser = analyser.get();
    QCOMPARE(check(context, text), expected);
}

// The style majority is folded over kept lines: editing one line can turn the verdict.
void TestProofread::mixedStyleFollowsAnEdit()
{
    const std::unique_ptr<Analyser> analyser = openAnalyser();
    if (!analyser)
        QSKIP("no analyser");
    CheckContext context = only(u"mixed-style"_qs);
    context.analyser = analyser.get();
    Checker checker(context);
    QStringList lines{u"晴れです。"_qs, u"雨だ。"_qs, u"行きます。"_qs};
    QCOMPARE(places(checker.check(lines)), QStringList{u"2:2-3"_qs});
    lines[2] = u"行く。"_qs;
    QCOMPARE(places(checker.check(lines)), QStringList{u"1:3-5"_qs});
    QCOMPARE(checker.linesChecked(), 1);
}

// The blog entries with planted faults that the benchmarks share: the default rules find
// each planted fault and nothing else, and the rules off by default find theirs.
void TestProofread::plantedCorpusFindsItsFaultsAndNothingElse()
{
    const std::unique_ptr<Analyser> analyser = openAnalyser();
    if (!analyser)
        QSKIP("no analyser");
    // The corpus sits relative to the fixtures directory given by the build macro.
    const QDir corpus(QStringLiteral(KUMORIAL_FIXTURES "/../../bench/proofread-corpus"));
    QFile list(corpus.filePath(u"planted.tsv"_qs));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QMap<QString, QStringList> planted; // entry → "line rule", the default rules' finds
    QMap<QString, QStringList> offPlanted;
    // Each row other than a comment is entry, line, rule, and an optional fourth cell "off" for
    // faults found only by a rule that is off by default. Rows are grouped per entry as "line
    // rule" strings, matching the form of the found list below.
    for (const QString& row : QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (row.startsWith(u'#'))
            continue;
        const QStringList cells = row.split(u'\t');
        (cells.value(3) == u"off" ? offPlanted : planted)[cells[0]].append(cells[1] + u' ' + cells[2]);
    }
    const QStringList entries = corpus.entryList({u"*.txt"_qs}, QDir::Files, QDir::Name);
    // The count pins the corpus, so a lost or added entry fails here.
    QCOMPARE(entries.size(), 20);
    for (const QString& name : entries) {
        QFile file(corpus.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = splitLines(QString::fromUtf8(file.readAll()));
        const QString entry = name.chopped(4);
        CheckContext context;
        context.markup = markupTexts(FormatTable());
        // With UTF-8 the unencodable check has nothing to flag, as unencodable() shows.
        context.encoding = DocumentEncoding::utf8();
        context.analyser = analyser.get();
        QStringList found;
        for (const Finding& f : Checker(context).check(lines))
            found.append(QString::number(f.line + 1) + u' ' + f.rule);
        // The comparison is ordered, and findings come sorted by line and column, so planted.tsv
        // must list each entry's faults in that order.
        QVERIFY2(found == planted.value(entry), qPrintable(entry + u": "_qs + found.join(u", ")));
        for (const QString& fault : offPlanted.value(entry)) {
            CheckContext with = context;
            // section(u' ', 1) takes the rule from "line rule". Only that rule is added to the
            // defaults, and other findings are allowed in this pass.
            with.rules.set(fault.section(u' ', 1), true);
            QStringList foundWith;
            for (const Finding& f : Checker(with).check(lines))
                foundWith.append(QString::number(f.line + 1) + u' ' + f.rule);
            QVERIFY2(foundWith.contains(fault), qPrintable(QString(entry + u": "_qs + fault)));
        }
    }
}

void TestProofread::analyserOpensIpadicUtf8_data()
{
    QTest::addColumn<QByteArray>("dictionary");
    // An empty value leaves MECABRC unset, so the system's configuration chooses the dictionary.
    QTest::newRow("the system's choice") << QByteArray();
    QTest::newRow("a missing dictionary") << QByteArray("/nonexistent/dic");
    QTest::newRow("IPADIC in EUC-JP") << QByteArray("/var/lib/mecab/dic/ipadic");
}

// Whatever /etc/mecabrc chooses, the analyser reads IPADIC in UTF-8 when that is installed.
void TestProofread::analyserOpensIpadicUtf8()
{
    QFETCH(QByteArray, dictionary);
    // Skips unless the UTF-8 IPADIC is installed and an analyser opens with the system's own
    // setup.
    if (!QFileInfo::exists(u"/var/lib/mecab/dic/ipadic-utf8"_qs) || !openAnalyser())
        QSKIP("no analyser");
    QTemporaryDir dir;
    const QString rc = dir.filePath(u"mecabrc"_qs);
    if (!dictionary.isEmpty()) {
        // The nonexistent path is not skipped: the analyser must still open when the rc file names
        // a missing dictionary.
        if (!QFileInfo::exists(QString::fromUtf8(dictionary)) && !dictionary.startsWith("/nonexistent"))
            QSKIP("that dictionary is not installed");
        // A temporary rc file names the dictionary, and MECABRC points the analyser at it. The
        // variable is removed right after opening, so later tests see the system's choice.
        write(rc, "dicdir = " + dictionary + "\n");
        qputenv("MECABRC", rc.toLocal8Bit());
    }
    const std::unique_ptr<Analyser> analyser = openAnalyser();
    qunsetenv("MECABRC");
    QVERIFY(analyser);
    CheckContext context = only(u"ra-nuki"_qs);
    context.analyser = analyser.get();
    // A correct ra-nuki finding shows that the analyser split the UTF-8 text into the expected
    // words.
    QCOMPARE(check(context, u"食べれる"_qs), QStringList{u"1:1-5=食べられる"_qs});
}

void TestProofread::dictionary_data()
{
    QTest::addColumn<QList<DictionaryEntry>>("entries");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("words"); // needs the analyser

    using E = DictionaryEntry;
    // A literal form is flagged outside tags only, with the expected form as the suggestion.
    QTest::newRow("literal, not inside a tag")
        << QList<E>{{u"Javascript"_qs, u"JavaScript"_qs, {}}} << u"Javascriptと<a title=\"Javascript\">"_qs
        << QStringList{u"1:1-11=JavaScript"_qs} << false;
    // ウィンドウズ matches over its prefix ウィンドウ, and the shorter entry is found only in the later,
    // separate occurrence.
    QTest::newRow("the longest form wins, and they do not overlap")
        << QList<E>{{u"ウィンドウ"_qs, u"ウインドウ"_qs, {}}, {u"ウィンドウズ"_qs, u"Windows"_qs, {}}}
        << u"ウィンドウズのウィンドウ"_qs << QStringList{u"1:1-7=Windows"_qs, u"1:8-13=ウインドウ"_qs}
        << false;
    // Matching ignores case and full or half width, and text already in the expected form is not
    // flagged.
    QTest::newRow("any other case and width of the right form")
        << QList<E>{{u"jQuery"_qs, u"jQuery"_qs, {}}} << u"jquery、ＪＱｕｅｒｙ、jQuery"_qs
        << QStringList{u"1:1-7=jQuery"_qs, u"1:8-14=jQuery"_qs} << false;
    // A form between slashes is a regular expression whose groups fill $1 in the expected form. A
    // match equal to the expected form, like サーバー for /サーバー?/, is not reported.
    QTest::newRow("expression with a group, and one that takes in the right form")
        << QList<E>{{u"/(\\d+)ヶ月/"_qs, u"$1か月"_qs, {}}, {u"/サーバー?/"_qs, u"サーバー"_qs, {}}}
        << u"3ヶ月とサーバとサーバー"_qs << QStringList{u"1:1-4=3か月"_qs, u"1:5-8=サーバー"_qs} << false;
    // With the analyser, a word entry also matches its inflected forms and suggests the matching
    // stem, but not 出来事, where 出来 is part of another word.
    QTest::newRow("a word in another of its forms")
        << QList<E>{{u"出来る"_qs, u"できる"_qs, {}}} << u"出来る。出来ます。出来なかった。出来事"_qs
        << QStringList{u"1:1-4=できる"_qs, u"1:5-7=でき"_qs, u"1:10-12=でき"_qs} << true;
    // (a+)+b on a's without a b takes longer than the universe: it is stopped, told, and the
    // other entries on the line are still found.
    QTest::newRow("an expression that runs away")
        << QList<E>{{u"/(a+)+b/"_qs, u"b"_qs, {}}, {u"Javascript"_qs, u"JavaScript"_qs, {}}}
        << u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac Javascript"_qs
        << QStringList{u"1:1-2"_qs, u"1:41-51=JavaScript"_qs} << false;
}

void TestProofread::dictionary()
{
    QFETCH(QList<DictionaryEntry>, entries);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(bool, words);
    // The analyser is opened only for rows that need word forms; the other rows run with a null
    // analyser.
    const std::unique_ptr<Analyser> analyser = words ? openAnalyser() : nullptr;
    if (words && !analyser)
        QSKIP("no analyser");
    CheckContext context = only(u"dictionary"_qs);
    context.analyser = analyser.get();
    context.dictionary = Dictionary::build(entries);
    QCOMPARE(check(context, text), expected);
}

void TestProofread::dictionaryReadsPrhFiles()
{
    // Entries keep the file's order, patterns keep their slashes and flags as written, and a
    // rule's note fills the third field.
    const DictionaryFile file = readDictionaryFile(QStringLiteral(KUMORIAL_FIXTURES "/proofread/team.yml"));
    QVERIFY2(!file.error, qPrintable(file.error ? file.error->message() : QString()));
    const QList<DictionaryEntry> expected = {
        {u"/サーバ(?!ー)/"_qs, u"サーバー"_qs, {}}, // imported first
        {u"Javascript"_qs, u"JavaScript"_qs, u"製品名の表記"_qs},
        {u"ウィンドウ"_qs, u"ウインドウ"_qs, {}},
        {u"ウインドー"_qs, u"ウインドウ"_qs, {}},
        {u"出来る"_qs, u"できる"_qs, {}},
        {u"jQuery"_qs, u"jQuery"_qs, {}},
        {u"/(\\d+)ヶ月/"_qs, u"$1か月"_qs, u"「ヶ」は使わない"_qs},
        {u"/\\b(?:github)\\b/i"_qs, u"GitHub"_qs, {}},
    };
    QCOMPARE(file.entries, expected);
}

void TestProofread::dictionaryFaultsAreToldWithTheirPlace_data()
{
    QTest::addColumn<QByteArray>("yaml");
    QTest::addColumn<QString>("message"); // after the file's name

    // Each message starts with the file path, then the 1-based line and column of the fault in the
    // YAML, then the reason.
    QTest::newRow("not YAML") << QByteArray("rules:\n  - expected: a\n   pattern: [b\n")
                              << u" の 3 行 4 文字目: YAML として読めません"_qs;
    QTest::newRow("no rules") << QByteArray("version: 1\n")
                              << u" の 1 行 1 文字目: 辞書には規則の一覧 rules が要ります"_qs;
    QTest::newRow("no expected") << QByteArray("rules:\n  - expected: A\n  - pattern: b\n")
                                 << u" の 3 行 5 文字目: 規則に expected（正しい表記）がありません"_qs;
    QTest::newRow("a bad expression") << QByteArray("rules:\n  - expected: A\n    pattern: /a(/\n")
                                      << u" の 3 行 14 文字目: 正規表現 /a(/ が正しくありません"_qs;
    QTest::newRow("an example under specs that fails")
        << QByteArray(
               "rules:\n  - expected: A\n    pattern: a\n    specs:\n      - from: aa\n        to: A\n")
        << u" の 5 行 9 文字目: specs の例が合いません: 「aa」は「A」になるはずが「AA」になります"_qs;
    // bad.yml imports itself, and only the message's start up to ファイル is pinned.
    QTest::newRow("an import of itself")
        << QByteArray("imports: bad.yml\nrules: []\n") << u" の 1 行 10 文字目: ファイル "_qs;
}

// Nothing of a faulty file is taken, and the writer learns where the fault stands.
void TestProofread::dictionaryFaultsAreToldWithTheirPlace()
{
    QFETCH(QByteArray, yaml);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bad.yml"_qs);
    write(path, yaml);
    const DictionaryFile file = readDictionaryFile(path);
    // On any fault the whole file is rejected: the error is set and no entries are kept.
    QVERIFY(file.error);
    QVERIFY(file.entries.isEmpty());
    QVERIFY2(file.error->message().startsWith(path + message), qPrintable(file.error->message()));
}

void TestProofread::dictionaryKeepsWhatItWrites()
{
    // Notes and patterns with quotes, a colon, a leading "- " and a lone "#" must survive being
    // written as YAML and read back unchanged.
    const QList<DictionaryEntry> entries = {
        {u"Javascript"_qs, u"JavaScript"_qs, u"製品名: \"JS\" とは書かない"_qs},
        {u"jQuery"_qs, u"jQuery"_qs, {}},
        {u"/(\\d+)ヶ月/"_qs, u"$1か月"_qs, {}},
        {u"- 項目"_qs, u"・項目"_qs, u"#"_qs},
    };
    QTemporaryDir dir;
    // The dictionary path is derived from the settings path and lands in the same directory.
    const QString path = dictionaryPathBeside(dir.filePath(u"Kumorial.ini"_qs));
    QVERIFY(path.endsWith(u"/KumorialDictionary.yml"));
    QVERIFY(writeDictionaryFile(path, entries));
    const DictionaryFile read = readDictionaryFile(path);
    QVERIFY(!read.error);
    QCOMPARE(read.entries, entries);
}

void TestProofread::command_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QByteArray>("dictionary"); // KumorialDictionary.yml beside the settings

    const QByteArray none;
    // Exit 0 means no findings and no error, 1 means findings, and 2 means an argument, file or
    // dictionary error.
    QTest::newRow("clean file") << QStringList{u"clean.txt"_qs} << none << 0 << QByteArray() << QByteArray()
                                << none;
    // A code page 932 file is still read, and each finding prints as file:line:column: rule:
    // message with 1-based places.
    QTest::newRow("Shift_JIS file with findings")
        << QStringList{u"sjis.txt"_qs} << none << 1
        << QByteArray("sjis.txt:2:3: halfwidth-kana: 半角カナ「ｶﾅ」があります。全角にしてください\n")
        << QByteArray() << none;
    // Tag attributes and URLs hold brackets, ? and Latin letters that none of the listed rules may
    // flag.
    QTest::newRow("tags and URLs")
        << QStringList{u"--rules=exclamation,stray-latin,unmatched-bracket,long-sentence"_qs, u"tags.txt"_qs}
        << none << 0 << QByteArray() << QByteArray() << none;
    // Saved settings can switch a default rule off, but an explicit --rules list takes precedence
    // over them.
    QTest::newRow("settings switch a rule off")
        << QStringList{u"sjis.txt"_qs} << QByteArray("[Proofread]\r\nhalfwidth-kana=0\r\n") << 0
        << QByteArray() << QByteArray() << none;
    QTest::newRow("--rules overrides the settings")
        << QStringList{u"--rules=halfwidth-kana"_qs, u"sjis.txt"_qs}
        << QByteArray("[Proofread]\r\nhalfwidth-kana=0\r\n") << 1
        << QByteArray("sjis.txt:2:3: halfwidth-kana: 半角カナ「ｶﾅ」があります。全角にしてください\n")
        << QByteArray() << none;
    QTest::newRow("unknown rule") << QStringList{u"--rules=halfwidth-kana,no-such-rule"_qs, u"clean.txt"_qs}
                                  << none << 2 << QByteArray() << QByteArray("不明な規則です: no-such-rule\n")
                                  << none;
    // Without an analyser, naming an analyser rule is an error, while all lists the rules it
    // skipped on stderr and still exits 0.
    QTest::newRow("rule needs the analyser")
        << QStringList{u"--rules=ra-nuki"_qs, u"clean.txt"_qs} << none << 2 << QByteArray()
        << QByteArray("次の規則には形態素解析が必要ですが、使えません（libmecab2 と mecab-ipadic-utf8 "
                      "を入れてください）: "
                      "ra-nuki\n")
        << none;
    QTest::newRow("all without the analyser")
        << QStringList{u"--rules=all"_qs, u"clean.txt"_qs} << none << 0 << QByteArray()
        << QByteArray(
               "形態素解析が使えないため、次の規則は調べていません: ra-nuki, "
               "doubled-particle, mixed-style, too-many-commas, double-negative, repeated-word, doubled-ga, "
               "weak-phrase\n")
        << none;
    // A file that cannot be read makes the whole run exit 2, even with a readable file after it.
    QTest::newRow("unreadable file") << QStringList{u"missing.txt"_qs, u"clean.txt"_qs} << none << 2
                                     << QByteArray() << QByteArray("ファイルを読み込めません: missing.txt\n")
                                     << none;
    QTest::newRow("unknown option")
        << QStringList{u"--fast"_qs, u"clean.txt"_qs} << none << 2 << QByteArray()
        << QByteArray("不明なオプションです: --fast\n使い方: kumorial --check "
                      "[--format=text|json] [--rules=規則,...|all] [--dictionary=辞書ファイル]... "
                      "ファイル...\n")
        << none;
    QTest::newRow("no file") << QStringList{u"--format=json"_qs} << none << 2 << QByteArray()
                             << QByteArray(
                                    "使い方: kumorial --check [--format=text|json] [--rules=規則,...|all] "
                                    "[--dictionary=辞書ファイル]... ファイル...\n")
                             << none;
    // The two rows that use this output differ only in a dictionary beside the settings, so
    // --dictionary replaces that file rather than adding to it.
    const QByteArray found =
        "dict.txt:1:1: dictionary: 「Javascript」は「JavaScript」と書きます（製品名の表記）\n"
        "dict.txt:1:12: dictionary: 「ウィンドウ」は「ウインドウ」と書きます\n";
    QTest::newRow("a prh dictionary on the command line")
        << QStringList{u"--rules=dictionary"_qs,
                       QStringLiteral("--dictionary=" KUMORIAL_FIXTURES "/proofread/team.yml"),
                       u"dict.txt"_qs}
        << none << 1 << found << QByteArray() << none;
    // Without --dictionary, the file beside the settings is read.
    QTest::newRow("the dictionary beside the settings")
        << QStringList{u"--rules=dictionary"_qs, u"dict.txt"_qs} << none << 1
        << QByteArray("dict.txt:1:1: dictionary: 「Javascript」は「JS」と書きます\n") << QByteArray()
        << QByteArray("rules:\n  - expected: JS\n    pattern: Javascript\n");
    QTest::newRow("the command line's dictionary stands in for it")
        << QStringList{u"--rules=dictionary"_qs,
                       QStringLiteral("--dictionary=" KUMORIAL_FIXTURES "/proofread/team.yml"),
                       u"dict.txt"_qs}
        << none << 1 << found << QByteArray()
        << QByteArray("rules:\n  - expected: JS\n    pattern: Javascript\n");
    QTest::newRow("a faulty dictionary")
        << QStringList{u"--dictionary=bad.yml"_qs, u"clean.txt"_qs} << none << 2 << QByteArray()
        << QByteArray("bad.yml の 2 行 5 文字目: 規則に expected（正しい表記）がありません\n") << none;
}

void TestProofread::command()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, settings);
    QFETCH(int, exit);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, dictionary);

    QTemporaryDir dir;
    // Relative file names in the arguments resolve against the temporary directory made current
    // here.
    QVERIFY(QDir::setCurrent(dir.path()));
    write(u"clean.txt"_qs, "plain text\r\n");
    // 「これｶﾅです。」 on its second line, in code page 932.
    write(u"sjis.txt"_qs,
          QByteArray("\x83\x5e\x83\x43\x83\x67\x83\x8b\r\n\x82\xb1\x82\xea\xb6\xc5\x82\xc5\x82\xb7\x81\x42"));
    // UTF-8 text holding a tag whose href contains ?q=a(b, a bare URL with k and ?, and 。 inside
    // <B>.
    write(u"tags.txt"_qs, "<a href=\"https://example.com/?q=a(b\">\xe3\x81\x93\xe3\x81\xa1\xe3\x82\x89</a>"
                          "\xe3\x82\x92 http://x.jp/k?z \xe8\xa6\x8b\xe3\x82\x8b<B>\xe3\x80\x82</B>\n");
    write(u"dict.txt"_qs, "Javascriptでウィンドウを開く\n");
    // bad.yml has a rule without expected, for the faulty-dictionary row.
    write(u"bad.yml"_qs, "rules:\n  - pattern: x\n");
    // The settings file and the dictionary beside it are written only for rows that give them, so
    // other rows run with neither.
    if (!settings.isEmpty())
        write(u"Kumorial.ini"_qs, settings);
    if (!dictionary.isEmpty())
        write(u"KumorialDictionary.yml"_qs, dictionary);
    QByteArray gotOut;
    QByteArray gotErr;
    // The factory returns no analyser, so results never depend on the machine having one
    // installed.
    const auto noAnalyser = [] { return std::unique_ptr<Analyser>(); };
    QCOMPARE(runCheckCommand(arguments, dir.filePath(u"Kumorial.ini"_qs), gotOut, gotErr, noAnalyser), exit);
    QCOMPARE(QString::fromUtf8(gotOut), QString::fromUtf8(out));
    QCOMPARE(QString::fromUtf8(gotErr), QString::fromUtf8(err));
}

void TestProofread::commandJsonColumnsCountCodePoints()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"astral.txt"_qs);
    write(path, u"一行目\n🍣🍣がｽｼ、𠮷野家で\u200Bね"_qs.toUtf8());
    QByteArray out;
    QByteArray err;
    // No analyser factory is passed, because both rules work without one, and none.ini need not
    // exist.
    QCOMPARE(runCheckCommand({u"--format=json"_qs, u"--rules=halfwidth-kana,invisible-space"_qs, path},
                             dir.filePath(u"none.ini"_qs), out, err),
             1);
    QCOMPARE(err, QByteArray());
    const QJsonArray array = QJsonDocument::fromJson(out).array();
    // Findings come as one JSON array in line and column order.
    QCOMPARE(array.size(), 2);
    const QJsonObject kana = array[0].toObject();
    QCOMPARE(kana[u"file"].toString(), path);
    QCOMPARE(kana[u"line"].toInt(), 2);
    QCOMPARE(kana[u"column"].toInt(), 4);
    QCOMPARE(kana[u"endLine"].toInt(), 2);
    QCOMPARE(kana[u"endColumn"].toInt(), 6);
    QCOMPARE(kana[u"rule"].toString(), u"halfwidth-kana"_qs);
    QCOMPARE(kana[u"suggestion"].toString(), u"スシ"_qs);
    QVERIFY(kana[u"message"].toString().contains(u"ｽｼ"));
    const QJsonObject space = array[1].toObject();
    QCOMPARE(space[u"column"].toInt(), 11);
    QCOMPARE(space[u"endColumn"].toInt(), 12);
    QCOMPARE(space[u"suggestion"].toString(), QString()); // remove it
    // The key is present with an empty string, unlike a finding that has no suggestion at all.
    QVERIFY(space.contains(u"suggestion"));
}

// Runs the suite with a non-GUI application object, so it works on headless machines.
QTEST_GUILESS_MAIN(TestProofread)
#include "tst_proofread.moc"
