#pragma once

#include "core/publish/BlogAccounts.h"
#include "core/publish/PostLinks.h"
#include "core/publish/PublishPlan.h"
#include "core/view/BlogSyntax.h"
#include "shell/dialogs/DialogBuilder.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QListWidget;
class QRadioButton;
struct FormatTable;

// What to publish: the account, the title, the categories (new ones too), the tags, the
// status and date, the address part, the excerpt and the featured picture; and, for a
// document already published, whether to update that post or make a new one.
class PublishDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit PublishDlg(QWidget* parent = nullptr);

    std::vector<StoredAccount> accounts;
    int accountIndex = 0;
    // In: what the dialog starts from; out: what the writer chose.
    PublishChoices choices;
    // The post this document was published as; empty when none.
    PostLink link;
    // The pictures the document shows, offered as its featured picture.
    QStringList pictures;
    // The document's text and formats, checked against the blog's editing mode on OK.
    QString documentText;
    const FormatTable* formats = nullptr;

    // Asked for the categories of `accounts[index]`; the answer comes by showCategories().
    std::function<void(int index)> categoriesWanted;
    // What the kind of the account at `index` lets the writer choose.
    std::function<BlogFeatures(int index)> featuresOf;
    // The categories of the account at `index`, or why there are none.
    void showCategories(int index, const std::vector<BlogCategory>& list, const QString& error);
    // The blog the account at `index` reaches now: a post on another is not updated.
    void showBlog(int index, const BlogIdentity& blog);
    // How the blog of the account at `index` reads a post, and the linked draft's share
    // address where it has one.
    void showSyntax(int index, BlogSyntax syntax, const QString& previewLink);
    BlogSyntax syntax() const { return shownSyntax; }

    // True when OK will update the linked post.
    bool updatesPost() const;
    QStringList tagList() const;
    // The chosen categories that the blog's list lacks.
    QStringList newCategories() const;

    QComboBox* accountBox = nullptr;
    QListWidget* categoryList = nullptr;
    QCheckBox* firstLineBox = nullptr;
    QCheckBox* asNewBox = nullptr;
    QRadioButton* publicButton = nullptr;
    QRadioButton* draftButton = nullptr;
    QRadioButton* privateButton = nullptr;
    QRadioButton* pendingButton = nullptr;
    QCheckBox* dateBox = nullptr;
    QDateTimeEdit* dateEdit = nullptr;
    QComboBox* featuredBox = nullptr;
    QCheckBox* shareBox = nullptr;

    void accept() override;

protected:
    void initDialog() override;

private:
    void accountChosen(int index);
    void updateNote();
    void addCategory(const QString& name, bool isNew, bool ticked);
    void addFeatured(const QString& text, const QString& value);
    void chooseFeaturedFile();
    bool linkedHere() const;

    // What OK sends does not fit the blog's mode and the writer does not want it sent.
    bool syntaxRefused();

    // The blog each account was last seen to reach, by index.
    std::vector<BlogIdentity> blogs;
    BlogSyntax shownSyntax = BlogSyntax::Unknown;
    QString slugLabel;
};
