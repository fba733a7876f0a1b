#pragma once

#include <QString>
#include <QUrl>

// What a link clicked in the preview leads to. The preview shows text someone may have
// pasted from anywhere, so only web and mail addresses leave it: a click must never start
// a local file, a share or a program registered for some other scheme.
struct PreviewLinkTarget {
    enum class Verdict {
        Open,             // `address` opens in the browser or the mail program
        NotAWebAddress,   // another scheme, or not an address at all
        RelativeUnplaced, // relative, and no web address of a blog page to place it on
    };
    Verdict verdict = Verdict::NotAWebAddress;
    QUrl address;
};

// `href` as the page holds it; a relative one is placed on `blogPage`, read as the blog
// page command reads it, when that is an http or https address.
PreviewLinkTarget previewLinkTarget(const QUrl& href, const QString& blogPage);

// The status bar's words for a link that was not opened; empty for one that opens.
QString previewLinkRefusal(const PreviewLinkTarget& target, const QUrl& href);
