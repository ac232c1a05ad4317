/*
 * Draws the label's text itself instead of leaving it to QLabel, which keeps the whole text while
 * shownText works out what fits the present width. Painting and the tool tip both take their text
 * from shownText, so they agree on what was cut. The tool tip is worked out again whenever the
 * parts or the size change.
 */
#include "app/widgets/ElidedLabel.h"

#include <QPainter>

namespace vx {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent)
    , mode_(mode) {}

void ElidedLabel::setParts(const QStringList& parts, const QString& separator) {
    parts_ = parts;
    separator_ = separator;
    setText(parts.join(separator));
    updateGeometry();
    updateToolTip();
}

QString ElidedLabel::shownText() const {
    const int width = contentsRect().width();
    const QFontMetrics metrics = fontMetrics();
    if (parts_.size() > 1 && metrics.horizontalAdvance(text()) > width) {
        // Starts one part short, since the full text was just found too wide. A lone first part is
        // returned even when it doesn't fit, and elidedText then shortens it.
        for (qsizetype count = parts_.size() - 1; count >= 1; --count) {
            const QString shown = parts_.first(count).join(separator_);
            if (metrics.horizontalAdvance(shown) <= width || count == 1)
                return metrics.elidedText(shown, mode_, width);
        }
    }
    return metrics.elidedText(text(), mode_, width);
}

QSize ElidedLabel::minimumSizeHint() const {
    const int height = QLabel::minimumSizeHint().height();
    if (parts_.size() < 2)
        return {0, height};
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(parts_.first()) + margins.left() + margins.right() + 1,
            height};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip() {
    // Without parts, a tool tip set by the caller stays untouched.
    if (!parts_.isEmpty())
        setToolTip(shownText() == text() ? QString() : text());
}

} // namespace vx
