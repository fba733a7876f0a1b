/*
 * Lists an account's posts page by page. The caller fills accounts and accountIndex before the
 * dialog starts; initDialog() then loads the account box and asks for the first page. ask()
 * records the query, disables More, shows the loading text and hands the query to postsWanted. The
 * answer comes back through showPosts(), which drops stale replies, appends the posts and keeps
 * the cursor for the next page. accept() copies the selected post into chosen.
 */
#include "shell/publish/RecentPostsDlg.h"

#include "core/res/ControlIds.h"
#include "core/res/Strings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

RecentPostsDlg::RecentPostsDlg(QWidget* parent) : TemplateDialog(DialogTemplates::RecentPosts, parent)
{
    accountBox = controlAs<QComboBox>(ControlIds::RecentAccount);
    list = controlAs<QListWidget>(ControlIds::RecentList);
    connect(list, &QListWidget::itemDoubleClicked, this, &RecentPostsDlg::accept);
    connect(controlAs<QPushButton>(ControlIds::RecentMore), &QPushButton::clicked, this,
            &RecentPostsDlg::nextPage);
    connect(controlAs<QPushButton>(ControlIds::RecentFind), &QPushButton::clicked, this,
            [this] { search(controlText(ControlIds::RecentSearch).trimmed()); });
}

void RecentPostsDlg::initDialog()
{
    for (const StoredAccount& a : accounts)
        accountBox->addItem(a.name.isEmpty() ? a.site.toDisplayString() : a.name);
    // Connected only after the items are added: adding the first item would otherwise fire
    // accountChosen with index 0 before accountIndex is applied.
    connect(accountBox, &QComboBox::currentIndexChanged, this, &RecentPostsDlg::accountChosen);
    if (accountIndex >= 0 && accountIndex < accountBox->count())
        accountBox->setCurrentIndex(accountIndex);
    // Called directly because currentIndexChanged does not fire when the index stays the same.
    // With no accounts the index is -1, and the list is only cleared.
    accountChosen(accountBox->currentIndex());
}

QString RecentPostsDlg::itemText(const BlogPost& p)
{
    // Draft is the default, so the Draft case leaves it unchanged.
    int status = Str::RecentDraft;
    switch (p.status) {
    case PostStatus::Publish:
        status = Str::RecentPublished;
        break;
    case PostStatus::Private:
        status = Str::StatusPrivate;
        break;
    case PostStatus::Pending:
        status = Str::StatusPending;
        break;
    case PostStatus::Scheduled:
        status = Str::StatusScheduled;
        break;
    case PostStatus::Draft:
        break;
    }
    // A draft has no date of its own: the time it was last saved stands instead.
    const QDateTime when = p.date.isValid() ? p.date : p.modified;
    // The line reads as the local date, then the status in brackets, then the title. Dashes take
    // the date's place when neither the date nor the modified time is valid.
    return QStringLiteral("%1  [%2]  %3")
        .arg(when.isValid() ? when.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"))
                            : QStringLiteral("----/--/-- --:--"),
             resString(status), p.title);
}

void RecentPostsDlg::ask(const PostQuery& query)
{
    asked = query;
    // waiting stops nextPage() from asking again until the answer arrives. Only an accepted
    // showPosts() clears it.
    waiting = true;
    control(ControlIds::RecentMore)->setEnabled(false);
    setControlText(ControlIds::RecentStatus, resString(Str::RecentLoading));
    // When no postsWanted is set, the loading text stays and More stays disabled.
    if (postsWanted)
        postsWanted(accountIndex, query);
}

void RecentPostsDlg::accountChosen(int index)
{
    accountIndex = index;
    posts.clear();
    list->clear();
    next.clear();
    if (index < 0)
        return;
    // An empty from asks for the first page. The search field's current text is kept, so switching
    // accounts keeps the filter.
    ask(PostQuery{pageSize, {}, controlText(ControlIds::RecentSearch).trimmed()});
}

void RecentPostsDlg::search(const QString& text)
{
    posts.clear();
    list->clear();
    next.clear();
    ask(PostQuery{pageSize, {}, text});
}

void RecentPostsDlg::nextPage()
{
    if (waiting || next.isEmpty())
        return;
    // Uses the search of the last query, not whatever the field holds now, so the pages stay one
    // list.
    ask(PostQuery{pageSize, next, asked.search});
}

void RecentPostsDlg::showPosts(int index, const PostQuery& query, const PostPage& page, const QString& error)
{
    // Only the answer to the last question for the account still chosen counts.
    if (index != accountIndex || query.from != asked.from || query.search != asked.search)
        return;
    waiting = false;
    // Measured before appending, so row 0 is selected only when the first page arrives.
    const bool first = list->count() == 0;
    for (const BlogPost& p : page.posts) {
        posts.push_back(p);
        list->addItem(itemText(p));
    }
    // On an error next keeps its old value. After a failed later page, More comes back enabled and
    // retries that page; after a failed first page, next is empty and More stays off.
    if (error.isEmpty())
        next = page.next;
    if (first && !posts.empty())
        list->setCurrentRow(0);
    control(ControlIds::RecentMore)->setEnabled(!next.isEmpty());
    QString status;
    // An error outranks the no-more text, which appears only when a later page came back empty.
    if (!error.isEmpty())
        status = resString(Str::RecentFailed) + u'\n' + error;
    else if (page.posts.empty() && !query.from.isEmpty())
        status = resString(Str::RecentNoMore);
    setControlText(ControlIds::RecentStatus, status);
}

void RecentPostsDlg::accept()
{
    // Enter in the search field searches.
    if (control(ControlIds::RecentSearch)->hasFocus()) {
        search(controlText(ControlIds::RecentSearch).trimmed());
        return;
    }
    const int row = list->currentRow();
    // With no valid row the dialog stays open.
    if (row < 0 || row >= int(posts.size()))
        return;
    chosen = posts[std::size_t(row)];
    TemplateDialog::accept();
}
