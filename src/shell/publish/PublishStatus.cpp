/*
 * Runs the blog commands' status-bar panes: a text label, a progress bar, Cancel and an open
 * button, all added to the bar hidden. busy() shows the text with Cancel and drops any earlier
 * address. progress() shows the bar, scaled to kilobytes. done() hides the bar and Cancel and
 * shows the open button only when it was given an address. The label paints its own text cut in
 * the middle, and shownText() reports exactly what it paints.
 */
#include "shell/publish/PublishStatus.h"

#include "core/res/Strings.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>
#include <algorithm>

namespace {
// Draws its text cut in the middle to its width: in a narrow window a post's address keeps
// its beginning and its end.
class MiddleElidedLabel : public QLabel {
public:
    QString shownText() const
    {
        // This is the string paintEvent draws, so it can differ from text() whenever the label is
        // narrower than its text.
        return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
    }
    // Room for both ends, at the least: what kind of post, and which one.
    QSize minimumSizeHint() const override
    {
        // frame is whatever the hint adds around the bare text (margins and frame). The result is
        // that frame plus the width of the first 8 characters, an ellipsis and the last 8. A text
        // shorter than that is never asked for more room than QLabel would ask for, because of
        // std::min.
        const QSize full = QLabel::minimumSizeHint();
        const QString ends = text().left(EndLength) + u'…' + text().right(EndLength);
        const int frame = full.width() - fontMetrics().horizontalAdvance(text());
        return {std::min(full.width(), fontMetrics().horizontalAdvance(ends) + std::max(frame, 0)),
                full.height()};
    }
    static constexpr int EndLength = 8;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // QLabel's own paintEvent is not called, so the full text is never painted over the elided
        // one.
        drawFrame(&painter);
        painter.drawText(contentsRect(), int(alignment()), shownText());
    }
};
} // namespace

PublishStatus::PublishStatus(QStatusBar& bar, QObject* parent)
    : QObject(parent), m_label(new MiddleElidedLabel), m_progress(new QProgressBar),
      m_cancel(new QPushButton(resString(Str::CancelButton))),
      m_open(new QPushButton(resString(Str::PublishOpenPost)))
{
    m_label->setObjectName(QStringLiteral("PublishStatus"));
    // Plain text, so a title or address holding markup characters is shown as it is.
    m_label->setTextFormat(Qt::PlainText);
    m_progress->setObjectName(QStringLiteral("PublishProgress"));
    m_progress->setMaximumWidth(120);
    m_progress->setTextVisible(false);
    m_cancel->setObjectName(QStringLiteral("PublishCancel"));
    m_open->setObjectName(QStringLiteral("PublishOpen"));
    // None of the four shows until busy() or done() shows it.
    for (QWidget* w : {static_cast<QWidget*>(m_label), static_cast<QWidget*>(m_progress),
                       static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_open)}) {
        bar.addWidget(w);
        w->hide();
    }
    connect(m_cancel, &QPushButton::clicked, this, &PublishStatus::cancelClicked);
    // m_address is set only by done() and cleared by busy(), so a click while something is under
    // way opens nothing.
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (!m_address.isEmpty())
            QDesktopServices::openUrl(QUrl(m_address));
    });
}

void PublishStatus::busy(const QString& text)
{
    m_address.clear();
    m_label->setText(text);
    m_label->setToolTip(text);
    m_label->show();
    m_progress->hide();
    m_cancel->show();
    m_open->hide();
}

void PublishStatus::progress(qint64 sent, qint64 total)
{
    // A nonpositive total leaves the bar as it was and hidden if it was hidden.
    if (total <= 0)
        return;
    // Kept in kilobytes: a bar's range is an int.
    m_progress->setRange(0, int(std::max<qint64>(1, total / 1024)));
    // sent is clamped to 0..total before dividing, so the value never passes the maximum.
    m_progress->setValue(int(std::clamp<qint64>(sent, 0, total) / 1024));
    m_progress->show();
}

void PublishStatus::done(const QString& text, const QString& address)
{
    m_address = address;
    m_label->setText(text);
    m_label->setToolTip(address.isEmpty() ? text : address);
    // An empty text hides the label but still shows the open button when there is an address.
    m_label->setVisible(!text.isEmpty());
    m_progress->hide();
    m_cancel->hide();
    m_open->setVisible(!address.isEmpty());
}

QString PublishStatus::text() const
{
    return m_label->text();
}

QString PublishStatus::shownText() const
{
    // The cast holds because the constructor always makes m_label a MiddleElidedLabel.
    return static_cast<const MiddleElidedLabel*>(m_label)->shownText();
}
