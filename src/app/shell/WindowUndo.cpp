#include "app/shell/WindowUndo.h"

#include <QMetaObject>
#include <QUndoCommand>
#include <QUndoStack>

#include "app/common/DocumentStep.h"

namespace vx {

namespace {

// Runs a step that an older stack owns. While the history is rebuilt the steps
// are pushed and positioned without running.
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
    const std::shared_ptr<QUndoStack>& owner() const { return owner_; }
    QUndoCommand* command() const { return command_; }

private:
    std::shared_ptr<QUndoStack> owner_;
    QUndoCommand* command_;
    std::shared_ptr<bool> rebuilding_;
};

// A step is obsolete when it, or the step it runs, is marked so.
bool isObsolete(const QUndoCommand* command) {
    if (command->isObsolete())
        return true;
    const auto* kept = dynamic_cast<const KeptCommand*>(command);
    return kept != nullptr && isObsolete(kept->command());
}

std::optional<Uuid> documentOf(const QUndoCommand* command) {
    if (const auto* step = dynamic_cast<const DocumentStep*>(command))
        return step->document();
    return std::nullopt;
}

} // namespace

WindowUndo::WindowUndo(QObject* parent)
    : QObject(parent)
    , stack_(std::make_shared<QUndoStack>()) {}

WindowUndo::~WindowUndo() = default;

WindowUndo::Step WindowUndo::stepAt(int index) const {
    // QUndoStack hands out its commands as const; they are ours to run.
    auto* command = const_cast<QUndoCommand*>(stack_->command(index));
    // A step kept by an earlier rebuild is kept again by its owner, not wrapped twice.
    if (const auto* kept = dynamic_cast<const KeptCommand*>(command))
        return {kept->owner(), kept->command()};
    return {stack_, command};
}

std::vector<QUndoCommand*> WindowUndo::show(const std::optional<Uuid>& document) {
    if (document != shown_) {
        shown_ = document;
        // The user may leave a document in the middle of a step (undoing the
        // move of the shown document to the Trash), or just before one is
        // pushed on the stack the caller already holds (moving it to the
        // Trash): the history is sorted once that is over.
        if (!sortPending_) {
            sortPending_ = true;
            QMetaObject::invokeMethod(this, &WindowUndo::sort, Qt::QueuedConnection);
        }
    }
    std::vector<QUndoCommand*> steps;
    if (!document)
        return steps;
    const auto take = [&](QUndoCommand* command) {
        if (documentOf(command) == document)
            steps.push_back(command);
    };
    for (int i = 0; i < stack_->count(); ++i)
        take(stepAt(i).command);
    if (const auto found = aside_.find(*document); found != aside_.end()) {
        const Aside& aside = found->second;
        for (const auto* kept : {&aside.done, &aside.undone})
            for (const Step& step : *kept)
                take(step.command);
        for (int i = 0; aside.arrivals && i < aside.arrivals->count(); ++i)
            take(const_cast<QUndoCommand*>(aside.arrivals->command(i)));
    }
    return steps;
}

void WindowUndo::sort() {
    sortPending_ = false;
    std::vector<Step> done;
    std::vector<Step> undone;
    bool changed = false;
    for (int i = 0; i < stack_->count(); ++i) {
        const Step step = stepAt(i);
        const bool isDone = i < stack_->index();
        const auto owner = documentOf(step.command);
        if (owner && owner != shown_) {
            Aside& aside = aside_[*owner];
            (isDone ? aside.done : aside.undone).push_back(step);
            changed = true;
        } else {
            (isDone ? done : undone).push_back(step);
        }
    }
    if (const auto found = shown_ ? aside_.find(*shown_) : aside_.end(); found != aside_.end()) {
        const Aside aside = std::move(found->second);
        aside_.erase(found);
        done.insert(done.end(), aside.done.begin(), aside.done.end());
        const int arrived = aside.arrivals ? aside.arrivals->index() : 0;
        for (int i = 0; i < arrived; ++i)
            done.push_back({aside.arrivals, const_cast<QUndoCommand*>(aside.arrivals->command(i))});
        // A step made while the document was away ends what it could redo.
        if (arrived == 0)
            undone.insert(undone.begin(), aside.undone.begin(), aside.undone.end());
        changed = true;
    }
    if (changed)
        rebuild(done, undone);
}

QUndoStack* WindowUndo::stackFor(const Uuid& document) {
    if (document == shown_)
        return stack_.get();
    Aside& aside = aside_[document];
    if (!aside.arrivals)
        aside.arrivals = std::make_shared<QUndoStack>();
    return aside.arrivals.get();
}

void WindowUndo::dropObsolete() {
    const auto current = [](const Step& step) { return !isObsolete(step.command); };
    for (auto& [document, aside] : aside_) {
        std::erase_if(aside.done, [&](const Step& step) { return !current(step); });
        std::erase_if(aside.undone, [&](const Step& step) { return !current(step); });
    }
    bool anyObsolete = false;
    for (int i = 0; i < stack_->count(); ++i)
        anyObsolete = anyObsolete || isObsolete(stack_->command(i));
    if (!anyObsolete)
        return;
    std::vector<Step> done;
    std::vector<Step> undone;
    for (int i = 0; i < stack_->count(); ++i)
        if (const Step step = stepAt(i); current(step))
            (i < stack_->index() ? done : undone).push_back(step);
    rebuild(done, undone);
}

void WindowUndo::rebuild(const std::vector<Step>& done, const std::vector<Step>& undone) {
    const std::shared_ptr<QUndoStack> old = stack_;
    auto rebuilt = std::make_shared<QUndoStack>();
    auto rebuilding = std::make_shared<bool>(true);
    for (const auto* steps : {&done, &undone})
        for (const Step& step : *steps)
            rebuilt->push(new KeptCommand(step.owner, step.command, rebuilding));
    rebuilt->setIndex(static_cast<int>(done.size()));
    *rebuilding = false;
    stack_ = std::move(rebuilt);
    emit stackReplaced(stack_.get());
    // The old stack may be running the step that led here: it goes once that has returned.
    QMetaObject::invokeMethod(
        this, [old] {}, Qt::QueuedConnection);
}

} // namespace vx
