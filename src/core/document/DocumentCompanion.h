#pragma once

#include <QString>
#include <QtGlobal>

// What a document carries beside its text (its tie to a blog post). It goes with the
// document when the document is saved under a name, goes away with the document, and lives
// in an untitled document's recovery copy. Documents are told apart by an identity that
// New, Open and Save As change, so that an answer that comes late for one is never given to
// another.
class DocumentCompanion {
public:
    virtual ~DocumentCompanion() = default;
    // The document `before` was saved under `path`; it is now the document `after` (the same
    // one for a plain Save).
    virtual void documentSaved(quint64 before, quint64 after, const QString& path) = 0;
    // The document `gone` was replaced by a new or an opened one.
    virtual void documentReplaced(quint64 gone) = 0;
    // An untitled document's part as one line of text for its recovery copy, and back from a
    // restored copy (empty for none).
    virtual QString untitledState() const = 0;
    virtual void restoreUntitledState(const QString& text) = 0;
};
