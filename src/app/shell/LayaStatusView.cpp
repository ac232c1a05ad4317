/*
 * Turns the model provider's state into a small toolbar display. A pure function maps the state to
 * a LayaStatusContent, and the widget copies that content onto a bar, a spinner, a label and a
 * retry button that exist from the start and are only shown or hidden. Each layaChanged signal
 * recomputes the whole content from the library, so nothing carries over from the state before.
 */
#include "app/shell/LayaStatusView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include "app/common/DesignTokens.h"
#include "app/common/Icons.h"
#include "app/model/LibraryModel.h"

namespace vx {

namespace {

constexpr int barWidth = 80;
constexpr std::int64_t bytesPerMegabyte = 1'000'000;

LayaStatusContent downloadingContent(const LayaModelProvider::Downloading& state) {
    LayaStatusContent content;
    // Whole decimal megabytes, rounded down: 45,900,000 of 120,000,000 bytes reads "45 of 120 MB".
    content.toolTip = "Downloading the on-device Laya model (" +
                      std::to_string(state.received / bytesPerMegabyte) + " of " +
                      std::to_string(state.total / bytesPerMegabyte) +
                      " MB). Extraction works meanwhile.";
    // Without a known size there is no fraction to show, so a spinner stands in. This also keeps a
    // zero total out of the divisions below and in refresh().
    if (state.total < 1) {
        content.kind = LayaStatusContent::Kind::spinner;
        content.text = "Smart Extract model…";
        return content;
    }
    // The cast cuts off the fraction: 45.9 of 120 million bytes is 38.25 and shows 38%, and 100%
    // appears only once everything is received.
    const auto percent = static_cast<std::int64_t>(static_cast<double>(state.received) * 100.0 /
                                                   static_cast<double>(state.total));
    content.kind = LayaStatusContent::Kind::progress;
    content.text = "Smart Extract model " + std::to_string(percent) + "%";
    content.received = static_cast<double>(state.received);
    content.total = static_cast<double>(state.total);
    return content;
}

} // namespace

LayaStatusContent layaStatusContent(const LayaModelProvider::State& state) {
    if (const auto* downloading = std::get_if<LayaModelProvider::Downloading>(&state))
        return downloadingContent(*downloading);
    if (std::holds_alternative<LayaModelProvider::Loading>(state))
        return {LayaStatusContent::Kind::spinner, "Loading model…", "", std::nullopt, std::nullopt};
    if (const auto* failed = std::get_if<LayaModelProvider::Failed>(&state)) {
        // The message is a sentence of its own inside this one.
        std::string message = failed->message.empty() ? failed->text : failed->message;
        // Trailing stops and spaces go because the text below adds its own full stop: "Connection
        // lost. " becomes "Connection lost".
        while (!message.empty() && (message.back() == '.' || message.back() == ' '))
            message.pop_back();
        // The values are matched by position to kind, text, toolTip, received and total, so
        // reordering the struct's fields would change their meaning here.
        return {LayaStatusContent::Kind::retry, "",
                "Model download failed: " + message + ". Extraction keeps working without it.",
                std::nullopt, std::nullopt};
    }
    // The remaining states give the default content, whose kind is nothing.
    return {};
}

LayaStatusView::LayaStatusView(LibraryModel& library, std::function<void()> retry, QWidget* parent)
    : QWidget(parent)
    , library_(library)
    , bar_(new QProgressBar(this))
    , spinner_(new QProgressBar(this))
    , label_(new QLabel(this))
    , retry_(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    bar_->setFixedWidth(barWidth);
    bar_->setTextVisible(false);
    spinner_->setRange(0, 0); // indeterminate
    spinner_->setFixedWidth(barWidth / 2);
    spinner_->setTextVisible(false);
    label_->setFont(DesignTokens::font(DesignTokens::Font::captionFont));
    retry_->setText(QStringLiteral("Retry model download"));
    retry_->setIcon(Icons::icon("exclamationmark.arrow.circlepath"));
    retry_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar_, 0, Qt::AlignVCenter);
    layout->addWidget(spinner_, 0, Qt::AlignVCenter);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    layout->addWidget(retry_, 0, Qt::AlignVCenter);
    // The callback is moved into the connection and may be empty, in which case a click does
    // nothing.
    connect(retry_, &QToolButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    connect(&library_, &LibraryModel::layaChanged, this, [this] { refresh(); });
    // The signal reports later changes only, so the state at construction is read here.
    refresh();
}

void LayaStatusView::refresh() {
    content_ = layaStatusContent(library_.laya());
    using Kind = LayaStatusContent::Kind;
    bar_->setVisible(content_.kind == Kind::progress);
    spinner_->setVisible(content_.kind == Kind::spinner);
    label_->setVisible(content_.kind == Kind::progress || content_.kind == Kind::spinner);
    retry_->setVisible(content_.kind == Kind::retry);
    label_->setText(QString::fromStdString(content_.text));
    const QString tip = QString::fromStdString(content_.toolTip);
    // After a failure the tip sits on the button. Otherwise it sits on the whole view, where Qt
    // also shows it over children that have no tip of their own.
    setToolTip(content_.kind == Kind::retry ? QString() : tip);
    retry_->setToolTip(content_.kind == Kind::retry ? tip : QString());
    if (content_.kind == Kind::progress) {
        // The bar counts in thousandths, so large byte counts fit an int.
        bar_->setRange(0, 1000);
        // Only progress content fills both optionals, with a total of at least 1, so reading them
        // is valid in this branch alone. For 45.9 of 120 million bytes the value is 382.
        bar_->setValue(static_cast<int>(*content_.received / *content_.total * 1000.0));
    }
}

} // namespace vx
