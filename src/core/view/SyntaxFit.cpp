/*
 * Finds markup of one blog syntax in a text meant for a blog that reads another. Finder first
 * collects code ranges from HTML and code-span matches, then walks the text line by line. During
 * the walk, lookAt tracks fenced and super pre blocks, whose bodies join those ranges as they
 * close, and reports line-level and inline constructs. Afterwards, except for HTML blogs, tags of
 * the writer's formats are searched across the whole text. add drops whatever is in the blog's own
 * syntax, inside code, or already told for that line and construct.
 */
#include "core/view/SyntaxFit.h"

#include "core/format/FormatTable.h"
#include "core/res/Strings.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace {
using Re = QRegularExpression;

// Longest excerpt in UTF-16 units before it is cut and given an ellipsis.
constexpr qsizetype ExcerptLength = 40;

// A half-open span of the text in UTF-16 units; inCode takes a position as inside when from <= at
// < to.
struct Range {
    qsizetype from = 0, to = 0;
};

// Where every mode shows code as written: HTML's pre, code, script and style contents and
// comments, and Markdown's code spans. Sorted, since both searches run from the start.
std::vector<Range> codeRanges(QStringView text)
{
    static const Re html(uR"re(<!--[\s\S]*?-->|<(pre|code|script|style)\b[^>]*>([\s\S]*?)</\1\s*>)re"_qs,
                         Re::CaseInsensitiveOption);
    // A run of backticks closed by a run of the same length on the same line; the lookarounds keep
    // a longer run from matching only part of it.
    static const Re codeSpan(uR"re((?<!`)(`+)(?!`)[^\n]+?(?<!`)\1(?!`))re"_qs);
    std::vector<Range> ranges;
    for (auto it = html.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // For pre, code, script and style only the contents (group 2) are code, so the tags
        // themselves can still be reported; a comment has no group 2 and counts whole.
        const int part = m.capturedStart(2) >= 0 ? 2 : 0;
        ranges.push_back({m.capturedStart(part), m.capturedEnd(part)});
    }
    for (auto it = codeSpan.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ranges.push_back({m.capturedStart(), m.capturedEnd()});
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.from < b.from; });
    return ranges;
}

// The names of the HTML elements that the writer's formats open, in lower case.
QSet<QString> formatTags(const FormatTable& formats)
{
    static const Re open(uR"re(<([A-Za-z][A-Za-z0-9]*))re"_qs);
    QSet<QString> names;
    // Every tag opened in a format's begin text, as insertedForm gives it, adds its name, so one
    // format may add several.
    const auto add = [&](const QString& stored) {
        for (auto it = open.globalMatch(insertedForm(stored)); it.hasNext();)
            names.insert(it.next().captured(1).toLower());
    };
    for (int n = 1; n <= FormatTable::BaseCount; ++n)
        add(formats.baseFormat(n).begin);
    for (int n = 1; n <= FormatTable::UserCount; ++n)
        add(formats.userFormat(n).begin);
    return names;
}

// A picture whose source is on this computer: publishing uploads it and writes the
// blog's own markup in its place.
bool localPicture(QStringView tag)
{
    static const Re src(uR"re(\ssrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"_qs,
                        Re::CaseInsensitiveOption);
    static const Re remote(uR"re(^\s*(?:(?:https?:)?//|data:))re"_qs, Re::CaseInsensitiveOption);
    const QRegularExpressionMatch m = src.match(tag);
    if (!m.hasMatch())
        return false;
    // Only one of the three alternatives takes part in a match, and it is the highest group
    // captured: double-quoted, single-quoted or bare.
    const QStringView address = m.capturedView(m.lastCapturedIndex());
    // An empty source is not local; one starting with http:, https:, // or data: is remote, so
    // src="pic.png" counts as local.
    return !address.trimmed().isEmpty() && !remote.match(address).hasMatch();
}

class Finder {
public:
    Finder(QStringView text, BlogSyntax blog, const FormatTable& formats)
        : text(text), blog(blog), tags(formatTags(formats)), code(codeRanges(text))
    {}

    std::vector<SyntaxMismatch> run()
    {
        qsizetype start = 0;
        QStringView previous;
        // The <= gives a text ending in a line break its last, empty line, and an empty text one
        // line.
        while (start <= text.size()) {
            qsizetype end = text.indexOf(u'\n', start);
            if (end < 0)
                end = text.size();
            QStringView line = text.sliced(start, end - start);
            if (line.endsWith(u'\r'))
                line.chop(1);
            lineStarts.push_back(start);
            lookAt(line, start, previous);
            previous = line;
            start = end + 1;
        }
        // A fence or super pre never closed runs to the end of the text, all of it code.
        if (block != Block::None)
            code.push_back({blockStart, text.size()});
        // Tags go over the whole text, since one may break its line; code blocks are known now.
        std::sort(code.begin(), code.end(), [](const Range& a, const Range& b) { return a.from < b.from; });
        if (blog != BlogSyntax::Html)
            findTags();
        std::stable_sort(found.begin(), found.end(),
                         [](const SyntaxMismatch& a, const SyntaxMismatch& b) { return a.start < b.start; });
        return std::move(found);
    }

private:
    enum class Block { None, Fence, SuperPre };

    void lookAt(QStringView line, qsizetype at, QStringView previous)
    {
        // A row of tildes is a common rule in plain text: only a Markdown blog takes it for
        // a fence.
        static const Re fenceOpen(uR"re(^ {0,3}(`{3,}(?=[^`]*$)|~{3,}))re"_qs);
        static const Re superPre(uR"re(^>\|[^|\s]*\|\s*$)re"_qs);
        static const Re superPreEnd(uR"re(^\|\|<\s*$)re"_qs);
        static const Re pre(uR"re(^>\|\s*$)re"_qs);
        static const Re quote(uR"re(^>(?:https?://[^\s>]*)?>\s*$)re"_qs);
        static const Re heading(uR"re(^ {0,3}#{1,6}[ \t]+\S)re"_qs);
        static const Re tableRule(uR"re(^\s*\|?\s*:?-+:?\s*(?:\|\s*:?-+:?\s*)*\|?\s*$)re"_qs);

        // Inside a fence only its closing line counts: at least as long as the opening run and
        // made of that character alone, so ``` closes on ```` but not on ~~~ or on ``` x.
        if (block == Block::Fence) {
            const QStringView t = line.trimmed();
            if (t.size() >= fence.size() && t.startsWith(fence) &&
                std::all_of(t.begin(), t.end(), [&](QChar c) { return c == fence.front(); }))
                endBlock(at);
            return;
        }
        if (block == Block::SuperPre) {
            if (superPreEnd.match(line).hasMatch())
                endBlock(at);
            return;
        }
        // Inside HTML's pre, no block of another syntax opens.
        const bool lineInCode = inCode(at);
        // A backtick fence needs no backtick later on its line; a tilde fence opens only for a
        // Markdown blog. Either one still opens a block for a Markdown blog, so its body becomes
        // code, while add drops the report itself.
        if (const QRegularExpressionMatch m = fenceOpen.match(line);
            !lineInCode && m.hasMatch() && (m.captured(1)[0] == u'`' || blog == BlogSyntax::Markdown)) {
            startBlock(Block::Fence, at + line.size());
            fence = m.captured(1);
            add(at, line.size(), BlogSyntax::Markdown, Str::SyntaxMarkdownCode);
            return;
        }
        if (!lineInCode && superPre.match(line).hasMatch()) {
            startBlock(Block::SuperPre, at + line.size());
            add(at, line.size(), BlogSyntax::Hatena, Str::SyntaxHatenaSuperPre);
            return;
        }
        if (pre.match(line).hasMatch())
            add(at, line.size(), BlogSyntax::Hatena, Str::SyntaxHatenaPre);
        else if (quote.match(line).hasMatch())
            add(at, line.size(), BlogSyntax::Hatena, Str::SyntaxHatenaQuote);
        else if (heading.match(line).hasMatch())
            add(at, line.size(), BlogSyntax::Markdown, Str::SyntaxMarkdownHeading);
        // A table's rule row follows its header row, which holds cells too.
        else if (line.contains(u'|') && previous.contains(u'|') && tableRule.match(line).hasMatch())
            add(at, line.size(), BlogSyntax::Markdown, Str::SyntaxMarkdownTable);

        if (blog != BlogSyntax::Markdown)
            findMarkdown(line, at);
    }

    void startBlock(Block kind, qsizetype bodyStart)
    {
        block = kind;
        blockStart = bodyStart;
    }
    void endBlock(qsizetype closingLine)
    {
        code.push_back({blockStart, closingLine});
        block = Block::None;
    }

    void findTags()
    {
        static const Re tag(uR"re(<([A-Za-z][A-Za-z0-9]*)(?=[\s/>])[^<>]*>)re"_qs);
        for (auto it = tag.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = m.captured(1).toLower();
            if (!tags.contains(name) || (name == u"img" && localPicture(m.capturedView())))
                continue;
            add(m.capturedStart(), m.capturedLength(), BlogSyntax::Html, Str::SyntaxHtmlTag);
        }
    }

    void findMarkdown(QStringView line, qsizetype at)
    {
        static const Re link(uR"re((!?)\[[^\[\]\n]+\]\(([^()\s]+)(?:\s+"[^"\n]*")?\))re"_qs);
        // Where a link leads: an address, a path, a place in the page, or a file's name.
        static const Re target(
            uR"re(^(?:https?://|mailto:|/|\.\.?/|#)|^[A-Za-z0-9_./%-]*\.[A-Za-z][A-Za-z0-9]*$)re"_qs,
            Re::CaseInsensitiveOption);
        // Not "2**10": the asterisks stand apart from letters and digits.
        static const Re strong(
            uR"re((?<![A-Za-z0-9*])\*\*(?![\s*])[^*\n]+?(?<![\s*])\*\*(?![A-Za-z0-9*]))re"_qs);
        for (auto it = link.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // A link counts only when its target looks like an address, a path, an anchor or a
            // file name with an extension, so [x](y) in prose passes.
            if (target.match(m.capturedView(2)).hasMatch())
                add(at + m.capturedStart(), m.capturedLength(), BlogSyntax::Markdown,
                    m.capturedLength(1) ? Str::SyntaxMarkdownImage : Str::SyntaxMarkdownLink);
        }
        for (auto it = strong.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            add(at + m.capturedStart(), m.capturedLength(), BlogSyntax::Markdown, Str::SyntaxMarkdownStrong);
        }
    }

    bool inCode(qsizetype at) const
    {
        // upper_bound finds the first range starting after `at`; since ranges may overlap or nest,
        // every earlier one is checked for reaching past `at`, not only the last.
        auto after = std::upper_bound(code.begin(), code.end(), at,
                                      [](qsizetype p, const Range& r) { return p < r.from; });
        return std::any_of(code.begin(), after, [&](const Range& r) { return at < r.to; });
    }

    void add(qsizetype start, qsizetype length, BlogSyntax written, int construct)
    {
        // Constructs in the blog's own syntax are dropped here, so callers report them without
        // checking.
        if (written == blog || inCode(start))
            return;
        // Counts from 1: starts {0, 4, 9} and start 5 give upper_bound index 2, the second line.
        const int line =
            int(std::upper_bound(lineStarts.begin(), lineStarts.end(), start) - lineStarts.begin());
        if (told.contains({line, construct}))
            return;
        told.insert({line, construct});
        QString excerpt = text.sliced(start, length).toString().simplified();
        if (excerpt.size() > ExcerptLength) {
            // Cutting at 40 would leave a lone high surrogate when the 40th unit starts a pair, so
            // one fewer unit is kept.
            excerpt.truncate(ExcerptLength - (excerpt[ExcerptLength - 1].isHighSurrogate() ? 1 : 0));
            excerpt += u'…';
        }
        found.push_back({start, length, line, written, construct, std::move(excerpt)});
    }

    QStringView text;
    BlogSyntax blog;
    QSet<QString> tags;
    std::vector<Range> code;
    std::vector<SyntaxMismatch> found;
    std::vector<qsizetype> lineStarts;
    QSet<std::pair<int, int>> told; // line and construct
    // The open block while lines are walked; blockStart is where its body starts and fence holds
    // its opening run.
    Block block = Block::None;
    qsizetype blockStart = 0;
    QString fence;
};
} // namespace

SyntaxFit checkSyntaxFit(QStringView text, BlogSyntax blog, const FormatTable& formats, int keep)
{
    SyntaxFit fit;
    if (blog == BlogSyntax::Unknown)
        return fit;
    fit.first = Finder(text, blog, formats).run();
    fit.count = int(fit.first.size());
    // A negative keep lists none; count still holds every finding.
    if (fit.first.size() > size_t(std::max(keep, 0)))
        fit.first.resize(size_t(std::max(keep, 0)));
    return fit;
}

QString syntaxFitWarning(const SyntaxFit& fit, BlogSyntax blog)
{
    if (fit.fits())
        return {};
    QStringList lines{resString(Str::SyntaxMismatch).arg(blogSyntaxName(blog))};
    for (const SyntaxMismatch& m : fit.first)
        lines << resString(Str::SyntaxMismatchAt).arg(m.line).arg(resString(m.construct), m.excerpt);
    // The findings not listed get one closing line with their number.
    if (const int more = fit.count - int(fit.first.size()); more > 0)
        lines << resString(Str::SyntaxMismatchMore).arg(more);
    return lines.join(u'\n');
}
