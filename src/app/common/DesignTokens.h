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
    // The warning orange as text (the count of documents to review) and as a
    // symbol (the warning triangle), made deep enough (light enough in the
    // dark) to read on the palette's window and base.
    warningText,
    warningSymbol,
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

// `top` painted over `bottom`, as one opaque colour.
QColor over(const QColor& top, const QColor& bottom);

// The contrast of two opaque colours by their relative luminance, from 1 (the
// same) to 21 (black on white), as the web's accessibility guidelines define it.
double contrastRatio(const QColor& first, const QColor& second);

// The least contrast of text with what it stands on. Text under about 12
// pixels loses much of its colour to smoothing at its edges, so it is held to
// the stricter level.
constexpr double minimumTextContrast = 4.5;
constexpr double smallTextContrast = 7.0;
// The least contrast of a symbol or mark that carries meaning.
constexpr double minimumSymbolContrast = 3.0;

// The palette's text at an opacity over a background (made opaque over the
// palette's base), made stronger where it would fall below `minimum`: first
// towards the full text colour, then on towards black or white, whichever is
// farther from the background. Opaque.
QColor readableText(const QPalette& palette, const QColor& background, double opacity,
                    double minimum = minimumTextContrast);

// `ink`, made opaque over `background`, then darkened on a light background
// (lightened on a dark one) in small steps, its hue kept, until it stands
// `minimum` apart from the background. Opaque.
QColor readableInk(const QColor& ink, const QColor& background, double minimum);

// The palette with a placeholder colour, which the program's hints, counts and
// subtitles use, that reads on both the window and the base of its active and
// inactive groups. A theme's own colour that reads is kept; else the text at
// half opacity, made readable, takes its place. A dark theme may leave it at
// the toolkit's half-opaque black.
QPalette withReadablePlaceholder(QPalette palette);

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
