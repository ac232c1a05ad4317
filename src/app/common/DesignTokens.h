#pragma once

// The application's shared colours and fonts. Semantic colours come from the
// palette of the application (or of the widget that asks), so they follow a
// light or dark theme; system colours have fixed light and dark values. Fonts
// derive from the application font, the monospaced ones from the system's
// fixed font.

#include <QColor>
#include <QFont>
#include <QPalette>

#include "app/common/CellMarks.h"

namespace vx::DesignTokens {

// True when the window colour's lightness is below half.
bool isDark(const QPalette& palette);
bool isDark(); // of the application palette

enum class Colour {
    accentForeground,
    chipText,
    markLowConfidence,
    markRecovered,
    markEdited,
    statusDone,
    statusWarning,
    statusFailed,
    favoriteStar,
    warningStripFill,
    warningStripEdge,
    noticeStripFill,
    verdictGood,
    verdictGoodFill,
    verdictGoodEdge,
    verdictAttention,
    verdictAttentionFill,
    verdictAttentionEdge,
    stageBackground,
    panelBackground,
    contentBackground,
    separatorLine,
    gridLine,
    headerFill,
    gutterFill,
    thumbnailShadow,
    findHighlight,
    badgeFill,
    tagFill,
};

QColor colour(Colour token, const QPalette& palette);
QColor colour(Colour token); // with the application palette

// The colour with the given opacity (0 to 1).
QColor withAlpha(QColor colour, double alpha);

// The tint of a plain grid cell with these marks.
QColor cellTint(bool dark, CellState state);

enum class Font {
    cellFont,
    cellNumberFont,
    cellHeaderFont,
    gutterFont,
    markFont,
    markBoldFont,
    markSmallFont,
    badgeFont,
    tileCaptionFont,
    captionFont,
    calloutFont,
    bodyFont,
    itemTitleFont,
    sectionTitleFont,
    monoBodyFont,
};

QFont font(Font token);
// The same font in the system's fixed-width family.
QFont monospaced(const QFont& font);

} // namespace vx::DesignTokens
