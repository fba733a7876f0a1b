/*
 * Checks that Modules::resolveIn loads a module and resolves its entry only when the module fits
 * this build. Each row names a variant of the test module built beside this program. The row
 * expects either an entry function that returns 42, or a null result whose problem text contains
 * each of the listed fragments. The fragments cover a stamp mismatch, a missing library and a
 * module that cannot be found.
 */
#include "core/base/Modules.h"
#include "core/res/Strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

// The loader against the modules built beside this test (tests/modules/CMakeLists.txt).
class TestModuleLoader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void moduleIsLoadedOnlyWhenItFits_data();
    void moduleIsLoadedOnlyWhenItFits();
};

void TestModuleLoader::moduleIsLoadedOnlyWhenItFits_data()
{
    QTest::addColumn<QByteArray>("variant");
    // Empty when the module loads; otherwise what the writer's message must say.
    QTest::addColumn<QStringList>("told");
    // A message part shared by the three rows where the module exists but does not fit.
    const QString mismatch = u"印刷機能のモジュールがこのプログラムと合いません"_qs;
    // The full path of the variant's file beside this program; %1 is filled with the variant name.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(u"kumorial-test-%1.so"_qs);
    QTest::newRow("stamped by this build") << QByteArray("same") << QStringList();
    QTest::newRow("stamped by another build")
        << QByteArray("other") << QStringList{mismatch, beside.arg(u"other")};
    QTest::newRow("no stamp") << QByteArray("none") << QStringList{mismatch, beside.arg(u"none")};
    QTest::newRow("uses data its program lacks")
        << QByteArray("foreigndata") << QStringList{mismatch, beside.arg(u"foreigndata")};
    // The message must name the library file and the packages listed in the module's description.
    QTest::newRow("a library it needs is missing")
        << QByteArray("needslib")
        << QStringList{u"印刷機能のモジュールを読み込めません"_qs, u"libkumorial_test_gone.so"_qs,
                       u"パッケージ libkumorial-test-gone と libkumorial-test-other を入れてください"_qs};
    QTest::newRow("not there") << QByteArray("absent")
                               << QStringList{
                                      u"印刷機能のモジュール kumorial-test-absent.so が見つかりません"_qs,
                                      u"パッケージ kumorial を入れてください"_qs};
}

void TestModuleLoader::moduleIsLoadedOnlyWhenItFits()
{
    QFETCH(QByteArray, variant);
    QFETCH(QStringList, told);
    // The module name is "test-" plus the variant, which the expected messages show as a file
    // named kumorial-test-<variant>.so.
    const QByteArray name = "test-" + variant;
    const Modules::Module module{name.constData(), "kumorial_test_entry", Str::ModulePrinting,
                                 "libkumorial-test-gone libkumorial-test-other"};
    QString problem;
    // The temporary folder is searched before the program's own folder, and the untyped result is
    // cast to the entry's signature before it is called.
    const auto entry = reinterpret_cast<int (*)()>(
        Modules::resolveIn(module, {QDir::tempPath(), QCoreApplication::applicationDirPath()}, &problem));
    if (told.isEmpty()) {
        QVERIFY2(entry, qPrintable(problem));
        QCOMPARE(entry(), 42);
        return;
    }
    QVERIFY(!entry);
    // Each expected fragment must occur in the problem text; on failure the message shows the
    // missing fragment and the full text.
    for (const QString& part : told)
        QVERIFY2(problem.contains(part), qPrintable(u"「"_qs + part + u"」 is not in: "_qs + problem));
}

QTEST_GUILESS_MAIN(TestModuleLoader)
#include "tst_moduleloader.moc"
