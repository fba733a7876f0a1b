#include "shell/publish/RecentPostsDlg.h"

#include "core/res/ControlIds.h"
#include "core/res/Strings.h"

#include <QComboBox>
#include <QListWidget>

RecentPostsDlg::RecentPostsDlg(QWidget* parent) : TemplateDialog(DialogTemplates::RecentPosts, parent)
{
    accountBox = controlAs<QComboBox>(ControlIds::RecentAccount);
    list = controlAs<QListWidget>(ControlIds::RecentList);
    connect(list, &QListWidget::itemDoubleClicked, this, &RecentPostsDlg::accept);
}

void RecentPostsDlg::initDialog()
{
    for (const StoredAccount& a : accounts)
        accountBox->addItem(a.name.isEmpty() ? a.site.toDisplayString() : a.name);
    connect(accountBox, &QComboBox::currentIndexChanged, this, &RecentPostsDlg::accountChosen);
    if (accountIndex >= 0 && accountIndex < accountBox->count())
        accountBox->setCurrentIndex(accountIndex);
    accountChosen(accountBox->currentIndex());
}

void RecentPostsDlg::accountChosen(int index)
{
    accountIndex = index;
    posts.clear();
    list->clear();
    if (index < 0)
        return;
    setControlText(ControlIds::RecentStatus, resString(Str::RecentLoading));
    if (postsWanted)
        postsWanted(index);
}

void RecentPostsDlg::showPosts(int index, const std::vector<BlogPost>& list_, const QString& error)
{
    if (index != accountIndex)
        return;
    posts = list_;
    list->clear();
    for (const BlogPost& p : posts)
        list->addItem(QStringLiteral("%1  [%2]  %3")
                          .arg(p.modified.isValid()
                                   ? p.modified.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"))
                                   : QStringLiteral("----/--/-- --:--"),
                               resString(p.draft ? Str::RecentDraft : Str::RecentPublished), p.title));
    if (!posts.empty())
        list->setCurrentRow(0);
    setControlText(ControlIds::RecentStatus,
                   error.isEmpty() ? QString() : resString(Str::RecentFailed) + u'\n' + error);
}

void RecentPostsDlg::accept()
{
    const int row = list->currentRow();
    if (row < 0 || row >= int(posts.size()))
        return;
    chosen = posts[std::size_t(row)];
    TemplateDialog::accept();
}
