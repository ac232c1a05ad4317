/*
 * Draws a named icon in a single colour: the icon is fetched as a pixmap at the device's
 * resolution, filled with the colour, and drawn into the largest centred square of the rectangle.
 */
#include "app/libraryview/Symbols.h"

#include <cmath>

#include <QPainter>
#include <QPixmap>

#include "app/common/Icons.h"

namespace vx::Symbols {

void paint(QPainter& painter, const QRectF& rect, std::string_view symbol, const QColor& colour) {
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up, so that a tiny side still gives one pixel: 14 at a ratio of 1.25 is 17.5, hence
    // 18.
    const int pixels = static_cast<int>(std::ceil(side * ratio));
    QPixmap pixmap = Icons::icon(symbol).pixmap(pixels, pixels);
    if (pixmap.isNull())
        return;
    {
        QPainter tint(&pixmap);
        // SourceIn keeps the pixmap's own opacity and replaces its colour, so the icon's shape and
        // soft edges survive the fill.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pixmap.rect(), colour);
    }
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

} // namespace vx::Symbols
