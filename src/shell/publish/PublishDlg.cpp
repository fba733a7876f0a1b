#include "shell/publish/PublishDlg.h"

#include "core/res/ControlIds.h"
#include "core/res/Strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>

PublishDlg::PublishDlg(QWidget* parent) : TemplateDialog(DialogTemplates::Publish, parent)
{
    accountBox = controlAs<QComboBox>(ControlIds::PublishAccount);
    categoryList = controlAs<QListWidget>(ControlIds::PublishCategories);
    firstLineBox = controlAs<QCheckBox>(ControlIds::PublishDropFirstLine);
    asNewBox = controlAs<QCheckBox>(ControlIds::PublishAsNew);
    draftButton = controlAs<QRadioButton>(ControlIds::PublishDraft);
    publicButton = controlAs<QRadioButton>(ControlIds::PublishPublic);
    bindText(ControlIds::PublishTitle, title);
    bindText(ControlIds::PublishTags, tags);
}

void PublishDlg::initDialog()
{
    for (const StoredAccount& a : accounts)
        accountBox->addItem(a.name.isEmpty() ? a.site.toDisplayString() : a.name);
    firstLineBox->setChecked(dropFirstLine);
    (draft ? draftButton : publicButton)->setChecked(true);
    connect(asNewBox, &QCheckBox::toggled, this, [this] { updateNote(); });
    connect(accountBox, &QComboBox::currentIndexChanged, this, &PublishDlg::accountChosen);
    if (accountIndex >= 0 && accountIndex < accountBox->count())
        accountBox->setCurrentIndex(accountIndex);
    accountChosen(accountBox->currentIndex());
}

void PublishDlg::accountChosen(int index)
{
    accountIndex = index;
    categoryList->clear();
    updateNote();
    if (index < 0)
        return;
    setControlText(ControlIds::PublishCategoryStatus, resString(Str::PublishLoadingCategories));
    if (categoriesWanted)
        categoriesWanted(index);
}

void PublishDlg::showCategories(int index, const std::vector<BlogCategory>& list, const QString& error)
{
    // The answer for an account no longer chosen is not shown.
    if (index != accountIndex)
        return;
    categoryList->clear();
    for (const BlogCategory& c : list) {
        auto* item = new QListWidgetItem(c.name, categoryList);
        item->setSelected(categories.contains(c.name));
    }
    setControlText(ControlIds::PublishCategoryStatus,
                   error.isEmpty() ? QString() : resString(Str::PublishCategoriesFailed) + u'\n' + error);
}

bool PublishDlg::updatesPost() const
{
    const bool sameAccount = accountIndex >= 0 && accountIndex < int(accounts.size()) &&
                             accounts[std::size_t(accountIndex)].id == link.accountId;
    return link.linked() && sameAccount && !asNewBox->isChecked();
}

void PublishDlg::updateNote()
{
    const bool linkedHere = link.linked() && accountIndex >= 0 && accountIndex < int(accounts.size()) &&
                            accounts[std::size_t(accountIndex)].id == link.accountId;
    asNewBox->setVisible(linkedHere);
    setControlText(
        ControlIds::PublishNote,
        updatesPost()
            ? resString(Str::PublishUpdateNote).arg(link.postId, accounts[std::size_t(accountIndex)].name)
            : resString(Str::PublishNewNote));
}

QStringList PublishDlg::tagList() const
{
    static const QRegularExpression separators(QStringLiteral("[,、，]"));
    QStringList list;
    for (const QString& t : controlText(ControlIds::PublishTags).split(separators, Qt::SkipEmptyParts))
        if (const QString tag = t.trimmed(); !tag.isEmpty() && !list.contains(tag))
            list.append(tag);
    return list;
}

void PublishDlg::accept()
{
    if (controlText(ControlIds::PublishTitle).trimmed().isEmpty()) {
        QMessageBox::warning(this, resString(Str::AppTitle), resString(Str::PublishNoTitle));
        return;
    }
    dropFirstLine = firstLineBox->isChecked();
    draft = draftButton->isChecked();
    asNew = link.linked() && !updatesPost();
    // Ticks of a list that never came keep the ones asked for.
    if (categoryList->count() > 0) {
        categories.clear();
        for (int i = 0; i < categoryList->count(); ++i)
            if (categoryList->item(i)->isSelected())
                categories.append(categoryList->item(i)->text());
    }
    TemplateDialog::accept();
}
