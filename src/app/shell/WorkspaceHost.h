#pragma once

// The detail column's host of the one selected document: it builds the
// document's workspace with the library's copy of the original and a persist
// callback into the library, shows it in the document views, passes later
// library changes of the record on, and retires the workspace's undo steps
// when it goes. A host lives as long as its identity key stays the same: the
// document's id and its extraction's creation time.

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
    // Retires the workspace's undo steps, unless the workspace was kept.
    ~WorkspaceHost() override;

    // "<id>-<creation time in seconds since 1970>".
    static std::string identityKey(const StoredDocument& item);
    const std::string& key() const { return key_; }

    // The record as the library has it now; the workspace takes its library fields.
    void setItem(const StoredDocument& item);
    const StoredDocument& item() const { return item_; }
    DocumentWorkspace* workspace() const { return workspace_.get(); }
    void setUndoStack(QUndoStack* undo);
    // The workspace, kept alive with its undo steps past this host, for the
    // host of a new reading of the same document to take them over.
    std::shared_ptr<DocumentWorkspace> keepWorkspace();

private:
    StoredDocument item_;
    std::string key_;
    std::shared_ptr<DocumentWorkspace> workspace_;
    bool kept_ = false;
};

} // namespace vx
