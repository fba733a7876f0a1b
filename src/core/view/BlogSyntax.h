#pragma once

#include <QString>

// How a blog reads an entry's body: its editing mode. The blog decides it, not the request;
// Unknown until the blog has told it.
enum class BlogSyntax { Unknown, Hatena, Markdown, Html };

// The mode as the writer knows it, for the publish dialog and the warnings.
QString blogSyntaxName(BlogSyntax syntax);
