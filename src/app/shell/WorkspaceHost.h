#pragma once

// The detail column's host of the one selected document: it builds the
// document's workspace with the library's copy of the original and a persist
// callback into the library, shows it in the document views and passes later
// library changes of the record on. The window keeps the workspace's undo
// steps with the document when the host goes. A host lives as long as its
// identity key stays the same: the document's id and its extraction's
// creation time.

#include <memory>
#include <string>

#include <QWidget>

#include "app/workspace/DocumentWorkspace.h"

class QUndoStack;

namespace vx {

class LibraryModel;

class WorkspaceHost : public QWidget {
public:
    WorkspaceHost(LibraryModel& library, const StoredDocument& item, QUndoStack* undo,
                  const WorkspaceFactory& makeWorkspace, const DocumentViewFactory& makeView,
                  QWidget* parent = nullptr);
    ~WorkspaceHost() override;

    // "<id>-<creation time in seconds since 1970>".
    static std::string identityKey(const StoredDocument& item);
    const std::string& key() const { return key_; }

    // The record as the library has it now; the workspace takes its library fields.
    void setItem(const StoredDocument& item);
    const StoredDocument& item() const { return item_; }
    DocumentWorkspace* workspace() const { return workspace_.get(); }
    void setUndoStack(QUndoStack* undo);

private:
    StoredDocument item_;
    std::string key_;
    std::shared_ptr<DocumentWorkspace> workspace_;
};

} // namespace vx
