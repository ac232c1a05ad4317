#pragma once

// An undo step that changes one document. The window's history holds such a
// step only while its document is shown; otherwise the window keeps it aside
// with the document and puts it back when the document is shown again.

#include <QUndoCommand>

#include "platform/base/Uuid.h"

namespace vx {

class DocumentStep : public QUndoCommand {
public:
    DocumentStep(const Uuid& document, const QString& text)
        : QUndoCommand(text)
        , document_(document) {}

    const Uuid& document() const { return document_; }

private:
    Uuid document_;
};

} // namespace vx
