/*
 * Turns colour and font tokens into concrete values. They are worked out from the palette or the
 * application font on request and nothing is cached, so a changed theme shows at the next call.
 * Palette roles supply the neutral colours, fixed light and dark pairs the signal colours, and
 * `isDark` picks from the pair. Where a colour has to be readable, it is flattened to an opaque
 * one by `over`, measured by `contrastRatio` and moved in steps towards black or white until it
 * meets the minimum.
 */
#include "app/common/DesignTokens.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QGuiApplication>

namespace vx::DesignTokens {

namespace {

// The fixed system colours, light and dark.
enum class System { orange, purple, blue, green, red, yellow };

QColor systemColour(System which, bool dark) {
    switch (which) {
    case System::orange:
        return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case System::purple:
        return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    case System::blue:
        return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case System::green:
        return dark ? QColor(48, 209, 88) : QColor(40, 205, 65);
    case System::red:
        return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case System::yellow:
        return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    }
    return {};
}

// Scales the alpha the colour already has, where `withAlpha` replaces it: a half-opaque label at
// 0.12 ends at 0.06.
QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(static_cast<double>(colour.alphaF()) * opacity));
    return colour;
}

// Reads the Active group by name, so a palette whose current group is inactive or disabled gives
// the same colour.
QColor secondaryLabel(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::PlaceholderText);
}

// Black or white, whichever stands farther from the ground.
QColor extremeFor(const QColor& ground) {
    // Black gives (L + 0.05) / 0.05 and white 1.05 / (L + 0.05), so black wins once the ground's
    // luminance L passes about 0.18; a tie goes to white. The winner reaches at least about 4.58
    // on any opaque ground, so a minimum of 4.5 can be met everywhere, but one of 7 cannot.
    return contrastRatio(Qt::black, ground) > contrastRatio(Qt::white, ground) ? QColor(Qt::black)
                                                                               : QColor(Qt::white);
}

// The ink readable on both the window and the base of the palette.
QColor readableOnPalette(const QColor& ink, const QPalette& palette, double minimum) {
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // A theme may have a translucent base; contrast is measured between opaque colours, so it is
    // flattened over the window first.
    const QColor base = over(palette.color(QPalette::Active, QPalette::Base), window);
    const QColor onWindow = readableInk(ink, window, minimum);
    // The second pass starts from the first one's result and leaves it alone if it already reads
    // on the base. When window and base are both light or both dark, it carries on towards the
    // same extreme.
    return readableInk(onWindow, base, minimum);
}

QColor separator(const QPalette& palette) {
    return palette.color(QPalette::Mid);
}

QFont applicationFont() {
    return QGuiApplication::font();
}

// The grid's fixed sizes are in the design's points, which are logical
// pixels: a 12-point cell font is 12 pixels high at a scale of 1.
QFont sized(QFont font, int points, QFont::Weight weight) {
    // A pixel size replaces any point size, so these fonts take the family of the application font
    // but not its size.
    font.setPixelSize(points);
    font.setWeight(weight);
    return font;
}

// Text styles relative to the application font, as the platform's styles are
// relative to its body size.
QFont styled(double offset, QFont::Weight weight) {
    QFont font = applicationFont();
    // `pointSizeF` is -1 for a font whose size was set in pixels; 10 points then stand in as the
    // base.
    const double base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    // The floor keeps small styles legible: a base of 7 with an offset of -2 gives 6, not 5.
    font.setPointSizeF(std::max(6.0, base + offset));
    font.setWeight(weight);
    return font;
}

} // namespace

bool isDark(const QPalette& palette) {
    return static_cast<double>(palette.color(QPalette::Window).lightnessF()) < 0.5;
}

bool isDark() {
    return isDark(QGuiApplication::palette());
}

// The palette passed in decides both the roles and the light or dark variant, so a widget with its
// own palette gets a matching set. The switch has no default case, which lets a compiler warn
// about a token added without a colour.
QColor colour(Colour token, const QPalette& palette) {
    const bool dark = isDark(palette);
    switch (token) {
    case Colour::accentForeground:
        return palette.color(QPalette::Active, QPalette::Highlight);
    case Colour::chipText: {
        // The accent, deepened (lightened in the dark) to read on its own tint.
        const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
        // The factors are percentages applied to the HSV value: 160 divides it by 1.6, so 240
        // becomes 150, and 150 multiplies it by 1.5.
        return dark ? accent.lighter(150) : accent.darker(160);
    }
    case Colour::markLowConfidence:
    case Colour::statusWarning:
    case Colour::verdictAttention:
        return systemColour(System::orange, dark);
    case Colour::warningText:
        // The light orange has a contrast of only about 2.2 on white, so it is deepened to 4.5
        // here and to 3 for the symbol below. The plain orange above is returned without any such
        // check.
        return readableOnPalette(systemColour(System::orange, dark), palette, minimumTextContrast);
    case Colour::warningSymbol:
        return readableOnPalette(systemColour(System::orange, dark), palette,
                                 minimumSymbolContrast);
    case Colour::markRecovered:
        return systemColour(System::purple, dark);
    case Colour::markEdited:
        return systemColour(System::blue, dark);
    case Colour::statusDone:
        // The light green reaches only about 2.1 on white, short of the 3 that a symbol needs;
        // `verdictGood` keeps the fixed green.
        return readableOnPalette(systemColour(System::green, dark), palette, minimumSymbolContrast);
    case Colour::verdictGood:
        return systemColour(System::green, dark);
    case Colour::statusFailed:
        return systemColour(System::red, dark);
    case Colour::favoriteStar:
        return systemColour(System::yellow, dark);
    case Colour::warningStripFill:
    case Colour::verdictAttentionFill:
        return withOpacity(systemColour(System::orange, dark), 0.08);
    case Colour::warningStripEdge:
    case Colour::verdictAttentionEdge:
        return withOpacity(systemColour(System::orange, dark), 0.3);
    case Colour::noticeStripFill:
        // The opacity multiplies the placeholder's own: a half-opaque placeholder gives a fill of
        // 0.03.
        return withOpacity(secondaryLabel(palette), 0.06);
    case Colour::verdictGoodFill:
        return withOpacity(systemColour(System::green, dark), 0.08);
    case Colour::verdictGoodEdge:
        return withOpacity(systemColour(System::green, dark), 0.3);
    case Colour::stageBackground:
        return palette.color(QPalette::Dark);
    case Colour::panelBackground:
        return palette.color(QPalette::Window);
    case Colour::contentBackground:
        return palette.color(QPalette::Base);
    case Colour::separatorLine:
        return separator(palette);
    case Colour::gridLine:
        return withOpacity(separator(palette), 0.6);
    case Colour::headerFill:
        return withOpacity(palette.color(QPalette::Text), 0.08);
    case Colour::gutterFill:
        return withOpacity(palette.color(QPalette::Text), 0.03);
    case Colour::thumbnailShadow:
        // An alpha of 38 out of 255 is about 15 percent black, the same in light and dark.
        return QColor(0, 0, 0, 38);
    case Colour::findHighlight:
        return systemColour(System::yellow, dark);
    case Colour::badgeFill:
        return withOpacity(secondaryLabel(palette), 0.12);
    case Colour::tagFill:
        return withOpacity(secondaryLabel(palette), 0.1);
    }
    // Reached only by a value that is no enumerator; the result is an invalid QColor.
    return {};
}

QColor colour(Colour token) {
    return colour(token, QGuiApplication::palette());
}

// Sets the alpha outright, whatever the colour had before, which lets the stepping loops below use
// it as a mixing weight.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// The alpha of `bottom` is ignored, so it must already be opaque; that is why callers flatten from
// the lowest layer upwards. Black at 0.25 over white gives 0 * 0.25 + 1 * 0.75 = 0.75 in each
// channel.
QColor over(const QColor& top, const QColor& bottom) {
    const double alpha = static_cast<double>(top.alphaF());
    const auto mix = [alpha](float upper, float lower) {
        return static_cast<double>(upper) * alpha + static_cast<double>(lower) * (1 - alpha);
    };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
                            static_cast<float>(mix(top.greenF(), bottom.greenF())),
                            static_cast<float>(mix(top.blueF(), bottom.blueF())));
}

// Alpha plays no part, so translucent colours go through `over` first. Channels are made linear
// before they are weighted, and taking the larger luminance on top makes the order of the
// arguments irrelevant. White and black give 1.05 / 0.05 = 21; the 0.05 also keeps the divisor
// above zero.
double contrastRatio(const QColor& first, const QColor& second) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](float channel) {
            const double value = static_cast<double>(channel);
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableInk(const QColor& ink, const QColor& background, double minimum) {
    const QColor ground = over(background, Qt::white);
    const QColor start = over(ink, ground);
    // The direction is fixed once from the ground. Step 0 tries the ink as it is, so an ink that
    // already reads comes back unchanged apart from rounding. Contrast is measured after that
    // rounding, since a colour just above the minimum could drop below it once rounded.
    const QColor extreme = extremeFor(ground);
    // In whole 8-bit channels, as the screen shows it.
    for (double step = 0; step <= 1; step += 0.05)
        if (const QColor shown(over(withAlpha(extreme, step), start).rgb());
            contrastRatio(shown, ground) >= minimum)
            return shown;
    // Reached when no step met the minimum, as with 7 on a middle grey. Repeated additions of 0.05
    // also need not land exactly on 1, so the pure extreme is returned here.
    return extreme;
}

QColor readableText(const QPalette& palette, const QColor& background, double opacity,
                    double minimum) {
    const QColor ground = over(background, palette.color(QPalette::Base));
    QColor text = palette.color(QPalette::Active, QPalette::Text);
    // Both loops measure against the same flattened ground, so the first colour to pass is the
    // quietest step that reads.
    const auto readable = [&ground, minimum](const QColor& colour) {
        return contrastRatio(colour, ground) >= minimum;
    };
    // In small steps, so the text stays as quiet as the contrast allows.
    for (double strength = std::clamp(opacity, 0.0, 1.0); strength < 1; strength += 0.05)
        if (const QColor shown = over(withAlpha(text, strength), ground); readable(shown))
            return shown;
    // The first loop stops short of full strength: from 0.5 it tries 0.55, 0.6 and so on, and an
    // opacity of 1 skips it. Step 0 of the next loop therefore tests the full text colour before
    // any black or white is mixed in.
    text = over(text, ground);
    const QColor extreme = extremeFor(ground);
    for (double step = 0; step <= 1; step += 0.05)
        if (const QColor shown = over(withAlpha(extreme, step), text); readable(shown))
            return shown;
    return extreme;
}

QPalette withReadablePlaceholder(QPalette palette) {
    // The disabled group is left as it is.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor window = palette.color(group, QPalette::Window);
        const QColor base = over(palette.color(group, QPalette::Base), window);
        // The lesser contrast of a colour on the window and on the base.
        const auto least = [&window, &base](const QColor& colour) {
            return std::min(contrastRatio(over(colour, window), window),
                            contrastRatio(over(colour, base), base));
        };
        if (least(palette.color(group, QPalette::PlaceholderText)) >= minimumTextContrast)
            continue;
        // `readableText` takes its ink from the Active group, so this group's text is put there in
        // a copy; the palette to be returned keeps its own Active text.
        QPalette shown = palette;
        shown.setColor(QPalette::Active, QPalette::Text, palette.color(group, QPalette::Text));
        // Starts invalid so that the first candidate is taken. A colour fitted to the window may
        // still fail on the base, so the one fitted to the base is tried too, and the better worst
        // case wins even if neither reaches the minimum on both.
        QColor best;
        for (const QColor& ground : {window, base}) {
            const QColor candidate = readableText(shown, ground, 0.5);
            if (!best.isValid() || least(candidate) > least(best))
                best = candidate;
            if (least(best) >= minimumTextContrast)
                break;
        }
        palette.setColor(group, QPalette::PlaceholderText, best);
    }
    return palette;
}

// The hues match those `colour` gives for the edited, low-confidence and recovered marks; change
// them together. With no mark the cell is fully transparent and the opacity of the specification
// is not used.
QColor cellTint(bool dark, CellState state) {
    const CellTint tint = cellTintSpec(dark, state);
    System which = System::blue;
    switch (tint.colour) {
    case MarkColour::none:
        return QColor(Qt::transparent);
    case MarkColour::edited:
        which = System::blue;
        break;
    case MarkColour::lowConfidence:
        which = System::orange;
        break;
    case MarkColour::recovered:
        which = System::purple;
        break;
    }
    return withOpacity(systemColour(which, dark), tint.opacity);
}

// A QFont has its size in pixels or in points and reports -1 for the other, so whichever is set is
// carried over. Only size and weight are copied; italics and other traits are not.
QFont monospaced(const QFont& font) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font.pixelSize() > 0)
        fixed.setPixelSize(font.pixelSize());
    else if (font.pointSizeF() > 0)
        fixed.setPointSizeF(font.pointSizeF());
    fixed.setWeight(font.weight());
    return fixed;
}

// Fonts from `sized` keep fixed pixel sizes, while those from `styled` grow and shrink with the
// application font.
QFont font(Font token) {
    switch (token) {
    case Font::cellFont:
        return sized(applicationFont(), 12, QFont::Normal);
    case Font::cellNumberFont:
        return monospaced(sized(applicationFont(), 12, QFont::Normal));
    case Font::cellHeaderFont:
        return sized(applicationFont(), 12, QFont::DemiBold);
    case Font::gutterFont:
        return monospaced(sized(applicationFont(), 10, QFont::Normal));
    case Font::markFont:
        return sized(applicationFont(), 8, QFont::Normal);
    case Font::markBoldFont:
        return sized(applicationFont(), 8, QFont::DemiBold);
    case Font::markSmallFont:
        return sized(applicationFont(), 7, QFont::DemiBold);
    case Font::badgeFont:
    case Font::tileCaptionFont:
        return styled(-2, QFont::Medium);
    case Font::captionFont:
        return styled(-2, QFont::Normal);
    case Font::calloutFont:
        return styled(-1, QFont::Normal);
    case Font::bodyFont:
        return styled(0, QFont::Normal);
    case Font::itemTitleFont:
        return styled(0, QFont::Medium);
    case Font::sectionTitleFont:
        return styled(0, QFont::DemiBold);
    case Font::monoBodyFont:
        return monospaced(styled(0, QFont::Normal));
    }
    return applicationFont();
}

} // namespace vx::DesignTokens
