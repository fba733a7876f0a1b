/*
 * Tests the preview dock, which renders the edit pane's text as a page in a text browser, together
 * with the status-bar counts. Most tests build a standalone window holding only a pane widget and
 * a PreviewDock given a RecordingPrompts, so opened links are recorded instead of reaching the
 * desktop. Other tests start the whole application on a temporary settings folder and close it
 * through quit(). Pages are built either at once with refresh() or on a worker through
 * refreshInBackground(), whose end the tests wait for through building(). Test functions run in
 * declaration order and share the prompts member, which init clears.
 */
#include "core/base/Prompts.h"
#include "core/format/FormatTable.h"
#include "core/res/CommandIds.h"
#include "core/res/ControlIds.h"
#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "shell/app/CKumorialApp.h"
#include "shell/dialogs/CBaseSettingDlg.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/ActionSet.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/CKumorialView.h"
#include "shell/view/LiveCounts.h"
#include "shell/view/PreviewDock.h"
#include "support/DialogAnswers.h"
#include "support/StandInPrompts.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

// Registers BlogSyntax with the meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(BlogSyntax)

namespace {
// Records each address passed to openUrl instead of opening it; the standalone dock gets this
// object as its prompts.
class RecordingPrompts : public NullPrompts {
public:
    void openUrl(const QString& address) override { opened << address; }
    QStringList opened;
};

// Takes every address the desktop is asked to open, whatever its scheme, in place of the
// browser, the mail program and the file manager.
class DesktopCatcher : public QObject {
    Q_OBJECT
public:
    // The schemes whose handlers are taken over; a scheme outside this list still goes to the
    // desktop's own handler.
    static inline const QStringList schemes = {u"http"_qs, u"https"_qs, u"mailto"_qs, u"file"_qs, u"smb"_qs};
    DesktopCatcher()
    {
        // QDesktopServices calls the slot named "open" with a QUrl, so the slot below must keep
        // that name and signature.
        for (const QString& s : schemes)
            QDesktopServices::setUrlHandler(s, this, "open");
    }
    ~DesktopCatcher() override
    {
        // Unsetting on destruction hands the schemes back to the desktop, so the catcher must
        // outlive every click it is meant to take.
        for (const QString& s : schemes)
            QDesktopServices::unsetUrlHandler(s);
    }
    QStringList opened;
public Q_SLOTS:
    // Addresses are stored fully encoded, the form the tests compare against.
    void open(const QUrl& url) { opened << url.toString(QUrl::FullyEncoded); }
};

// Clicks the middle of the first character of `text` in `browser`.
void clickText(QTextBrowser* browser, const QString& text)
{
    QTextCursor c = browser->document()->find(text);
    QVERIFY2(!c.isNull(), qPrintable(text));
    // Moving one position past the match start puts the cursor inside the found text, so the click
    // lands on its first character, not on the boundary before it.
    c.setPosition(c.selectionStart() + 1);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(c).center());
}

// The inserted texts of base format `n` around `text`, as the format command puts them.
QString formatted(int n, const QString& text)
{
    // A fresh FormatTable gives the default formats, not those of a running app.
    const FormatTable t;
    return insertedForm(t.baseFormat(n).begin) + text + insertedForm(t.baseFormat(n).end);
}

// Each section of a settings file, by its header line.
QMap<QByteArray, QByteArray> sections(const QByteArray& file)
{
    QMap<QByteArray, QByteArray> result;
    QByteArray header;
    // Lines before any header collect under an empty key; header lines are trimmed so a trailing
    // CR is not part of the key, and body lines get their '\n' back so bodies can be compared
    // whole.
    for (const QByteArray& line : file.split('\n')) {
        if (line.startsWith('['))
            header = line.trimmed();
        else
            result[header] += line + '\n';
    }
    return result;
}

// Counts the pages the browser is given.
class PageCounter : public QObject {
public:
    int pages = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Setting a new document on the browser adds it as a child, so each ChildAdded of a
        // QTextDocument counts one page; returning false lets the event go on as usual.
        if (event->type() == QEvent::ChildAdded &&
            qobject_cast<QTextDocument*>(static_cast<QChildEvent*>(event)->child()))
            ++pages;
        return false;
    }
};

// The cursor over the first occurrence of `text` in the preview's document.
QTextCursor found(const QTextDocument* doc, const QString& text)
{
    return doc->find(text);
}

// Whether this process has mapped the Markdown library.
bool markdownLibraryLoaded()
{
    // Reads the process's memory map, a Linux file; if it cannot be opened, the library counts as
    // not loaded.
    QFile maps(u"/proc/self/maps"_qs);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcmark.so");
}
} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    // First: no test before it may show Markdown.
    void markdownLibraryLoadsOnFirstUse();
    void defaultFormatsRender();
    void blocksEndLinesAsABrowserDoes_data();
    void blocksEndLinesAsABrowserDoes();
    void linksGoToTheBrowser_data();
    void linksGoToTheBrowser();
    void linkRefusalsShowInTheStatusBar();
    void images_data();
    void images();
    void followsTheCaret_data();
    void followsTheCaret();
    void followsTypingAfterAPause();
    void showsTheLatestOfABurst();
    void anOlderPageNeverReplacesANewerOne();
    void menuCreatesItOnFirstShow();
    void placeIsKeptInItsOwnSection();
    void countsFollowTextAndSelection();
    void countsFollowAFormatDialog();
    void markdownIsRendered();
    void hatenaIsShownAsWritten();
    void modeChangeShowsAtOnce();

private:
    // A preview of its own pane, outside the main window.
    void standalone()
    {
        // The window owns the pane and the dock through Qt parenting, so resetting window in
        // cleanup deletes both; pane and dock are not reset and are used only after standalone()
        // in the same test.
        window = std::make_unique<QMainWindow>();
        pane = new PaneWidget;
        window->setCentralWidget(pane);
        // The dock gets the recording prompts, so clicked links land in prompts.opened.
        dock = new PreviewDock(*pane, prompts, window.get());
        window->addDockWidget(Qt::RightDockWidgetArea, dock);
        window->resize(700, 400);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void show(const QString& text, qsizetype caret = 0, bool background = false)
    {
        // Sets the text and caret; without background the page is built at once by refresh(),
        // otherwise the call waits up to five seconds for the worker's page.
        pane->pane().setText(text);
        pane->pane().setSelection(caret, caret);
        if (!background) {
            dock->refresh();
            return;
        }
        dock->refreshInBackground();
        QTRY_VERIFY2_WITH_TIMEOUT(!dock->building(), "the page built in the background never came", 5000);
    }
    QTextDocument* page() const { return dock->browser()->document(); }
    void start()
    {
        // The whole app runs on the test's temporary folder, so its settings file is iniPath().
        app = std::make_unique<CKumorialApp>();
        app->InitInstance({}, dir->path());
        QVERIFY(QTest::qWaitForWindowExposed(app->mainFrame()));
    }
    void quit()
    {
        // Clearing the modified flag lets close() go through, and close() must report success;
        // once the app is destroyed, iniPath() holds what that run wrote, which
        // placeIsKeptInItsOwnSection reads between runs.
        app->mainFrame()->view()->modified = 0;
        QVERIFY(app->mainFrame()->close());
        app.reset();
    }
    QString iniPath() const { return dir->filePath(QStringLiteral("Kumorial.ini")); }

    RecordingPrompts prompts;
    std::unique_ptr<QMainWindow> window;
    PaneWidget* pane = nullptr;
    PreviewDock* dock = nullptr;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CKumorialApp> app;
};

void TestPreview::init()
{
    dir = std::make_unique<QTemporaryDir>();
    // The test object and its prompts live across all test functions, so the recorded addresses
    // are cleared before each one.
    prompts.opened.clear();
}

void TestPreview::cleanup()
{
    if (app && app->mainFrame())
        app->mainFrame()->view()->modified = 0;
    // The app goes first, then the standalone window, then the folder either may use.
    app.reset();
    window.reset();
    dir.reset();
}

void TestPreview::defaultFormatsRender()
{
    standalone();
    // Each line wraps one word in a default format, so the checks follow whatever begin and end
    // texts the default table holds; the last entry holds a CR LF inside one element.
    const QStringList lines = {
        formatted(1, QStringLiteral("太字")),  formatted(2, QStringLiteral("斜体")),
        formatted(4, QStringLiteral("下線")),  formatted(5, QStringLiteral("取消")),
        formatted(6, QStringLiteral("赤字")),  formatted(10, QStringLiteral("中央")),
        formatted(11, QStringLiteral("右端")), formatted(13, QStringLiteral("http://example.jp/")),
        QStringLiteral("一行目\r\n二行目")};
    show(lines.join(u"\r\n"));

    // A missing text yields an empty format, so the check below fails instead of reading a null
    // cursor.
    const auto charFormat = [this](const QString& text) {
        const QTextCursor c = found(page(), text);
        return c.isNull() ? QTextCharFormat() : c.charFormat();
    };
    QVERIFY(charFormat(QStringLiteral("太字")).fontWeight() >= QFont::Bold);
    QVERIFY(charFormat(QStringLiteral("斜体")).fontItalic());
    QVERIFY(charFormat(QStringLiteral("下線")).fontUnderline());
    QVERIFY(charFormat(QStringLiteral("取消")).fontStrikeOut());
    QCOMPARE(charFormat(QStringLiteral("赤字")).foreground().color(), QColor(Qt::red));
    QVERIFY(charFormat(QStringLiteral("赤字")).fontWeight() < QFont::Bold);
    // Only the horizontal alignment bits are kept, so a vertical flag cannot disturb the
    // comparison.
    const auto alignment = [this](const QString& text) {
        return found(page(), text).blockFormat().alignment() &
               (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
    };
    QCOMPARE(alignment(QStringLiteral("中央")), Qt::AlignHCenter);
    QCOMPARE(alignment(QStringLiteral("右端")), Qt::AlignRight);
    QCOMPARE(alignment(QStringLiteral("太字")), Qt::AlignLeft);
    // The link format shows the anchor text こちら, with the inserted address as its href.
    const QTextCharFormat link = charFormat(QStringLiteral("こちら"));
    QVERIFY(link.isAnchor());
    QCOMPARE(link.anchorHref(), QStringLiteral("http://example.jp/"));
    // A line break of the text is a line break of the page.
    const QString block = found(page(), QStringLiteral("一行目")).block().text();
    QVERIFY2(block.contains(u"一行目\u2028二行目"), qPrintable(block));
}

void TestPreview::blocksEndLinesAsABrowserDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("blocks"); // "|" for a line break inside a block

    // Worked case: in the first row the CR LF after </div> shows up as a line break at the start
    // of c's block, written "|c".
    QTest::newRow("text after a div is outside it")
        << u"a\r\n<div align=\"center\">b</div>\r\nc"_qs << QStringList{u"a"_qs, u"b (center)"_qs, u"|c"_qs};
    QTest::newRow("div over three lines")
        << u"<div align=\"right\">\r\nb\r\n</div>c"_qs << QStringList{u"|b (right)"_qs, u"c"_qs};
    QTest::newRow("line break before a heading")
        << u"a\r\n<h2>b</h2>\r\nc"_qs << QStringList{u"a"_qs, u"b"_qs, u"|c"_qs};
    // The empty line before <p> becomes a break at the end of a's block, written "a|".
    QTest::newRow("empty line before a paragraph")
        << u"a\r\n\r\n<p>b</p>"_qs << QStringList{u"a|"_qs, u"b"_qs};
    QTest::newRow("nested divs") << u"<div align=\"right\"><div align=\"center\">b</div>\r\nc</div>d"_qs
                                 << QStringList{u"b (center)"_qs, u"|c (right)"_qs, u"d"_qs};
}

// Where the page's lines break and how they are aligned, as blocks of the preview.
void TestPreview::blocksEndLinesAsABrowserDoes()
{
    QFETCH(QString, text);
    QFETCH(QStringList, blocks);
    standalone();
    show(text);
    QStringList shown;
    // Each block becomes one entry, its line separators shown as "|" and its alignment appended
    // when centred or right-aligned.
    for (QTextBlock b = page()->begin(); b.isValid(); b = b.next()) {
        QString line = b.text().replace(QChar::LineSeparator, u'|');
        const Qt::Alignment a = b.blockFormat().alignment();
        // Centre is checked first, so a block carrying both flags is labelled center.
        if (a & Qt::AlignHCenter)
            line += u" (center)"_qs;
        else if (a & Qt::AlignRight)
            line += u" (right)"_qs;
        shown << line;
    }
    QCOMPARE(shown, blocks);
}

void TestPreview::linksGoToTheBrowser_data()
{
    QTest::addColumn<BlogSyntax>("syntax");
    QTest::addColumn<QString>("markup"); // %1: the address
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("blogPage");
    QTest::addColumn<QString>("opened"); // empty: nothing opens and the status bar says so

    const QString blog = QStringLiteral("https://blog.example.jp/diary/");
    const QString link = QStringLiteral("<a href=\"%1\">こちら</a>");
    const QString markdownLink = QStringLiteral("[こちら](%1)");
    const struct {
        const char* name;
        QString href, blogPage, opened;
    } rows[] = {
        {"web address", u"http://example.jp/a?b=1"_qs, {}, u"http://example.jp/a?b=1"_qs},
        {"mail address", u"mailto:taro@example.jp"_qs, {}, u"mailto:taro@example.jp"_qs},
        {"relative, placed on the blog page", u"page2.html"_qs, blog,
         u"https://blog.example.jp/diary/page2.html"_qs},
        {"relative, no blog page", u"page2.html"_qs, {}, {}},
        {"local file", u"file:///etc/passwd"_qs, blog, {}},
        {"share", u"smb://server/share/run.exe"_qs, blog, {}},
        {"other scheme", u"someapp:do-something"_qs, blog, {}},
    };
    // Each row yields an HTML case and a Markdown case with the same expectations.
    for (const auto& r : rows) {
        // The web address comes through the link format as it is inserted.
        const QString html = r.href.startsWith(u"http:") ? formatted(13, u"%1"_qs) : link;
        QTest::newRow(r.name) << BlogSyntax::Html << html << r.href << r.blogPage << r.opened;
        QTest::addRow("%s, Markdown", r.name)
            << BlogSyntax::Markdown << markdownLink << r.href << r.blogPage << r.opened;
    }
    // These two rows exist only for Markdown: a script address and a share link written as inline
    // HTML are both refused.
    QTest::newRow("script, Markdown")
        << BlogSyntax::Markdown << markdownLink << "javascript:alert(1)" << blog << "";
    QTest::newRow("share in inline HTML, Markdown")
        << BlogSyntax::Markdown << link << "smb://server/share/run.exe" << blog << "";
}

void TestPreview::linksGoToTheBrowser()
{
    QFETCH(BlogSyntax, syntax);
    QFETCH(QString, markup);
    QFETCH(QString, href);
    QFETCH(QString, blogPage);
    QFETCH(QString, opened);
    standalone();
    dock->setSyntax(syntax);
    // The dock asks this source for the blog page when it resolves a relative address; an empty
    // one leaves a relative link with no base, and the link is refused.
    dock->setBlogPageSource([blogPage] { return blogPage; });
    QStringList refusals;
    // A refused link emits linkRefused with a message; a refusal must give exactly one message,
    // and it must name the address.
    connect(dock, &PreviewDock::linkRefused, this, [&](const QString& message) { refusals << message; });
    show(QStringLiteral("前\r\n\r\n") + markup.arg(href));
    // Taken before the click, so the check at the end shows the click did not move the preview off
    // the entry.
    const QString before = page()->toPlainText();
    clickText(dock->browser(), QStringLiteral("こちら"));
    if (opened.isEmpty()) {
        QVERIFY2(prompts.opened.isEmpty(), qPrintable(prompts.opened.join(u' ')));
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals[0].contains(href), qPrintable(refusals[0]));
    } else {
        QCOMPARE(prompts.opened, QStringList{opened});
        QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join(u' ')));
    }
    // The preview itself stays on the entry.
    QCOMPARE(page()->toPlainText(), before);
}

// The program's own preview: the blog page comes from the options, the desktop opens
// what passes, and the message pane names what does not.
void TestPreview::linkRefusalsShowInTheStatusBar()
{
    // Created before the app starts, so its handlers take every desktop open of the whole test
    // until it leaves scope.
    DesktopCatcher desktop;
    start();
    CMainFrame* frame = app->mainFrame();
    frame->view()->formats().webPage = QStringLiteral("https://blog.example.jp/diary/");
    frame->view()->paneWidget()->pane().setText(
        u"<a href=\"page2.html\">相対</a>\r\n<a href=\"file:///etc/passwd\">手元</a>"_qs);
    // TogglePreview makes the preview on first use; the wait lets it appear, and refresh builds
    // the page from the text set above.
    frame->TogglePreview();
    QTRY_VERIFY_WITH_TIMEOUT(frame->preview() && frame->preview()->isVisible(), 5000);
    frame->preview()->refresh();
    // The message pane is found by its object name among the status bar's children.
    auto* message = frame->statusBar()->findChild<QLabel*>(QStringLiteral("MessagePane"));
    QVERIFY(message);

    // The relative page2.html is resolved against webPage before the desktop opens it.
    clickText(frame->preview()->browser(), QStringLiteral("相対"));
    QCOMPARE(desktop.opened, QStringList{u"https://blog.example.jp/diary/page2.html"_qs});
    // The file link is refused: the desktop list stays at one entry, and the message pane names
    // the address and the refusal.
    clickText(frame->preview()->browser(), QStringLiteral("手元"));
    QCOMPARE(desktop.opened.size(), 1);
    QVERIFY2(message->text().contains(u"file:///etc/passwd"), qPrintable(message->text()));
    QVERIFY2(message->text().contains(u"開きません"), qPrintable(message->text()));

    // The blog-page command still opens the stored address as it stands, whatever it is.
    frame->view()->formats().webPage = QStringLiteral("/srv/blog/index.html");
    QVERIFY(frame->router().dispatch(Cmd::OpenBlogPage));
    // value(1) is the second opened address, empty if none came; the plain path reaches the
    // desktop as a file address.
    QCOMPARE(desktop.opened.value(1), u"file:///srv/blog/index.html"_qs);
    quit();
}

void TestPreview::images_data()
{
    QTest::addColumn<BlogSyntax>("syntax");
    QTest::addColumn<QString>("source"); // %1: the temporary folder
    QTest::addColumn<bool>("shown");     // the file's own picture, not a placeholder
    const struct {
        const char* name;
        QString source;
        bool shown;
    } rows[] = {
        {"absolute path", u"%1/pic.png"_qs, true},
        {"file address", u"file://%1/pic.png"_qs, true},
        {"relative to the document", u"pic.png"_qs, true},
        {"web address", u"http://example.jp/pic.png"_qs, false},
        {"missing file", u"%1/none.png"_qs, false},
        {"not a picture", u"%1/Kumorial.ini"_qs, false},
    };
    for (const auto& r : rows) {
        QTest::newRow(r.name) << BlogSyntax::Html << r.source << r.shown;
        QTest::addRow("%s, Markdown", r.name) << BlogSyntax::Markdown << r.source << r.shown;
    }
}

void TestPreview::images()
{
    QFETCH(BlogSyntax, syntax);
    QFETCH(QString, source);
    QFETCH(bool, shown);
    standalone();
    // A 7 by 5 green picture; its size and the colour at (3, 2) identify this file's own picture
    // on the page.
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(dir->filePath(QStringLiteral("pic.png"))));
    QFile other(dir->filePath(QStringLiteral("Kumorial.ini")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("[Settings]\n");
    other.close();
    // The folder source gives the dock the temporary folder, against which "pic.png" is resolved.
    dock->setFolderSource([this] { return dir->path(); });
    dock->setSyntax(syntax);

    const QString address = source.contains(u"%1") ? source.arg(dir->path()) : source;
    // Markdown takes ![](address); HTML uses default format 12 with the address as its text.
    show(syntax == BlogSyntax::Markdown ? u"![](%1)"_qs.arg(address) : formatted(12, address));
    // The image is the page's first character; selecting it gives its image format, whose name is
    // the key of the image resource.
    QTextCursor c(page());
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    const QTextImageFormat f = c.charFormat().toImageFormat();
    QVERIFY(f.isValid());
    const QImage image = page()->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
    QVERIFY(!image.isNull());
    if (shown) {
        QCOMPARE(image.size(), picture.size());
        QCOMPARE(image.pixelColor(3, 2), QColor(Qt::green));
    } else {
        // A missing or unusable source shows the browser's placeholder; the placeholder of another
        // address must differ, so the placeholder depends on the address.
        QCOMPARE(image, dock->browser()->placeholder(address));
        QVERIFY(image != dock->browser()->placeholder(address + u'x'));
    }
}

void TestPreview::followsTheCaret_data()
{
    QTest::addColumn<int>("caretLine");
    QTest::addColumn<bool>("background"); // built on the worker thread, as after typing
    QTest::newRow("top") << 0 << false;
    QTest::newRow("middle") << 150 << false;
    QTest::newRow("bottom") << 299 << false;
    QTest::newRow("top, in the background") << 0 << true;
    QTest::newRow("middle, in the background") << 150 << true;
    QTest::newRow("bottom, in the background") << 299 << true;
}

void TestPreview::followsTheCaret()
{
    QFETCH(int, caretLine);
    QFETCH(bool, background);
    standalone();
    QStringList lines;
    // Lines "行000" to "行299", zero-padded to three digits so searching for one line's text can
    // only find that line.
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("行%1").arg(i, 3, 10, QChar(u'0'));
    const QString text = lines.join(u"\r\n");
    // The caret sits at the start of the chosen line.
    show(text, text.indexOf(QStringLiteral("行%1").arg(caretLine, 3, 10, QChar(u'0'))), background);
    const QTextCursor c = found(page(), QStringLiteral("行%1").arg(caretLine, 3, 10, QChar(u'0')));
    QVERIFY(!c.isNull());
    // The found line's rectangle must be centred inside the viewport, so the browser has scrolled
    // to the caret's line; on failure the message gives its y and the viewport height.
    const QRect r = dock->browser()->cursorRect(c);
    const QRect view = dock->browser()->viewport()->rect();
    QVERIFY2(
        view.contains(r.center()),
        qPrintable(
            QStringLiteral("line %1 at y %2 of %3").arg(caretLine).arg(r.center().y()).arg(view.height())));
}

void TestPreview::showsTheLatestOfABurst()
{
    standalone();
    // Twenty requests are made without waiting; once building ends, only the last text, "版19", may
    // be on the page.
    for (int i = 0; i < 20; ++i) {
        pane->pane().setText(QStringLiteral("版%1").arg(i));
        dock->refreshInBackground();
    }
    QTRY_VERIFY2_WITH_TIMEOUT(!dock->building(), "the last page asked for never came", 5000);
    QCOMPARE(page()->toPlainText(), QStringLiteral("版19"));
}

void TestPreview::anOlderPageNeverReplacesANewerOne()
{
    standalone();
    // An older background request for the old text is followed by a synchronous refresh of the new
    // one.
    pane->pane().setText(QStringLiteral("古い本文"));
    dock->refreshInBackground();
    pane->pane().setText(QStringLiteral("新しい本文"));
    dock->refresh();
    QCOMPARE(page()->toPlainText(), QStringLiteral("新しい本文"));
    // The worker takes requests in turn, so once this one is shown the older page has
    // arrived too: it must have been dropped, not shown in between.
    PageCounter counter;
    // The filter counts the documents set while the third request is built and shown; one page
    // means the older result never reached the browser.
    dock->browser()->installEventFilter(&counter);
    dock->refreshInBackground();
    QTRY_VERIFY2_WITH_TIMEOUT(!dock->building(), "the page built in the background never came", 5000);
    dock->browser()->removeEventFilter(&counter);
    QCOMPARE(counter.pages, 1);
    QCOMPARE(page()->toPlainText(), QStringLiteral("新しい本文"));
}

void TestPreview::followsTypingAfterAPause()
{
    standalone();
    // Caret at 1, after 前, so the typed text follows it.
    show(QStringLiteral("前"), 1);
    pane->setFocus();
    QTest::keyClicks(pane, QStringLiteral("abc"));
    // Typed text reaches the page after a pause; the check waits up to five seconds for it.
    QTRY_VERIFY2_WITH_TIMEOUT(page()->toPlainText().contains(QStringLiteral("前abc")),
                              "the preview did not follow the typed text", 5000);
    // A hidden preview does no work; shown again, it catches up at once.
    dock->hide();
    QTest::keyClicks(pane, QStringLiteral("xyz"));
    // Twice the dock's delay would be long enough for a visible dock; the hidden one must still
    // show the old text.
    QTest::qWait(PreviewDock::Delay * 2);
    QVERIFY(!page()->toPlainText().contains(QStringLiteral("xyz")));
    dock->show();
    // There is no wait after show(): the page must already be current.
    QVERIFY(page()->toPlainText().contains(QStringLiteral("前abcxyz")));
}

void TestPreview::menuCreatesItOnFirstShow()
{
    start();
    CMainFrame* frame = app->mainFrame();
    // preview() is null until the preview is first shown.
    QVERIFY2(!frame->preview(), "the preview is made at start-up");
    QAction* item = frame->actionSet()->action(Cmd::ViewPreview);
    QMenu* view = frame->actionSet()->menuOf(QStringLiteral("表示(&V)"));
    QVERIFY(view->actions().contains(item));
    // updateMenu refreshes the action's check mark from the preview's state.
    frame->actionSet()->updateMenu(view);
    QVERIFY(!item->isChecked());

    frame->view()->paneWidget()->pane().setText(formatted(1, QStringLiteral("太字")));
    // The first trigger creates the preview, docks it on the right and renders the bold text.
    item->trigger();
    QVERIFY(frame->preview());
    QTRY_VERIFY_WITH_TIMEOUT(frame->preview()->isVisible(), 5000);
    QCOMPARE(frame->dockWidgetArea(frame->preview()), Qt::RightDockWidgetArea);
    QVERIFY(
        found(frame->preview()->browser()->document(), QStringLiteral("太字")).charFormat().fontWeight() >=
        QFont::Bold);
    frame->actionSet()->updateMenu(view);
    QVERIFY(item->isChecked());

    // The second trigger hides the preview; the object stays, since isHidden is called on it.
    item->trigger();
    QVERIFY(frame->preview()->isHidden());
    frame->actionSet()->updateMenu(view);
    QVERIFY(!item->isChecked());
}

void TestPreview::placeIsKeptInItsOwnSection()
{
    // A run that never shows the preview writes no section for it.
    start();
    quit();
    QFile ini(iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray seed = ini.readAll();
    ini.close();
    // The seed is the file of a run that never showed the preview.
    QVERIFY(!seed.contains("[Preview]"));

    start();
    CMainFrame* frame = app->mainFrame();
    frame->TogglePreview();
    // Moved to the bottom area, so the stored area differs from the right-hand one a first show
    // uses.
    frame->addDockWidget(Qt::BottomDockWidgetArea, frame->preview());
    quit();
    {
        ProfileStore store(iniPath());
        // The -1 defaults make a missing key fail the comparison.
        QCOMPARE(store.readInt(QStringLiteral("Preview"), QStringLiteral("Visible"), -1), 1);
        QCOMPARE(store.readInt(QStringLiteral("Preview"), QStringLiteral("Area"), -1),
                 int(Qt::BottomDockWidgetArea));
    }
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray after = ini.readAll();
    ini.close();
    // The other sections are as the first run left them; only the bar layout, which
    // records every docked window, now holds the preview too.
    const QMap<QByteArray, QByteArray> before = sections(seed);
    QMap<QByteArray, QByteArray> now = sections(after);
    QVERIFY(now.remove("[Preview]"));
    QCOMPARE(now.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it)
        if (it.key() != "[ToolBar-Summary]")
            QCOMPARE(now.value(it.key()).trimmed(), it.value().trimmed());

    start();
    frame = app->mainFrame();
    // The third run brings the preview back docked at the bottom; after it is toggled off, the
    // fourth run makes no preview at start.
    QVERIFY2(frame->preview() && frame->preview()->isVisible(), "the preview did not come back");
    QCOMPARE(frame->dockWidgetArea(frame->preview()), Qt::BottomDockWidgetArea);
    frame->TogglePreview();
    quit();
    start();
    QVERIFY(!app->mainFrame()->preview());
}

void TestPreview::countsFollowTextAndSelection()
{
    start();
    CMainFrame* frame = app->mainFrame();
    QtEditPane& ep = frame->view()->paneWidget()->pane();
    CountsPane* label = frame->countsPane();
    QVERIFY(label);
    QVERIFY(frame->statusBar()->isAncestorOf(label));

    ep.setText(formatted(1, QStringLiteral("日本")) + QStringLiteral("\r\nabc"));
    // The label may update after a delay, so each check waits up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), u"12 文字（本文 5）  16 / 32,768 バイト"_qs, 5000);
    // Positions 3 to 5 hold two characters, both counted as body and taking four bytes, shown
    // before the whole-text counts.
    ep.setSelection(3, 5);
    QTRY_COMPARE_WITH_TIMEOUT(
        label->text(), u"選択 2 文字（本文 2） 4 バイト ／ 12 文字（本文 5）  16 / 32,768 バイト"_qs, 5000);
    // An empty selection drops the selection part of the label.
    ep.setSelection(0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), u"12 文字（本文 5）  16 / 32,768 バイト"_qs, 5000);

    frame->view()->paneWidget()->setFocus();
    ep.setSelection(ep.length(), ep.length());
    // One x typed at the end raises each count by one: 12 to 13 characters, 5 to 6 body, 16 to 17
    // bytes.
    QTest::keyClicks(frame->view()->paneWidget(), QStringLiteral("x"));
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), u"13 文字（本文 6）  17 / 32,768 バイト"_qs, 5000);
}

void TestPreview::countsFollowAFormatDialog()
{
    start();
    CMainFrame* frame = app->mainFrame();
    frame->view()->paneWidget()->pane().setText(u"※注"_qs);
    // At first both characters of ※注 count as body.
    QTRY_COMPARE_WITH_TIMEOUT(frame->counts()->whole().visible, 2, 5000);
    // The callback runs when the dialog appears: it sets format 6's begin edit to ※ and clicks OK;
    // answer->done shows it ran.
    const TestSupport::AnswerHandle answer = TestSupport::answerNext<CBaseSettingDlg>([](CBaseSettingDlg* d) {
        d->controlAs<QLineEdit>(ControlIds::BaseFormatEdits[6].begin)->setText(u"※"_qs);
        QTest::mouseClick(d->controlAs<QPushButton>(DialogTemplates::IdOk), Qt::LeftButton);
    });
    QVERIFY(frame->router().dispatch(Cmd::BaseFormatDialog));
    QVERIFY(answer->done);
    QCOMPARE(frame->view()->formats().base[6].begin, u"※"_qs);
    // With ※ now the begin text of format 6, the ※ in the pane no longer counts as body: 2
    // characters, 1 of them body.
    QTRY_COMPARE_WITH_TIMEOUT(frame->countsPane()->text(), u"2 文字（本文 1）  4 / 32,768 バイト"_qs, 5000);
}

// An HTML page needs no Markdown library; the first Markdown page opens it.
void TestPreview::markdownLibraryLoadsOnFirstUse()
{
    // Relies on no earlier test in this process having shown Markdown, which the declaration order
    // ensures.
    QVERIFY2(!markdownLibraryLoaded(), "the Markdown library was loaded before any Markdown page");
    standalone();
    show(u"# 見出し"_qs);
    QVERIFY(!markdownLibraryLoaded());
    // Switching the syntax loads the library and rebuilds the shown page, where the # line is now
    // a level-1 heading.
    dock->setSyntax(BlogSyntax::Markdown);
    QVERIFY(markdownLibraryLoaded());
    QCOMPARE(found(page(), u"見出し"_qs).blockFormat().headingLevel(), 1);
}

void TestPreview::markdownIsRendered()
{
    standalone();
    dock->setSyntax(BlogSyntax::Markdown);
    // The text holds a heading, emphasis, inline HTML, two plain lines, a two-item list and a
    // fenced code block.
    show(u"## 見出し\r\n\r\n**太字** と *斜体* と <B>タグの太字</B>\r\n一行目\r\n二行目\r\n\r\n"
         u"- 項目一\r\n- 項目二\r\n\r\n```\r\nx = 1\r\n```"_qs);
    QCOMPARE(found(page(), u"見出し"_qs).blockFormat().headingLevel(), 2);
    // The ## marker is consumed by the heading, not shown.
    QVERIFY(!page()->toPlainText().contains(u"##"));
    QVERIFY(found(page(), u"太字"_qs).charFormat().fontWeight() >= QFont::Bold);
    QVERIFY(found(page(), u"斜体"_qs).charFormat().fontItalic());
    // Inline HTML passes, as the blog passes it.
    QVERIFY(found(page(), u"タグの太字"_qs).charFormat().fontWeight() >= QFont::Bold);
    // A single line break stays one.
    const QString block = found(page(), u"一行目"_qs).block().text();
    QVERIFY2(block.contains(u"一行目\u2028二行目"), qPrintable(block));
    const QTextCursor item = found(page(), u"項目二"_qs);
    // Both items belong to one list.
    QVERIFY(item.block().textList());
    QCOMPARE(item.block().textList()->count(), 2);
    // Code block lines are marked as not to be wrapped.
    QVERIFY(found(page(), u"x = 1"_qs).blockFormat().nonBreakableLines());
}

void TestPreview::hatenaIsShownAsWritten()
{
    standalone();
    // Hatena text is not rendered: the page is a note block followed by the text as written.
    dock->setSyntax(BlogSyntax::Hatena);
    const QString text = u"*見出し\r\n<B>太字</B>  [http://example.jp/:title]"_qs;
    show(text);
    QStringList blocks;
    for (QTextBlock b = page()->begin(); b.isValid(); b = b.next())
        blocks << b.text();
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks[0], resString(Str::PreviewHatenaNote));
    // The whole text is one block, with each CR LF turned into a line separator.
    QCOMPARE(blocks[1], QString(text).replace(u"\r\n"_qs, QString(QChar::LineSeparator)));
    // Tags and bracketed links stay plain text: no bold, no anchor.
    QVERIFY(found(page(), u"太字"_qs).charFormat().fontWeight() < QFont::Bold);
    QVERIFY(!found(page(), u"example"_qs).charFormat().isAnchor());
}

// The page follows the mode as soon as it is set, whether built at once or in the
// background; a hidden preview waits until it is shown.
void TestPreview::modeChangeShowsAtOnce()
{
    standalone();
    // The dock starts in HTML, where "# 見出し" is plain text.
    QCOMPARE(dock->syntax(), BlogSyntax::Html);
    show(u"# 見出し"_qs);
    QCOMPARE(page()->toPlainText(), u"# 見出し"_qs);
    // setSyntax alone rebuilds the page, so the # is gone at once.
    dock->setSyntax(BlogSyntax::Markdown);
    QCOMPARE(page()->toPlainText(), u"見出し"_qs);
    // A page built in the background follows Markdown as well.
    show(u"# 次の見出し"_qs, 0, true);
    QCOMPARE(found(page(), u"次の見出し"_qs).blockFormat().headingLevel(), 1);

    // While the dock is hidden, switching to HTML leaves the Markdown page; once shown, the page
    // is rebuilt in HTML at once.
    dock->hide();
    dock->setSyntax(BlogSyntax::Html);
    QCOMPARE(page()->toPlainText(), u"次の見出し"_qs);
    dock->show();
    QCOMPARE(page()->toPlainText(), u"# 次の見出し"_qs);
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
