/*
 * Maps a document's status to a symbol name, a colour and a title; paint hands the first two to
 * Symbols::paint. Nothing is cached: each call works from the status held and, for the colour,
 * from the palette passed in, so a change of palette shows at the next paint.
 */
#include "app/libraryview/StatusBadge.h"

#include <cctype>

#include "app/common/DesignTokens.h"
#include "app/libraryview/Symbols.h"
#include "app/libraryview/ViewHelpers.h"

namespace vx {

using namespace ViewHelpers;

std::string StatusBadge::symbol() const {
    switch (status) {
    case DocumentStatus::processing:
        return "hourglass";
    case DocumentStatus::needsReview:
        return "exclamationmark.triangle.fill";
    case DocumentStatus::done:
        return "checkmark.circle.fill";
    case DocumentStatus::failed:
        return "xmark.octagon.fill";
    }
    return {};
}

QColor StatusBadge::colour(const QPalette& palette) const {
    switch (status) {
    case DocumentStatus::processing:
        return secondaryText(palette);
    case DocumentStatus::needsReview:
        return DesignTokens::colour(DesignTokens::Colour::warningSymbol, palette);
    case DocumentStatus::done:
        return DesignTokens::colour(DesignTokens::Colour::statusDone, palette);
    case DocumentStatus::failed:
        return DesignTokens::colour(DesignTokens::Colour::statusFailed, palette);
    }
    return {};
}

std::string StatusBadge::title() const {
    std::string text(toRaw(status));
    bool wordStart = true;
    for (char& c : text) {
        // Only the letters a to z are raised, and only at the start or after a space: "needs
        // review" becomes "Needs Review", while a letter after a hyphen stays as it is.
        if (wordStart && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        wordStart = c == ' ';
    }
    return text;
}

void StatusBadge::paint(QPainter& painter, const QRectF& rect, const QPalette& palette) const {
    Symbols::paint(painter, rect, symbol(), colour(palette));
}

DocumentStatus shownStatus(const StoredDocument& record) {
    // Processing and failed are never returned here: a record that needs no review counts as done.
    return LibraryQuery::needsReview(record) ? DocumentStatus::needsReview : DocumentStatus::done;
}

} // namespace vx
