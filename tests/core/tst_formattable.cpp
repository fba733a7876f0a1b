/*
 * Checks FormatTable, which holds a face, a size, a transparency, a web page, a list of words and
 * numbered base and user formats. The tests cover its defaults, the rule for which formats are
 * active, the settings rows that tie each section/key to one field, the insertedForm unescaping of
 * stored text, and how load() limits a stored transparency. Every test builds its own FormatTable,
 * so no test depends on another. Only the transparency test touches disk: it writes an ini file in
 * a temporary directory and reads it back through ProfileStore and SettingsSession.
 */
#include "core/format/FormatTable.h"
#include "core/format/Markup.h"
#include "core/res/CommandIds.h"
#include "core/settings/ProfileStore.h"
#include "core/settings/SettingsSession.h"
#include "support/MemoryPane.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TestFormatTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsAndActivity();
    void settingsNameEachKeyAndFieldOnce();
    void insertedForm_data();
    void insertedForm();
    void activityRule_data();
    void activityRule();
    void transparencyNormalisation_data();
    void transparencyNormalisation();
};

void TestFormatTable::defaultsAndActivity()
{
    const FormatTable t;
    QCOMPARE(t.face, QStringLiteral("ＭＳ ゴシック"));
    // size() counts UTF-16 units, and each character of this face name is one unit, so seven shows
    // that the source text came through intact.
    QCOMPARE(t.face.size(), 7);
    QCOMPARE(t.size, 14);
    QCOMPARE(t.transparency, 50);
    QVERIFY(t.webPage.isEmpty());
    QCOMPARE(t.words[0], QStringLiteral("(*^^*)"));
    QCOMPARE(t.words[6], QStringLiteral("(^^ゞ"));
    QCOMPARE(t.words[9], QStringLiteral("(^^)/~ bye"));
    // Defaults are compared in their stored, backslash-escaped form; insertedForm turns that form
    // into the text that is actually inserted.
    QCOMPARE(t.baseFormat(6).begin, QStringLiteral(R"(<FONT COLOR=\"red\">)"));
    QCOMPARE(t.baseFormat(13).end, QStringLiteral(R"(\">こちら</a>)"));
    QCOMPARE(t.userFormat(1).begin, QStringLiteral(R"(\'\'\')"));
    QCOMPARE(t.userFormat(4).begin, QStringLiteral("= \\"));
    QCOMPARE(t.userFormat(8).name, QStringLiteral("引用１"));

    // Background colour, heading and quotation start inactive; the other 22 are active.
    int active = 0;
    // Both loops run from 1 to the count, the same numbering the accessors use.
    for (int n = 1; n <= FormatTable::BaseCount; ++n)
        active += t.isBaseActive(n);
    for (int n = 1; n <= FormatTable::UserCount; ++n)
        active += t.isUserActive(n);
    QCOMPARE(active, 22);
    // Cmd::baseFormatOf maps a command to its base format number, so these checks name the three
    // inactive formats without hard-coding their positions.
    QVERIFY(!t.isBaseActive(Cmd::baseFormatOf(Cmd::BaseBackground)));
    QVERIFY(!t.isBaseActive(Cmd::baseFormatOf(Cmd::BaseHeading)));
    QVERIFY(!t.isBaseActive(Cmd::baseFormatOf(Cmd::BaseQuote)));
}

void TestFormatTable::settingsNameEachKeyAndFieldOnce()
{
    FormatTable t;
    const std::vector<FormatTable::Setting> rows = t.settings();
    QSet<QString> keys;
    QSet<const void*> fields;
    for (const FormatTable::Setting& s : rows) {
        // Section and key are joined as section/key, and each pair may occur only once in the
        // list.
        const QString key = QStringLiteral("%1/%2").arg(s.section).arg(s.key);
        QVERIFY2(!keys.contains(key), qPrintable(key));
        keys.insert(key);
        // Each row must point at exactly one field: either a text field or a number field, never
        // both and never neither.
        QVERIFY2((s.text == nullptr) != (s.number == nullptr), qPrintable(key));
        fields.insert(s.text ? static_cast<const void*>(s.text) : static_cast<const void*>(s.number));
    }
    // The rows are four single settings, one row per word, two per base format (begin, end) and
    // three per user format (name, begin, end).
    QCOMPARE(rows.size(), std::size_t(4 + FormatTable::WordCount + 2 * FormatTable::BaseCount +
                                      3 * FormatTable::UserCount));
    // Equal sizes mean no two rows share a field address, so each row writes a different member.
    QCOMPARE(fields.size(), qsizetype(rows.size()));
}

void TestFormatTable::insertedForm_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("quoted attribute") << R"(<FONT COLOR=\"red\">)"
                                      << R"(<FONT COLOR="red">)";
    QTest::newRow("apostrophes") << R"(\'\'\')"
                                 << "'''";
    // A backslash beside a blank at either end is removed and the blank stays, so a stored equals,
    // blank, backslash inserts an equals and a blank.
    QTest::newRow("blank kept at end") << "= \\"
                                       << "= ";
    QTest::newRow("blank kept at start") << "\\ ="
                                         << " =";
    // A value of escaped backslashes alone inserts nothing, and a lone trailing backslash, as in
    // the path row, is dropped.
    QTest::newRow("only backslashes") << "\\\\"
                                      << "";
    QTest::newRow("path") << "C:\\"
                          << "C:";
    QTest::newRow("no backslash") << "<B>"
                                  << "<B>";
}

void TestFormatTable::insertedForm()
{
    QFETCH(QString, stored);
    QFETCH(QString, inserted);
    QCOMPARE(::insertedForm(stored), inserted);
}

void TestFormatTable::activityRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("active");
    // The rows show that a format is active once its begin or end text is non-empty, and a name
    // alone is not enough. A begin of backslashes still counts, even though insertedForm would
    // turn it into nothing.
    QTest::newRow("empty name, begin text") << ""
                                            << "x"
                                            << "" << true;
    QTest::newRow("name, no texts") << "名前"
                                    << ""
                                    << "" << false;
    QTest::newRow("end text only") << ""
                                   << ""
                                   << "]" << true;
    QTest::newRow("backslashes only") << ""
                                      << "\\\\"
                                      << "" << true;
}

void TestFormatTable::activityRule()
{
    QFETCH(QString, name);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(bool, active);
    FormatTable t;
    // user[2] and base[2] are the third entries, read back through the 1-based isUserActive(3) and
    // isBaseActive(3).
    t.user[2] = {name, begin, end};
    t.base[2] = {begin, end};
    QCOMPARE(t.isUserActive(3), active);
    QCOMPARE(t.isBaseActive(3), active);
}

void TestFormatTable::transparencyNormalisation_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("loaded");
    // The loaded value is a multiple of ten from 10 to 90: 55 gives 50; 95, 100 and 250 give 90;
    // 5, 0, -40 and unreadable text give 10; 39% gives 30, so characters after a leading number
    // are ignored.
    QTest::newRow("55") << "55" << 50;
    QTest::newRow("5") << "5" << 10;
    QTest::newRow("0") << "0" << 10;
    QTest::newRow("abc") << "abc" << 10;
    QTest::newRow("95") << "95" << 90;
    QTest::newRow("100") << "100" << 90;
    QTest::newRow("250") << "250" << 90;
    QTest::newRow("-40") << "-40" << 10;
    QTest::newRow("90") << "90" << 90;
    QTest::newRow("39 trailing") << "39%" << 30;
}

void TestFormatTable::transparencyNormalisation()
{
    QFETCH(QString, stored);
    QFETCH(int, loaded);
    QTemporaryDir dir;
    // The ini file sits inside the temporary directory, which QTemporaryDir removes when dir goes
    // out of scope.
    ProfileStore store(dir.filePath(QStringLiteral("Kumorial.ini")));
    QVERIFY(store.writeString(QStringLiteral("Option"), QStringLiteral("Transparency"), stored));
    SettingsSession settings(store);
    FormatTable t;
    // load reads Option/Transparency through the session and normalises it before storing it in
    // transparency.
    t.load(settings);
    QCOMPARE(t.transparency, loaded);
}

QTEST_GUILESS_MAIN(TestFormatTable)
#include "tst_formattable.moc"
