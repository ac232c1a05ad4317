#pragma once

// What the overlay of one page draws and how it edits the review grid's lines.
// The drawing is a function over a QPainter (tests draw on a QImage); the
// gestures are the overlay's mouse and key handling without the widget. Both
// work in the unrotated page: x and y from 0 to the page's width and height in
// view pixels; the widget turns the painter and the event points for a
// rotated page.

#include <optional>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <Qt>

#include "app/workspace/Workspace.h"

class QPainter;
class QPalette;

namespace vx {

// Everything one draw reads.
struct OverlayScene {
    QSizeF size;
    bool active = false;
    // The reviewed table's box on an active page.
    std::optional<BoundingBox> dimBox;
    bool dark = false;
    bool pulsing = false;
    std::vector<PageHighlight> highlights;
    // Drawn only when active.
    std::optional<GridEdges> edges;
    std::optional<GridEdges::Line> dragging;
    std::optional<GridEdges::Line> selectedLine;
    QColor accent;
    QColor orange;
    QColor purple;
    QColor blue;
    QColor windowBackground;
};

// True when a selected cell was drawn.
bool drawOverlay(QPainter& painter, const OverlayScene& scene);

// The overlay of one page of a workspace: whether it is active, its scene,
// and its gestures. It holds the workspace weakly.
class PageOverlayModel {
public:
    PageOverlayModel(std::weak_ptr<Workspace> workspace, int page);

    int page() const { return page_; }
    // The workspace is reviewing a table whose first page is this one.
    bool isActive() const;
    OverlayScene scene(QSizeF size, const QPalette& palette) const;

    // Points are fractions of the unrotated page; `width` is the page's width
    // in view pixels. Each returns true when the event was taken.
    bool mouseDown(QPointF point, Qt::KeyboardModifiers modifiers, int clickCount, double width);
    bool mouseDragged(QPointF point);
    bool mouseUp();
    bool keyPress(int key, Qt::KeyboardModifiers modifiers, QSizeF size);
    // The cursor over a point while active.
    Qt::CursorShape cursorAt(QPointF point, double width) const;

    const std::optional<GridEdges::Line>& dragging() const { return dragging_; }
    const std::optional<GridEdges::Line>& selectedLine() const { return selectedLine_; }

    // The Tab order: every column edge, then every row edge, wrapping.
    static std::optional<GridEdges::Line> nextLine(const std::optional<GridEdges::Line>& current,
                                                   const std::vector<double>& xs,
                                                   const std::vector<double>& ys, bool backwards);

private:
    GridEdges::Point gridPoint(QPointF point, const GridEdges& edges) const;
    void commit(const GridEdges& edges) const;
    std::optional<GridEdges::Line> validSelection(const GridEdges& edges) const;

    std::weak_ptr<Workspace> workspace_;
    int page_ = 0;
    std::optional<GridEdges::Line> dragging_;
    std::optional<GridEdges::Line> selectedLine_;
};

} // namespace vx
