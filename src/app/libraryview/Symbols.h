#pragma once

// Symbols drawn in one colour: the icon of the symbol name, recoloured.

#include <string_view>

#include <QColor>
#include <QRectF>

class QPainter;

namespace vx::Symbols {

// Draws the symbol fitted into the rectangle, centred, in the colour.
void paint(QPainter& painter, const QRectF& rect, std::string_view symbol, const QColor& colour);

} // namespace vx::Symbols
