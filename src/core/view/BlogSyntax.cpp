/*
 * Maps each blog editing mode to its display name from the resource strings; Unknown and any value
 * outside the enum get the unknown-mode string.
 */
#include "core/view/BlogSyntax.h"

#include "core/res/Strings.h"

QString blogSyntaxName(BlogSyntax syntax)
{
    switch (syntax) {
    case BlogSyntax::Hatena:
        return resString(Str::SyntaxHatena);
    case BlogSyntax::Markdown:
        return resString(Str::SyntaxMarkdown);
    case BlogSyntax::Html:
        return resString(Str::SyntaxHtml);
    case BlogSyntax::Unknown:
        break;
    }
    return resString(Str::SyntaxUnknown);
}
