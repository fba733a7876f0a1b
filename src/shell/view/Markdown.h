#pragma once

#include "core/view/PreviewHtml.h"

// Markdown through the system's libcmark. The library is opened on the first page that
// needs it, so that a start, and a preview that never shows Markdown, loads none of it.
const MarkdownEngine& cmarkEngine();
