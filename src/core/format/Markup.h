#pragma once

#include <QString>

class EditPane;

// Puts begin and end (stored forms) around the selection; backslashes are removed first.
void WrapSelection(EditPane& pane, const QString& begin, const QString& end);
// Puts text right after the selection, exactly as given.
void InsertAfterSelection(EditPane& pane, const QString& text);

// A picture a blog shows (png, jpg, gif, webp, by the name's ending in any case): a dropped
// one goes into the text as the image format around its path instead of being opened.
bool isImagePath(const QString& path);
// Puts the image format (stored forms) around `path` after the selection, as one edit.
void InsertImage(EditPane& pane, const QString& begin, const QString& end, const QString& path);
