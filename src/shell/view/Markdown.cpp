#include "shell/view/Markdown.h"

#include <QLibrary>
#include <cstdlib>

#ifdef KUMORIAL_CMARK
#include <cmark.h>
#endif

namespace {
#ifdef KUMORIAL_CMARK
using ToHtml = decltype(&cmark_markdown_to_html);

// Opened once, by whichever thread asks first. The library stays loaded for the run.
ToHtml toHtmlFunction()
{
    static const ToHtml function = []() -> ToHtml {
        // By its soname, which is its version: the header compiled against describes it.
        QLibrary library(QStringLiteral("cmark"), QStringLiteral(CMARK_VERSION_STRING));
        const auto version = reinterpret_cast<decltype(&cmark_version)>(library.resolve("cmark_version"));
        if (!version || version() != CMARK_VERSION)
            return nullptr;
        return reinterpret_cast<ToHtml>(library.resolve("cmark_markdown_to_html"));
    }();
    return function;
}

// The blog passes inline HTML through in this mode, and so does the preview, as it does for
// an HTML blog: what keeps the preview safe lies below both, in the page's loader (local
// pictures only) and in what a click may open. A single line break stays a line break, as
// the writer sees it in the pane.
constexpr int Options = CMARK_OPT_UNSAFE | CMARK_OPT_HARDBREAKS;

std::optional<QString> toHtml(QStringView markdown)
{
    const ToHtml function = toHtmlFunction();
    if (!function)
        return std::nullopt;
    const QByteArray utf8 = markdown.toUtf8();
    char* html = function(utf8.constData(), size_t(utf8.size()), Options);
    if (!html)
        return std::nullopt;
    // Without its last line break, which Qt would show as a space after the last block.
    QString page = QString::fromUtf8(html).trimmed();
    // The library allocates with the C library's allocator unless told otherwise.
    std::free(html);
    return page;
}

constexpr const char16_t* Package = u"libcmark" CMARK_VERSION_STRING;
#else
std::optional<QString> toHtml(QStringView)
{
    return std::nullopt;
}

constexpr const char16_t* Package = u"libcmark-dev";
#endif
} // namespace

const MarkdownEngine& cmarkEngine()
{
    static const MarkdownEngine engine{toHtml, QString::fromUtf16(Package)};
    return engine;
}
