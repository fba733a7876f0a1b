/*
 * Decides where a link clicked in the preview may go and, when it may not, gives the status bar's
 * words for it. An absolute link opens only if it is http or https with a host, or mailto with a
 * path. A relative one is resolved against the blog page setting, read through
 * QUrl::fromUserInput, and opens only when both that page and the result are web addresses.
 * previewLinkRefusal turns the verdict back into text, quoting the link as clicked.
 */
#include "core/view/PreviewLinks.h"

#include "core/res/Strings.h"

namespace {
bool isWeb(const QUrl& url)
{
    const QString scheme = url.scheme();
    return (scheme.compare(u"http", Qt::CaseInsensitive) == 0 ||
            scheme.compare(u"https", Qt::CaseInsensitive) == 0) &&
           !url.host().isEmpty();
}

bool isMail(const QUrl& url)
{
    return url.scheme().compare(u"mailto", Qt::CaseInsensitive) == 0 && !url.path().isEmpty();
}
} // namespace

PreviewLinkTarget previewLinkTarget(const QUrl& href, const QString& blogPage)
{
    using Verdict = PreviewLinkTarget::Verdict;
    if (!href.isValid())
        return {Verdict::NotAWebAddress, {}};
    if (!href.isRelative())
        return isWeb(href) || isMail(href) ? PreviewLinkTarget{Verdict::Open, href}
                                           : PreviewLinkTarget{Verdict::NotAWebAddress, {}};
    const QString page = blogPage.trimmed();
    const QUrl base = page.isEmpty() ? QUrl() : QUrl::fromUserInput(page);
    // An empty or blank page gives an invalid base, so a relative link then counts as unplaced
    // rather than refused.
    if (!base.isValid() || !isWeb(base))
        return {Verdict::RelativeUnplaced, {}};
    const QUrl placed = base.resolved(href);
    // "//host/x" keeps the page's scheme but names its own host, which may be missing.
    return isWeb(placed) ? PreviewLinkTarget{Verdict::Open, placed}
                         : PreviewLinkTarget{Verdict::NotAWebAddress, {}};
}

QString previewLinkRefusal(const PreviewLinkTarget& target, const QUrl& href)
{
    switch (target.verdict) {
    case PreviewLinkTarget::Verdict::Open:
        return {};
    case PreviewLinkTarget::Verdict::NotAWebAddress:
        return resString(Str::LinkNotWeb).arg(href.toString());
    case PreviewLinkTarget::Verdict::RelativeUnplaced:
        return resString(Str::LinkRelative).arg(href.toString());
    }
    return {};
}
