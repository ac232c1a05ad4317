#pragma once

// The coloured symbol of a document's status: rows, tiles, job rows and
// failure rows show it, its title is its tooltip and accessible text.

#include <string>

#include <QColor>
#include <QPalette>
#include <QRectF>

#include "library/LibraryQuery.h"

class QPainter;

namespace vx {

struct StatusBadge {
    DocumentStatus status = DocumentStatus::done;

    static constexpr double side = 14; // the symbol's box, in pixels

    // "hourglass", "exclamationmark.triangle.fill", "checkmark.circle.fill", "xmark.octagon.fill".
    std::string symbol() const;
    // The secondary text colour, orange, green, red.
    QColor colour(const QPalette& palette) const;
    // The status's name with each word capitalised: "Needs Review".
    std::string title() const;
    void paint(QPainter& painter, const QRectF& rect, const QPalette& palette) const;
};

// What a document row or tile shows: Needs Review or Done.
DocumentStatus shownStatus(const StoredDocument& record);

} // namespace vx
