#pragma once

// The undo history of one window: one QUndoStack, used by the library's
// operations and by the shown document. A step that changes a document
// (`DocumentStep`: its edits, its re-extraction) is on the stack only while
// its document is shown: once the user leaves a document (and the step or
// call under way is over) its steps leave the stack and are kept aside, with
// which of them were done, and the steps of the document shown next come back. So Undo never
// changes a document that is not on screen, and a document's history is there again when the user
// comes back to it. `dropObsolete` drops the steps marked obsolete (QUndoStack itself drops one
// only when undo or redo reaches it).
//
// The stack cannot take steps out, so each change is a new stack, announced by
// `stackReplaced`; the old stack stays alive, unused, as the owner of the
// steps the new one still runs.

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QObject>

#include "platform/base/Uuid.h"

class QUndoCommand;
class QUndoStack;

namespace vx {

class WindowUndo : public QObject {
    Q_OBJECT

public:
    explicit WindowUndo(QObject* parent = nullptr);
    ~WindowUndo() override;

    QUndoStack* stack() const { return stack_.get(); }
    // The document shown from now on (none: no document, or several); the
    // stack follows as soon as the step or call under way is over. Returns the
    // steps of that document, for its workspace to take over.
    std::vector<QUndoCommand*> show(const std::optional<Uuid>& document);
    // Where a step of `document` goes: the window's stack while the document
    // is shown, else a stack of its own, which joins its history when it is
    // shown again.
    QUndoStack* stackFor(const Uuid& document);
    void dropObsolete();
    // Forgets the kept steps of the documents `keep` says no to (gone from the library).
    template <typename Keep> void forgetDocuments(Keep keep) {
        std::erase_if(aside_, [&](const auto& entry) { return !keep(entry.first); });
    }

signals:
    void stackReplaced(QUndoStack* stack);

private:
    // A step and the stack that owns it.
    struct Step {
        std::shared_ptr<QUndoStack> owner;
        QUndoCommand* command = nullptr;
    };
    // The steps of a document that is not shown.
    struct Aside {
        std::vector<Step> done;
        std::vector<Step> undone;             // in redo order
        std::shared_ptr<QUndoStack> arrivals; // steps made while it is not shown
    };

    Step stepAt(int index) const;
    // Takes the steps of documents not shown off the stack, and puts back
    // those of the document shown.
    void sort();
    void rebuild(const std::vector<Step>& done, const std::vector<Step>& undone);

    std::shared_ptr<QUndoStack> stack_;
    std::optional<Uuid> shown_;
    bool sortPending_ = false;
    std::unordered_map<Uuid, Aside> aside_;
};

} // namespace vx
