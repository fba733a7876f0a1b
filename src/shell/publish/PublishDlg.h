#pragma once

#include "core/publish/BlogAccounts.h"
#include "core/publish/PostLinks.h"
#include "shell/dialogs/DialogBuilder.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QRadioButton;

// What to publish: the account, the title, the categories, the tags, draft or not; and,
// for a document already published, whether to update that post or make a new one.
class PublishDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit PublishDlg(QWidget* parent = nullptr);

    std::vector<StoredAccount> accounts;
    int accountIndex = 0;
    QString title;
    bool dropFirstLine = false;
    QString tags; // as typed: separated by commas
    bool draft = true;
    QStringList categories; // names: those to tick when they come, then those ticked
    // The post this document was published as; empty when none.
    PostLink link;
    // Out: the writer wants a new post although the document has one.
    bool asNew = false;

    // Asked for the categories of `accounts[index]`; the answer comes by showCategories().
    std::function<void(int index)> categoriesWanted;
    // The categories of the account at `index`, or why there are none.
    void showCategories(int index, const std::vector<BlogCategory>& list, const QString& error);

    // True when OK will update the linked post.
    bool updatesPost() const;
    QStringList tagList() const;

    QComboBox* accountBox = nullptr;
    QListWidget* categoryList = nullptr;
    QCheckBox* firstLineBox = nullptr;
    QCheckBox* asNewBox = nullptr;
    QRadioButton* draftButton = nullptr;
    QRadioButton* publicButton = nullptr;

    void accept() override;

protected:
    void initDialog() override;

private:
    void accountChosen(int index);
    void updateNote();
};
