#include "app/shell/WindowUndo.h"

#include <vector>

#include <QUndoCommand>
#include <QUndoStack>

namespace vx {

namespace {

// Runs a command that an older stack owns. While the history is rebuilt the
// commands are pushed and positioned without running.
class KeptCommand : public QUndoCommand {
public:
    KeptCommand(std::shared_ptr<QUndoStack> owner, QUndoCommand* command,
                std::shared_ptr<bool> rebuilding)
        : owner_(std::move(owner))
        , command_(command)
        , rebuilding_(std::move(rebuilding)) {
        setText(command_->text());
    }

    void undo() override {
        if (!*rebuilding_)
            command_->undo();
    }
    void redo() override {
        if (!*rebuilding_)
            command_->redo();
    }
    const QUndoCommand* command() const { return command_; }

private:
    std::shared_ptr<QUndoStack> owner_;
    QUndoCommand* command_;
    std::shared_ptr<bool> rebuilding_;
};

// A command is obsolete when it, or the command it runs, is marked so.
bool isObsolete(const QUndoCommand* command) {
    if (command->isObsolete())
        return true;
    const auto* kept = dynamic_cast<const KeptCommand*>(command);
    return kept != nullptr && isObsolete(kept->command());
}

} // namespace

WindowUndo::WindowUndo(QObject* parent)
    : QObject(parent)
    , stack_(std::make_shared<QUndoStack>()) {}

WindowUndo::~WindowUndo() = default;

void WindowUndo::dropObsolete() {
    const int count = stack_->count();
    bool anyObsolete = false;
    for (int i = 0; i < count; ++i)
        anyObsolete = anyObsolete || isObsolete(stack_->command(i));
    if (!anyObsolete)
        return;

    const std::shared_ptr<QUndoStack> old = stack_;
    auto rebuilt = std::make_shared<QUndoStack>();
    auto rebuilding = std::make_shared<bool>(true);
    int position = 0;
    for (int i = 0; i < count; ++i) {
        // QUndoStack hands out its commands as const; they are ours to run.
        auto* command = const_cast<QUndoCommand*>(old->command(i));
        if (isObsolete(command))
            continue;
        rebuilt->push(new KeptCommand(old, command, rebuilding));
        if (i < old->index())
            ++position;
    }
    rebuilt->setIndex(position);
    *rebuilding = false;
    stack_ = std::move(rebuilt);
    emit stackReplaced(stack_.get());
}

} // namespace vx
