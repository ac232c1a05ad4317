#include "app/shell/WorkspaceHost.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/model/LibraryModel.h"

namespace vx {

namespace {

// Until the document views exist: the document's name in the middle.
QWidget* standInView(const StoredDocument& item, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(item.title()), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

WorkspaceHost::WorkspaceHost(LibraryModel& library, const StoredDocument& item, QUndoStack* undo,
                             const WorkspaceFactory& makeWorkspace,
                             const DocumentViewFactory& makeView, QWidget* parent)
    : QWidget(parent)
    , item_(item)
    , key_(identityKey(item)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The freshest record, and the library's copy of its original.
    const StoredDocument record = library.itemWithID(item.id).value_or(item);
    std::optional<std::filesystem::path> original;
    if (library.store())
        original = library.store()->sourceURL(record);
    QWidget* view = nullptr;
    if (makeWorkspace) {
        QPointer<LibraryModel> model(&library);
        workspace_ = makeWorkspace(record, original, [model](const StoredDocument& changed) {
            if (model)
                model->updateItem(changed);
        });
    }
    if (workspace_) {
        workspace_->setUndoStack(undo);
        if (makeView)
            view = makeView(*workspace_);
    }
    layout->addWidget(view != nullptr ? view : standInView(record, this));
}

WorkspaceHost::~WorkspaceHost() {
    if (workspace_) {
        if (!kept_)
            workspace_->retireUndoSteps();
        // A second OCR pass that outlives the document commits without an undo step.
        workspace_->setUndoStack(nullptr);
    }
    // The document views go before the workspace they show.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

std::string WorkspaceHost::identityKey(const StoredDocument& item) {
    return item.id.text() + "-" +
           QString::number(item.document.createdAt.unixSeconds(), 'g', 17).toStdString();
}

void WorkspaceHost::setItem(const StoredDocument& item) {
    if (item == item_)
        return;
    item_ = item;
    if (workspace_)
        workspace_->mergeLibraryFields(item);
}

std::shared_ptr<DocumentWorkspace> WorkspaceHost::keepWorkspace() {
    kept_ = workspace_ != nullptr;
    return workspace_;
}

void WorkspaceHost::setUndoStack(QUndoStack* undo) {
    if (workspace_)
        workspace_->setUndoStack(undo);
}

} // namespace vx
