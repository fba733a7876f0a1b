#pragma once

#include "core/publish/BlogAccounts.h"
#include "shell/dialogs/DialogBuilder.h"

#include <functional>

class QComboBox;
class QListWidget;

// The chosen account's recent posts, newest first: title, date, draft or published.
class RecentPostsDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit RecentPostsDlg(QWidget* parent = nullptr);

    std::vector<StoredAccount> accounts;
    int accountIndex = 0;
    // Asked for the posts of `accounts[index]`; the answer comes by showPosts().
    std::function<void(int index)> postsWanted;
    void showPosts(int index, const std::vector<BlogPost>& posts, const QString& error);

    // Out: the post chosen.
    BlogPost chosen;

    QComboBox* accountBox = nullptr;
    QListWidget* list = nullptr;

    void accept() override;

protected:
    void initDialog() override;

private:
    void accountChosen(int index);
    std::vector<BlogPost> posts;
};
