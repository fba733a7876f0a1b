#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

// The blog commands' panes in the status bar: what is going on, a picture's progress while
// it goes up, Cancel while anything goes, and, once a post is on the blog, its address with a
// button that opens it. The address is cut in its middle where the bar is too narrow, and
// stands whole in the tooltip.
class PublishStatus : public QObject {
    Q_OBJECT
public:
    explicit PublishStatus(QStatusBar& bar, QObject* parent = nullptr);

    // Something under way, with Cancel.
    void busy(const QString& text);
    // How much of a picture has gone; the text stays.
    void progress(qint64 sent, qint64 total);
    // Over: a text (empty hides it) and the post's address, if there is one to open.
    void done(const QString& text, const QString& address = {});

    QString text() const;
    // The text as drawn.
    QString shownText() const;
    QString address() const { return m_address; }

    QLabel* label() const { return m_label; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* openButton() const { return m_open; }

Q_SIGNALS:
    void cancelClicked();

private:
    QLabel* m_label;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    QPushButton* m_open;
    QString m_address;
};
