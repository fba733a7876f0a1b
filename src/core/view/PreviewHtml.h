#pragma once

#include "core/view/BlogSyntax.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

// The entry as a blog page shows it.
struct PreviewPage {
    QString html;
    // Where the caret's line stands in the page, from 0 (top) to 1 (bottom).
    double caretPlace = 0;
    // True when the text was too long and only the lines around the caret are shown.
    bool excerpt = false;
};

// More than a document can hold, so a saveable entry is always shown whole.
inline constexpr qsizetype PreviewWindow = 40000;

// Line breaks become "<br>" (a line break inside a tag stays part of the tag, one just
// before a block's edge only ends the line, as in a browser), alignment
// written as a bare word ("<P CENTER>") becomes an align attribute, and a "<" that starts
// no tag is shown as text. A text longer than `window` is cut to whole lines around `caret`.
PreviewPage previewPage(QStringView paneText, qsizetype caret, qsizetype window = PreviewWindow);

// Markdown as HTML, by a library that the shell brings.
struct MarkdownEngine {
    // The HTML of `markdown` (LF line breaks); nullopt when the library cannot be had.
    std::function<std::optional<QString>(QStringView markdown)> toHtml;
    QString package; // the Debian package that brings the library, named when it is missing
};

// The page as a blog in mode `syntax` shows it: HTML as above (also when the mode is
// Unknown); Markdown through `markdown`; はてな記法, which only the blog formats, as the text
// itself under a note saying so. Markdown without its library is shown as はてな記法 is,
// under a note naming the package. Whatever the mode, the page's images and links are
// those of the text, so the pane's rules for loading and following them hold for all.
PreviewPage previewPage(QStringView paneText, qsizetype caret, BlogSyntax syntax,
                        const MarkdownEngine& markdown, qsizetype window = PreviewWindow);
