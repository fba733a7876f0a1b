#pragma once

#include "core/publish/BlogAccounts.h"
#include "shell/dialogs/DialogBuilder.h"

#include <functional>

class QComboBox;
class QListWidget;

// The chosen account's posts, newest first, a page at a time: title, status and date. A
// title to search for narrows the list; the next page comes when asked for.
class RecentPostsDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit RecentPostsDlg(QWidget* parent = nullptr);

    std::vector<StoredAccount> accounts;
    int accountIndex = 0;
    // How many posts a page holds.
    int pageSize = 20;
    // Asked for a page of the posts of `accounts[index]`; the answer comes by showPosts().
    std::function<void(int index, const PostQuery& query)> postsWanted;
    // A page for the account at `index` and the query it answers, or why there is none.
    void showPosts(int index, const PostQuery& query, const PostPage& page, const QString& error);

    // Out: the post chosen.
    BlogPost chosen;

    QComboBox* accountBox = nullptr;
    QListWidget* list = nullptr;
    // Asks for the next page of the list as it stands.
    void nextPage();
    // Starts the list afresh with the posts whose titles hold `text`.
    void search(const QString& text);

    void accept() override;

    // A post's line in the list: date, status and title.
    static QString itemText(const BlogPost& post);

protected:
    void initDialog() override;

private:
    void accountChosen(int index);
    void ask(const PostQuery& query);

    std::vector<BlogPost> posts;
    PostQuery asked; // the page asked for last
    QString next;    // where the page after the last one shown starts
    bool waiting = false;
};
