#pragma once

// The undo history of one window: one QUndoStack, used by the library's
// operations and by the open document's workspace. When the user leaves a
// document its workspace marks its commands obsolete, and `dropObsolete`
// rebuilds the history without them, keeping the other commands, their order
// and the position, so that Undo never offers an edit of a document that is no
// longer open. (QUndoStack itself drops an obsolete command only when undo or
// redo reaches it.)
//
// The rebuilt history is a new stack, announced by `stackReplaced`; the old
// stack stays alive, unused, as the owner of the commands the new one still
// runs.

#include <memory>

#include <QObject>

class QUndoStack;

namespace vx {

class WindowUndo : public QObject {
    Q_OBJECT

public:
    explicit WindowUndo(QObject* parent = nullptr);
    ~WindowUndo() override;

    QUndoStack* stack() const { return stack_.get(); }
    void dropObsolete();

signals:
    void stackReplaced(QUndoStack* stack);

private:
    std::shared_ptr<QUndoStack> stack_;
};

} // namespace vx
