#pragma once

// The on-device model's state in the main window's toolbar: progress while it
// downloads or loads, a retry button after a failure, nothing when it is idle
// or ready.

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "laya/LayaModelProvider.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace vx {

// What the view shows for a state.
struct LayaStatusContent {
    enum class Kind { nothing, progress, spinner, retry };
    Kind kind = Kind::nothing;
    std::string text;               // beside the progress bar or spinner
    std::string toolTip;            // the help text
    std::optional<double> received; // the bar's value out of `total`
    std::optional<double> total;
    friend bool operator==(const LayaStatusContent&, const LayaStatusContent&) = default;
};
LayaStatusContent layaStatusContent(const LayaModelProvider::State& state);

class LibraryModel;

class LayaStatusView : public QWidget {
public:
    // `retry` starts the shared provider's preparation again.
    LayaStatusView(LibraryModel& library, std::function<void()> retry, QWidget* parent = nullptr);

    const LayaStatusContent& content() const { return content_; }
    // False for idle and ready; the toolbar hides the item then.
    bool showsSomething() const { return content_.kind != LayaStatusContent::Kind::nothing; }
    QToolButton* retryButton() const { return retry_; }

private:
    void refresh();

    LibraryModel& library_;
    LayaStatusContent content_;
    QProgressBar* bar_;
    QProgressBar* spinner_;
    QLabel* label_;
    QToolButton* retry_;
};

} // namespace vx
