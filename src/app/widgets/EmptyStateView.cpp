/*
 * Stacks three centred labels between two equal stretches, which keep the group in the middle of
 * whatever height the pane has. The constructor does the styling once and then fills the labels
 * through setContent, which can be called again later to change what is shown. The title and
 * description are read back from their labels; the symbol name is kept separately because the icon
 * label holds only a pixmap.
 */
#include "app/widgets/EmptyStateView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/common/DesignTokens.h"
#include "app/common/Icons.h"

namespace vx {

namespace {
constexpr int symbolSize = 48;
}

EmptyStateView::EmptyStateView(std::string_view title, std::string_view symbol,
                               std::string_view description, QWidget* parent)
    : QWidget(parent)
    , icon_(new QLabel(this))
    , title_(new QLabel(this))
    , description_(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    for (QLabel* label : {icon_, title_, description_}) {
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    QFont titleFont = DesignTokens::font(DesignTokens::Font::sectionTitleFont);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title_->setFont(titleFont);
    description_->setFont(DesignTokens::font(DesignTokens::Font::bodyFont));
    description_->setWordWrap(true);
    QPalette secondary = description_->palette();
    // Text is drawn in the WindowText role, so giving that role the placeholder colour dims the
    // description below the title.
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    description_->setPalette(secondary);
    icon_->setPalette(secondary);
    setContent(title, symbol, description);
}

void EmptyStateView::setContent(std::string_view title, std::string_view symbol,
                                std::string_view description) {
    symbol_ = std::string(symbol);
    // The length is passed because a string_view need not end in a null.
    title_->setText(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    description_->setText(
        QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size())));
    icon_->setPixmap(Icons::icon(symbol).pixmap(symbolSize, symbolSize));
}

QString EmptyStateView::title() const {
    return title_->text();
}

QString EmptyStateView::description() const {
    return description_->text();
}

} // namespace vx
