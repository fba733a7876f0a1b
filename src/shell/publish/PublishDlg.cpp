/*
 * Collects a publish's choices in a template-built dialog. `initDialog` fills the controls from
 * `accounts`, `choices`, `pictures` and `accountIndex`, so those must be set before it runs.
 * Choosing an account resets the per-account controls and asks for that account's categories
 * through `categoriesWanted`. The answers come back through `showCategories`, `showBlog` and
 * `showSyntax`, each tagged with an account index, and an answer for an account no longer chosen
 * is dropped. `accept` checks the title and the syntax fit, then writes the controls back into
 * `choices`.
 */
#include "shell/publish/PublishDlg.h"

#include "core/format/FormatTable.h"
#include "core/res/ControlIds.h"
#include "core/res/Strings.h"
#include "core/view/SyntaxFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QUrl>

namespace {
// Marks a list item as a category the blog does not have yet.
constexpr int NewRole = Qt::UserRole;
// Holds the category's bare name, because the shown text of a new category is wrapped in a
// resource string and cannot be compared directly.
constexpr int NameRole = Qt::UserRole + 1;
} // namespace

PublishDlg::PublishDlg(QWidget* parent) : TemplateDialog(DialogTemplates::Publish, parent)
{
    accountBox = controlAs<QComboBox>(ControlIds::PublishAccount);
    categoryList = controlAs<QListWidget>(ControlIds::PublishCategories);
    firstLineBox = controlAs<QCheckBox>(ControlIds::PublishDropFirstLine);
    asNewBox = controlAs<QCheckBox>(ControlIds::PublishAsNew);
    publicButton = controlAs<QRadioButton>(ControlIds::PublishPublic);
    draftButton = controlAs<QRadioButton>(ControlIds::PublishDraft);
    privateButton = controlAs<QRadioButton>(ControlIds::PublishPrivate);
    pendingButton = controlAs<QRadioButton>(ControlIds::PublishPending);
    dateBox = controlAs<QCheckBox>(ControlIds::PublishDateSet);
    dateEdit = controlAs<QDateTimeEdit>(ControlIds::PublishDate);
    featuredBox = controlAs<QComboBox>(ControlIds::PublishFeatured);
    shareBox = controlAs<QCheckBox>(ControlIds::PublishShare);
    // Keeps the label's own text so that `accountChosen` can put it back after a Hatena account
    // has replaced it.
    slugLabel = controlText(ControlIds::PublishSlugLabel);
    auto* previewLink = controlAs<QLabel>(ControlIds::PublishPreviewLink);
    previewLink->setTextFormat(Qt::RichText);
    previewLink->setOpenExternalLinks(true);
    previewLink->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Adds a typed category: blank input is ignored, and a name already listed is ticked instead
    // of being added twice.
    connect(controlAs<QPushButton>(ControlIds::PublishAddCategory), &QPushButton::clicked, this, [this] {
        const QString name = controlText(ControlIds::PublishNewCategory).trimmed();
        if (name.isEmpty())
            return;
        // The match ignores case, so typing "news" while "News" is listed ticks "News".
        for (int i = 0; i < categoryList->count(); ++i)
            if (categoryList->item(i)->data(NameRole).toString().compare(name, Qt::CaseInsensitive) == 0) {
                categoryList->item(i)->setSelected(true);
                setControlText(ControlIds::PublishNewCategory, {});
                return;
            }
        addCategory(name, true, true);
        setControlText(ControlIds::PublishNewCategory, {});
    });
    connect(controlAs<QPushButton>(ControlIds::PublishFeaturedFile), &QPushButton::clicked, this,
            &PublishDlg::chooseFeaturedFile);
    connect(dateBox, &QCheckBox::toggled, dateEdit, &QWidget::setEnabled);
}

void PublishDlg::initDialog()
{
    // One identity per account, all unknown until `showBlog` fills them in; `linkedHere` treats an
    // unknown identity as the same blog.
    blogs.assign(accounts.size(), BlogIdentity{});
    for (const StoredAccount& a : accounts)
        accountBox->addItem(a.name.isEmpty() ? a.site.toDisplayString() : a.name);
    setControlText(ControlIds::PublishTitle, choices.title);
    firstLineBox->setChecked(choices.dropFirstLine);
    setControlText(ControlIds::PublishTags, choices.tags.join(QStringLiteral(", ")));
    // A scheduled post shows as public, because `accept` never gives back Scheduled and a schedule
    // is carried by the date instead.
    switch (choices.status) {
    case PostStatus::Publish:
    case PostStatus::Scheduled:
        publicButton->setChecked(true);
        break;
    case PostStatus::Private:
        privateButton->setChecked(true);
        break;
    case PostStatus::Pending:
        pendingButton->setChecked(true);
        break;
    case PostStatus::Draft:
        draftButton->setChecked(true);
        break;
    }
    // With no date set, the box is unticked and the editor shows the current time in local time,
    // disabled.
    dateBox->setChecked(choices.date.isValid());
    dateEdit->setDateTime(
        (choices.date.isValid() ? choices.date : QDateTime::currentDateTimeUtc()).toLocalTime());
    dateEdit->setEnabled(choices.date.isValid());
    setControlText(ControlIds::PublishSlug, choices.slug);
    shareBox->setChecked(choices.sharePreview);
    setControlText(ControlIds::PublishExcerpt, choices.excerpt);

    // The first entry has an empty value, so a post with no featured image finds index 0.
    addFeatured(resString(Str::PublishFeaturedNone), QString());
    for (const QString& p : pictures)
        addFeatured(QDir::toNativeSeparators(p), p);
    // A featured path not among the document's pictures still gets an entry: an absolute path is
    // shown as a file, anything else as an image already on the blog.
    if (!choices.featuredPath.isEmpty() && featuredBox->findData(choices.featuredPath) < 0)
        addFeatured(QFileInfo(choices.featuredPath).isAbsolute()
                        ? QDir::toNativeSeparators(choices.featuredPath)
                        : resString(Str::PublishFeaturedOnBlog).arg(choices.featuredPath),
                    choices.featuredPath);
    // A lookup that finds nothing gives -1, and `std::max` turns that into the "none" entry.
    featuredBox->setCurrentIndex(std::max(0, featuredBox->findData(choices.featuredPath)));

    connect(asNewBox, &QCheckBox::toggled, this, [this] { updateNote(); });
    // Connected only after the accounts were added, so filling the box does not fire
    // `accountChosen`; the direct call below covers the case where the chosen index does not
    // change.
    connect(accountBox, &QComboBox::currentIndexChanged, this, &PublishDlg::accountChosen);
    if (accountIndex >= 0 && accountIndex < accountBox->count())
        accountBox->setCurrentIndex(accountIndex);
    accountChosen(accountBox->currentIndex());
}

void PublishDlg::addFeatured(const QString& text, const QString& value)
{
    featuredBox->addItem(text, value);
}

void PublishDlg::chooseFeaturedFile()
{
    const QString path = QFileDialog::getOpenFileName(this, resString(Str::PublishFeaturedDialog), QString(),
                                                      resString(Str::PublishImageFilter));
    if (path.isEmpty())
        return;
    // The path is made absolute and cleaned, so picking the same file twice finds the entry
    // already there.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (featuredBox->findData(clean) < 0)
        addFeatured(QDir::toNativeSeparators(clean), clean);
    featuredBox->setCurrentIndex(featuredBox->findData(clean));
}

void PublishDlg::addCategory(const QString& name, bool isNew, bool ticked)
{
    auto* item =
        new QListWidgetItem(isNew ? resString(Str::PublishCategoryNew).arg(name) : name, categoryList);
    item->setData(NewRole, isNew);
    item->setData(NameRole, name);
    item->setSelected(ticked);
}

void PublishDlg::accountChosen(int index)
{
    // Stored first, because `updateNote` and the later answers compare against it.
    accountIndex = index;
    categoryList->clear();
    updateNote();
    // The syntax stays unknown until `showSyntax` reports it; while it is unknown, `syntaxRefused`
    // lets the publish go on.
    shownSyntax = BlogSyntax::Unknown;
    setControlText(ControlIds::PublishPreviewLink, {});
    const bool hatena =
        index >= 0 && index < int(accounts.size()) && accounts[std::size_t(index)].kind == BlogKind::Hatena;
    // Only Hatena Blog says how it reads a post, and gives a draft a share address.
    control(ControlIds::PublishSyntax)->setVisible(hatena);
    setControlText(ControlIds::PublishSyntax,
                   resString(Str::PublishSyntaxShown).arg(resString(Str::PublishSyntaxReading)));
    shareBox->setVisible(hatena);
    setControlText(ControlIds::PublishSlugLabel, hatena ? resString(Str::PublishCustomUrl) : slugLabel);
    // An index of -1, from an empty account box, stops here, before any features are applied or
    // categories are asked for.
    if (index < 0)
        return;
    if (featuresOf) {
        const BlogFeatures f = featuresOf(index);
        const auto offers = [&](PostStatus s) { return f.statuses.contains(s); };
        publicButton->setEnabled(offers(PostStatus::Publish));
        draftButton->setEnabled(offers(PostStatus::Draft));
        privateButton->setEnabled(offers(PostStatus::Private));
        pendingButton->setEnabled(offers(PostStatus::Pending));
        // A status this blog lacks becomes a draft, which every blog keeps.
        for (QRadioButton* b : {publicButton, privateButton, pendingButton})
            if (b->isChecked() && !b->isEnabled())
                draftButton->setChecked(true);
        dateBox->setEnabled(f.schedule);
        dateEdit->setEnabled(f.schedule && dateBox->isChecked());
        control(ControlIds::PublishSlug)->setEnabled(f.slug);
        control(ControlIds::PublishExcerpt)->setEnabled(f.excerpt);
        featuredBox->setEnabled(f.featuredImage);
        control(ControlIds::PublishFeaturedFile)->setEnabled(f.featuredImage);
        control(ControlIds::PublishNewCategory)->setEnabled(f.newCategories);
        control(ControlIds::PublishAddCategory)->setEnabled(f.newCategories);
    }
    // Stays on screen until `showCategories` replaces it, with empty text on success or the error
    // on failure.
    setControlText(ControlIds::PublishCategoryStatus, resString(Str::PublishLoadingCategories));
    if (categoriesWanted)
        categoriesWanted(index);
}

void PublishDlg::showCategories(int index, const std::vector<BlogCategory>& list, const QString& error)
{
    // The answer for an account no longer chosen is not shown.
    if (index != accountIndex)
        return;
    // After an account switch the list is empty, so the ticks come from `choices`; an answer that
    // arrives while the list still holds items keeps the writer's current ticks instead.
    QStringList wanted = choices.categories;
    if (categoryList->count() > 0) {
        wanted.clear();
        for (int i = 0; i < categoryList->count(); ++i)
            if (categoryList->item(i)->isSelected())
                wanted.append(categoryList->item(i)->data(NameRole).toString());
    }
    categoryList->clear();
    for (const BlogCategory& c : list)
        addCategory(c.name, false, wanted.contains(c.name, Qt::CaseInsensitive));
    // Those the blog lacks stay in the list as new ones: they are made once the writer agrees.
    if (error.isEmpty())
        for (const QString& name : std::as_const(wanted))
            if (std::none_of(list.begin(), list.end(), [&](const BlogCategory& c) {
                    return c.name.compare(name, Qt::CaseInsensitive) == 0;
                }))
                addCategory(name, true, true);
    setControlText(ControlIds::PublishCategoryStatus,
                   error.isEmpty() ? QString() : resString(Str::PublishCategoriesFailed) + u'\n' + error);
}

void PublishDlg::showBlog(int index, const BlogIdentity& blog)
{
    // Not filtered by the chosen account, since identities are stored per account; an index out of
    // range is ignored.
    if (index < 0 || std::size_t(index) >= blogs.size())
        return;
    blogs[std::size_t(index)] = blog;
    // The note depends on the identity through `linkedHere`, so it is redrawn whenever one
    // arrives.
    updateNote();
}

void PublishDlg::showSyntax(int index, BlogSyntax syntax, const QString& previewLink)
{
    if (index != accountIndex)
        return;
    shownSyntax = syntax;
    setControlText(ControlIds::PublishSyntax, resString(Str::PublishSyntaxShown).arg(blogSyntaxName(syntax)));
    // The preview address is shown only when the document's post lives on this account's blog; it
    // is HTML-escaped because the label shows rich text.
    const QString link = linkedHere() ? previewLink : QString();
    setControlText(ControlIds::PublishPreviewLink,
                   link.isEmpty() ? QString() : resString(Str::PublishPreviewLink).arg(link.toHtmlEscaped()));
}

// True means the writer chose to stay in the dialog. The check runs only once the blog has said
// how it reads a post; with no format table set, a default-constructed one is used.
bool PublishDlg::syntaxRefused()
{
    if (shownSyntax == BlogSyntax::Unknown)
        return false;
    const FormatTable defaults;
    const SyntaxFit fit = checkSyntaxFit(documentText, shownSyntax, formats ? *formats : defaults);
    if (fit.fits())
        return false;
    // The question defaults to No, and any answer other than Yes keeps the dialog open.
    return QMessageBox::question(this, resString(Str::AppTitle),
                                 syntaxFitWarning(fit, shownSyntax) + QStringLiteral("\n\n") +
                                     resString(Str::PublishSyntaxQuestion),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes;
}

// True when the document is tied to a post on the chosen account, with the same account id and an
// account index in range.
bool PublishDlg::linkedHere() const
{
    if (!link.linked() || accountIndex < 0 || accountIndex >= int(accounts.size()) ||
        accounts[std::size_t(accountIndex)].id != link.accountId)
        return false;
    // The account's site may have been changed to another blog since.
    const BlogIdentity& now =
        blogs.size() > std::size_t(accountIndex) ? blogs[std::size_t(accountIndex)] : BlogIdentity{};
    // An identity that is not known yet counts as the same blog, until `showBlog` says otherwise.
    return !now.known() || PublishPlan::sameBlog(link, now);
}

bool PublishDlg::updatesPost() const
{
    return linkedHere() && !asNewBox->isChecked();
}

void PublishDlg::updateNote()
{
    // "Publish as new" is offered only when there is a post here to update.
    asNewBox->setVisible(linkedHere());
    const QString shownId = link.shownId();
    QString note =
        updatesPost()
            ? resString(Str::PublishUpdateNote).arg(shownId, accounts[std::size_t(accountIndex)].name)
            : resString(Str::PublishNewNote);
    // Replaces the note when the chosen account is the one tied to the post but now reaches
    // another blog, naming the post and the blog it was on.
    if (link.linked() && !linkedHere() && accountIndex >= 0 && accountIndex < int(accounts.size()) &&
        accounts[std::size_t(accountIndex)].id == link.accountId)
        note = resString(Str::PublishOtherBlogNote).arg(shownId, link.blog.shown());
    setControlText(ControlIds::PublishNote, note);
}

// Splits on ASCII, ideographic and full-width commas, trims each piece, and drops empty pieces and
// repeats: "a, b、a" gives "a" and "b". Repeats are matched with case.
QStringList PublishDlg::tagList() const
{
    static const QRegularExpression separators(QStringLiteral("[,、，]"));
    QStringList list;
    for (const QString& t : controlText(ControlIds::PublishTags).split(separators, Qt::SkipEmptyParts))
        if (const QString tag = t.trimmed(); !tag.isEmpty() && !list.contains(tag))
            list.append(tag);
    return list;
}

// Only ticked items marked new, that is, the categories the blog must create.
QStringList PublishDlg::newCategories() const
{
    QStringList names;
    for (int i = 0; i < categoryList->count(); ++i)
        if (categoryList->item(i)->isSelected() && categoryList->item(i)->data(NewRole).toBool())
            names.append(categoryList->item(i)->data(NameRole).toString());
    return names;
}

void PublishDlg::accept()
{
    // An empty title keeps the dialog open after the warning.
    if (controlText(ControlIds::PublishTitle).trimmed().isEmpty()) {
        QMessageBox::warning(this, resString(Str::AppTitle), resString(Str::PublishNoTitle));
        return;
    }
    if (syntaxRefused())
        return;
    // With no valid account chosen, the previous account id is left as it was.
    if (accountIndex >= 0 && accountIndex < int(accounts.size()))
        choices.accountId = accounts[std::size_t(accountIndex)].id;
    choices.title = controlText(ControlIds::PublishTitle).trimmed();
    choices.dropFirstLine = firstLineBox->isChecked();
    choices.tags = tagList();
    // Draft is the fallback when no other button is checked.
    choices.status = publicButton->isChecked()    ? PostStatus::Publish
                     : privateButton->isChecked() ? PostStatus::Private
                     : pendingButton->isChecked() ? PostStatus::Pending
                                                  : PostStatus::Draft;
    // A date is kept only when the blog allows scheduling and the box is ticked, and it is stored
    // in UTC.
    choices.date = dateBox->isEnabled() && dateBox->isChecked() ? dateEdit->dateTime().toUTC() : QDateTime();
    choices.slug = controlText(ControlIds::PublishSlug).trimmed();
    choices.excerpt = controlText(ControlIds::PublishExcerpt);
    choices.featuredPath = featuredBox->currentData().toString();
    // The share option counts only while it is shown, which `accountChosen` limits to Hatena
    // accounts.
    choices.sharePreview = !shareBox->isHidden() && shareBox->isChecked();
    // Never true for a document with no linked post; otherwise true when this publish does not
    // update that post.
    choices.asNew = link.linked() && !updatesPost();
    // Ticks of a list that never came keep the ones asked for.
    if (categoryList->count() > 0) {
        choices.categories.clear();
        for (int i = 0; i < categoryList->count(); ++i)
            if (categoryList->item(i)->isSelected())
                choices.categories.append(categoryList->item(i)->data(NameRole).toString());
    }
    // Reached only after `choices` has been fully written, so whoever reads `choices` after the
    // dialog closes sees the final answers.
    TemplateDialog::accept();
}
