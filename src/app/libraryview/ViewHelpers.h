#pragma once

// Small helpers the library's views share: text conversion and the secondary
// and tertiary text colours.

#include <string>

#include <QColor>
#include <QPalette>
#include <QString>

#include "app/common/DesignTokens.h"

namespace vx::ViewHelpers {

inline QString q(const std::string& text) {
    return QString::fromStdString(text);
}

inline QColor secondaryText(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::PlaceholderText);
}

// The quietest text. The secondary colour already sits at the least contrast
// text may have, so it is that colour; only symbols are fainter.
inline QColor tertiaryText(const QPalette& palette) {
    return secondaryText(palette);
}

// Fainter than the secondary colour, for symbols beside text.
inline QColor tertiarySymbol(const QPalette& palette) {
    QColor colour = secondaryText(palette);
    colour.setAlphaF(colour.alphaF() * 0.6f);
    return colour;
}

// The colour at the opacity given (0 to 1).
using DesignTokens::withAlpha;

} // namespace vx::ViewHelpers
