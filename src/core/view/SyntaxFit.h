#pragma once

#include "core/view/BlogSyntax.h"

#include <QString>
#include <QStringView>
#include <vector>

struct FormatTable;

// A construct of one syntax in a text meant for a blog that reads another.
struct SyntaxMismatch {
    qsizetype start = 0; // in the text given, UTF-16 units
    qsizetype length = 0;
    int line = 0; // from 1
    BlogSyntax written = BlogSyntax::Unknown;
    int construct = 0; // its name, a string-table ID
    QString excerpt;   // as written, cut short
};

struct SyntaxFit {
    std::vector<SyntaxMismatch> first; // the first few, in the order of the text
    int count = 0;                     // all of them
    bool fits() const { return count == 0; }
};

// What in `text` a blog in mode `blog` will not show as written. Only unmistakable markup
// counts, so that prose passes whatever it holds:
// - to a Markdown or はてな記法 blog: tags of the writer's own formats (`formats`), which
//   mark a text up for an HTML blog. Other inline HTML passes: both modes accept it, and
//   a writer who types it means it. A picture with a local source passes too, since
//   publishing puts the blog's own picture markup in its place.
// - to an HTML blog: Markdown (headings, fenced code, links and pictures, strong emphasis,
//   tables) and はてな記法's blocks (super pre, pre, quotes);
// - to a Markdown blog, はてな記法's blocks; to a はてな記法 blog, Markdown.
// Code, which every mode shows as written (fenced code and code spans, super pre, HTML's
// pre, code and comments), is not looked into. One construct is told once per line.
// Nothing is found for a blog whose mode is Unknown.
SyntaxFit checkSyntaxFit(QStringView text, BlogSyntax blog, const FormatTable& formats, int keep = 5);

// The warning that names what was found, one line each; empty when the text fits.
QString syntaxFitWarning(const SyntaxFit& fit, BlogSyntax blog);
