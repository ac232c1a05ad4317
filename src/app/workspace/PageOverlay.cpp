/*
 * Paints highlights and the table grid over one page and turns mouse and key input into grid
 * edits. PageOverlayModel::scene gathers what is to be shown into an OverlayScene, and drawOverlay
 * paints from that alone, without reaching the workspace. The input methods that edit copy the
 * workspace's edges, change the copy and set it back, so the workspace holds the current grid.
 * Between events the model remembers the selected line and the line being dragged, both as indexes
 * into those edges. A drag runs from mouseDown through mouseDragged to mouseUp.
 */
#include "app/workspace/PageOverlay.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include "app/common/DesignTokens.h"
#include "platform/settings/Settings.h"

namespace vx {

namespace {

constexpr double dimGrowth = 0.012;
// Divided by the page's shown width to give a fraction: on a page 600 wide the tolerance is 0.01.
constexpr double hitPoints = 6;
// Measured from the line's end to the handle's centre; with a radius of 4 this leaves a gap of 3.
constexpr double handleOffset = 7;
constexpr double handleDiameter = 8;

QRectF viewRect(const BoundingBox& box, QSizeF size) {
    return {box.x * size.width(), box.y * size.height(), box.width * size.width(),
            box.height * size.height()};
}

using DesignTokens::withAlpha;

// drewCell is set when a cell is painted and is not cleared here, so it gathers over all the
// highlights of one pass.
void drawHighlight(QPainter& painter, const PageHighlight& highlight, const OverlayScene& scene,
                   bool& drewCell) {
    using Kind = PageHighlight::Kind;
    QRectF r = viewRect(highlight.box, scene.size);
    painter.setBrush(Qt::NoBrush);
    switch (highlight.kind) {
    case Kind::table:
        break;
    case Kind::selectedTable:
        // While the page is under review, the dimming and the grid point out the table instead.
        if (scene.active)
            break;
        painter.fillRect(r, withAlpha(scene.accent, 0.04));
        painter.setPen(QPen(withAlpha(scene.accent, 0.7), 1.5));
        painter.drawRoundedRect(r, 3, 3);
        break;
    case Kind::cell:
        // Each side moves out by 7.5 per cent, so a box 100 wide is drawn 115 wide around the same
        // centre.
        if (scene.pulsing)
            r.adjust(-0.075 * r.width(), -0.075 * r.height(), 0.075 * r.width(),
                     0.075 * r.height());
        painter.fillRect(r, withAlpha(scene.accent, 0.18));
        painter.setPen(QPen(scene.accent, 2));
        painter.drawRect(r);
        drewCell = true;
        break;
    case Kind::lowConfidence:
        painter.fillRect(r, withAlpha(scene.orange, 0.1));
        painter.fillRect(QRectF(r.left(), r.bottom() - 0.5, r.width(), 1.5), scene.orange);
        break;
    case Kind::recovered: {
        QPen pen(scene.purple, 1);
        // Dashes are counted in pen widths, here 1, giving 2 drawn and 2 left out.
        pen.setDashPattern({2, 2});
        pen.setDashOffset(0);
        painter.setPen(pen);
        painter.drawRect(r);
        break;
    }
    case Kind::userEdit:
        painter.setPen(QPen(scene.blue, 1));
        painter.drawRect(r);
        break;
    case Kind::line:
        painter.fillRect(r, withAlpha(scene.accent, 0.16));
        painter.fillRect(QRectF(r.left() - 4, r.top(), 2, r.height()), scene.accent);
        break;
    case Kind::furniture:
        painter.fillRect(r, withAlpha(scene.windowBackground, 0.55));
        break;
    }
}

void drawLine(QPainter& painter, const OverlayScene& scene, GridEdges::Point start,
              GridEdges::Point end, bool highlighted, bool outer) {
    const QPointF a(start.x * scene.size.width(), start.y * scene.size.height());
    const QPointF b(end.x * scene.size.width(), end.y * scene.size.height());
    const double width = highlighted ? 2.5 : outer ? 1.5 : 1.0;
    const double opacity = highlighted ? 1.0 : outer ? 0.9 : 0.7;
    painter.setPen(QPen(withAlpha(scene.accent, opacity), width));
    painter.drawLine(a, b);
    const QPointF delta = b - a;
    // The length is at least 1 so that a line whose ends coincide does not divide by zero. The
    // handles sit beyond the ends: a vertical line from 0 to 200 has them at -7 and 207.
    const double length = std::max(std::hypot(delta.x(), delta.y()), 1.0);
    const QPointF direction = delta / length;
    painter.setPen(QPen(scene.accent, 1));
    painter.setBrush(withAlpha(Qt::white, 0.9));
    for (const QPointF centre : {a - direction * handleOffset, b + direction * handleOffset})
        painter.drawEllipse(centre, handleDiameter / 2, handleDiameter / 2);
    painter.setBrush(Qt::NoBrush);
}

} // namespace

// The paint order matters: the dimming goes under the highlights and the grid lies on top, so its
// lines and handles stay visible. The painter's state is restored for the caller. The result tells
// whether a cell highlight was among those drawn.
bool drawOverlay(QPainter& painter, const OverlayScene& scene) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (scene.active && scene.dimBox) {
        const BoundingBox& box = *scene.dimBox;
        QPainterPath path;
        path.addRect(QRectF(QPointF(0, 0), scene.size));
        // Under the odd-even rule the inner rectangle becomes a hole in the outer one, so the
        // table stays bright. A box from 0.2 with width 0.5 opens a hole from 0.188 with width
        // 0.524.
        path.addRect(QRectF((box.x - dimGrowth) * scene.size.width(),
                            (box.y - dimGrowth) * scene.size.height(),
                            (box.width + 2 * dimGrowth) * scene.size.width(),
                            (box.height + 2 * dimGrowth) * scene.size.height()));
        path.setFillRule(Qt::OddEvenFill);
        painter.fillPath(path, QColor::fromRgbF(0, 0, 0, scene.dark ? 0.45f : 0.35f));
    }
    bool drewCell = false;
    for (const PageHighlight& highlight : scene.highlights)
        drawHighlight(painter, highlight, scene, drewCell);
    if (scene.active && scene.edges) {
        const GridEdges& edges = *scene.edges;
        auto marked = [&](const GridEdges::Line& line) {
            return scene.dragging == line || scene.selectedLine == line;
        };
        const int columns = static_cast<int>(edges.xs.size());
        for (int index = 0; index < columns; ++index) {
            const auto [start, end] = edges.columnLine(index);
            drawLine(painter, scene, start, end, marked(GridEdges::Vertical{index}),
                     index == 0 || index == columns - 1);
        }
        const int rows = static_cast<int>(edges.ys.size());
        for (int index = 0; index < rows; ++index) {
            const auto [start, end] = edges.rowLine(index);
            drawLine(painter, scene, start, end, marked(GridEdges::Horizontal{index}),
                     index == 0 || index == rows - 1);
        }
    }
    painter.restore();
    return drewCell;
}

// The weak pointer keeps the overlay from holding the workspace alive. Methods lock it for each
// use and do without it once it is gone.
PageOverlayModel::PageOverlayModel(std::weak_ptr<Workspace> workspace, int page)
    : workspace_(std::move(workspace))
    , page_(page) {}

bool PageOverlayModel::isActive() const {
    const auto workspace = workspace_.lock();
    return workspace && workspace->isReviewing() && workspace->reviewPage() == page_;
}

OverlayScene PageOverlayModel::scene(QSizeF size, const QPalette& palette) const {
    OverlayScene scene;
    scene.size = size;
    const auto workspace = workspace_.lock();
    if (!workspace)
        return scene;
    using DesignTokens::Colour;
    scene.accent = palette.color(QPalette::Highlight);
    scene.orange = DesignTokens::colour(Colour::markLowConfidence, palette);
    scene.purple = DesignTokens::colour(Colour::markRecovered, palette);
    scene.blue = DesignTokens::colour(Colour::markEdited, palette);
    scene.windowBackground = palette.color(QPalette::Window);
    scene.dark = DesignTokens::isDark(palette);
    scene.active = isActive();
    if (scene.active) {
        if (auto table = workspace->tableWithID(workspace->reviewTable()))
            scene.dimBox = workspace->tableBox(*table, page_);
        scene.edges = workspace->edges();
    }
    const Settings* settings = workspace->services().settings;
    const bool still = settings && reduceMotion(*settings);
    const double now = workspace->services().uptime ? workspace->services().uptime() : 0;
    // With reduced motion the cell is not enlarged at all; otherwise it stays enlarged until the
    // clock reaches pulseUntil.
    scene.pulsing = !still && now < workspace->pulseUntil();
    scene.highlights = workspace->cachedHighlights(page_);
    scene.dragging = dragging_;
    scene.selectedLine = selectedLine_;
    return scene;
}

// Mouse positions are fractions of the page, while lines are found and moved in the grid's own
// coordinates.
GridEdges::Point PageOverlayModel::gridPoint(QPointF point, const GridEdges& edges) const {
    return edges.pageToGrid({point.x(), point.y()});
}

// For edits done in one step. The edges are stored before moveGridLine runs; a drag spreads the
// same two calls over mouseDragged and mouseUp.
void PageOverlayModel::commit(const GridEdges& edges) const {
    if (auto workspace = workspace_.lock()) {
        workspace->setEdges(edges);
        workspace->moveGridLine();
    }
}

// A remembered index can lie past the end once the edges have changed, so it is checked against
// the current count. A selection out of range reads as none, but selectedLine_ itself is left as
// it is.
std::optional<GridEdges::Line> PageOverlayModel::validSelection(const GridEdges& edges) const {
    if (!selectedLine_)
        return std::nullopt;
    if (const auto* vertical = std::get_if<GridEdges::Vertical>(&*selectedLine_))
        return vertical->index >= 0 && vertical->index < static_cast<int>(edges.xs.size())
                   ? selectedLine_
                   : std::nullopt;
    const auto& horizontal = std::get<GridEdges::Horizontal>(*selectedLine_);
    return horizontal.index >= 0 && horizontal.index < static_cast<int>(edges.ys.size())
               ? selectedLine_
               : std::nullopt;
}

// True means the press was taken. On an active page with a grid that includes a press that hits no
// line, which just clears the selection.
bool PageOverlayModel::mouseDown(QPointF point, Qt::KeyboardModifiers modifiers, int clickCount,
                                 double width) {
    const auto workspace = workspace_.lock();
    if (!isActive() || !workspace || !workspace->edges())
        return false;
    GridEdges edges = *workspace->edges();
    const GridEdges::Point p = gridPoint(point, edges);
    const ReviewTool tool = workspace->reviewTool();
    if (modifiers.testFlag(Qt::AltModifier) || tool == ReviewTool::addColumn ||
        tool == ReviewTool::addRow) {
        // Alt alone or the column tool adds a column edge; Shift or the row tool makes it a row
        // edge. The selection moves to the new line if one was inserted, else it stays.
        if (modifiers.testFlag(Qt::ShiftModifier) || tool == ReviewTool::addRow) {
            if (auto index = edges.insertRowEdge(p.y))
                selectedLine_ = GridEdges::Horizontal{*index};
        } else if (auto index = edges.insertColumnEdge(p.x)) {
            selectedLine_ = GridEdges::Vertical{*index};
        }
        commit(edges);
        return true;
    }
    selectedLine_ = edges.lineNear(p, hitPoints / std::max(width, 1.0));
    if (!selectedLine_)
        return true;
    if (clickCount == 2 || tool == ReviewTool::erase) {
        if (const auto* vertical = std::get_if<GridEdges::Vertical>(&*selectedLine_))
            edges.removeColumnEdge(vertical->index);
        else
            edges.removeRowEdge(std::get<GridEdges::Horizontal>(*selectedLine_).index);
        // Removing a line shifts the indexes after it, so the old selection could point at a
        // different line. This press starts no drag.
        selectedLine_.reset();
        commit(edges);
        return true;
    }
    dragging_ = selectedLine_;
    return true;
}

// The edge goes to the pointer's position rather than by a difference from the last one, so errors
// do not add up over a long drag. moveGridLine waits for mouseUp.
bool PageOverlayModel::mouseDragged(QPointF point) {
    const auto workspace = workspace_.lock();
    if (!workspace || !workspace->edges() || !dragging_)
        return false;
    GridEdges edges = *workspace->edges();
    const GridEdges::Point p = gridPoint(point, edges);
    if (const auto* vertical = std::get_if<GridEdges::Vertical>(&*dragging_))
        edges.moveColumnEdge(vertical->index, p.x);
    else
        edges.moveRowEdge(std::get<GridEdges::Horizontal>(*dragging_).index, p.y);
    workspace->setEdges(edges);
    return true;
}

bool PageOverlayModel::mouseUp() {
    if (!dragging_)
        return false;
    // Cleared before the workspace is reached, so the drag ends even when the workspace is gone.
    dragging_.reset();
    if (auto workspace = workspace_.lock())
        workspace->moveGridLine();
    return true;
}

bool PageOverlayModel::keyPress(int key, Qt::KeyboardModifiers modifiers, QSizeF size) {
    const auto workspace = workspace_.lock();
    if (!isActive() || !workspace || !workspace->edges() || workspace->editingCell())
        return false;
    // The keypad modifier is not tested, because macOS sets it on plain arrow keys.
    if (modifiers.testAnyFlags(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // In view pixels: on a page 500 wide, Shift with an arrow moves a column line by 0.02.
    const double step = modifiers.testFlag(Qt::ShiftModifier) ? 10 : 1;
    GridEdges edges = *workspace->edges();
    const auto selection = validSelection(edges);
    // An arrow nudges the selected line of its axis, else the first inner one
    // (the only one of one or two), by the step in page fractions.
    auto nudge = [&](bool vertical, double sign) {
        const std::vector<double>& positions = vertical ? edges.xs : edges.ys;
        int index = 0;
        // True when the selected line lies on the axis being nudged. With no such line and xs of
        // 0.1, 0.4 and 0.9, the Right key on a page 500 wide picks index 1 and moves it to 0.402.
        if (selection && std::holds_alternative<GridEdges::Vertical>(*selection) == vertical)
            index = vertical ? std::get<GridEdges::Vertical>(*selection).index
                             : std::get<GridEdges::Horizontal>(*selection).index;
        else if (positions.size() >= 3)
            index = 1;
        else if (positions.empty())
            return false;
        const double length = vertical ? size.width() : size.height();
        const double moved =
            positions[static_cast<std::size_t>(index)] + sign * step / std::max(length, 1.0);
        if (vertical) {
            edges.moveColumnEdge(index, moved);
            // Selecting the nudged line lets the next press move the same one.
            selectedLine_ = GridEdges::Vertical{index};
        } else {
            edges.moveRowEdge(index, moved);
            selectedLine_ = GridEdges::Horizontal{index};
        }
        commit(edges);
        return true;
    };
    switch (key) {
    case Qt::Key_Left:
        return nudge(true, -1);
    case Qt::Key_Right:
        return nudge(true, 1);
    case Qt::Key_Up:
        return nudge(false, -1);
    case Qt::Key_Down:
        return nudge(false, 1);
    // Qt usually reports Shift+Tab as Backtab, but Tab with Shift goes backwards too. The key is
    // taken even when there are no lines.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        selectedLine_ = nextLine(selection, edges.xs, edges.ys,
                                 key == Qt::Key_Backtab || modifiers.testFlag(Qt::ShiftModifier));
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (!selection)
            return false;
        if (const auto* vertical = std::get_if<GridEdges::Vertical>(&*selection))
            edges.removeColumnEdge(vertical->index);
        else
            edges.removeRowEdge(std::get<GridEdges::Horizontal>(*selection).index);
        selectedLine_.reset();
        commit(edges);
        return true;
    case Qt::Key_Escape:
        selectedLine_.reset();
        return true;
    default:
        return false;
    }
}

Qt::CursorShape PageOverlayModel::cursorAt(QPointF point, double width) const {
    const auto workspace = workspace_.lock();
    if (!isActive() || !workspace || !workspace->edges())
        return Qt::ArrowCursor;
    const GridEdges& edges = *workspace->edges();
    const ReviewTool tool = workspace->reviewTool();
    if (tool == ReviewTool::addColumn || tool == ReviewTool::addRow)
        return Qt::CrossCursor;
    // The same tolerance as in mouseDown, so the cursor changes where a press would catch a line.
    const auto line = edges.lineNear(gridPoint(point, edges), hitPoints / std::max(width, 1.0));
    if (tool == ReviewTool::erase)
        return line ? Qt::ForbiddenCursor : Qt::ArrowCursor;
    if (!line)
        return Qt::CrossCursor;
    return std::holds_alternative<GridEdges::Horizontal>(*line) ? Qt::SizeVerCursor
                                                                : Qt::SizeHorCursor;
}

// Goes round the column lines, then the row lines. With three columns and two rows, forward from
// the last row gives (4 + 1) % 5 = 0, and backward from the first column gives (0 + 5 - 1) % 5 =
// 4; adding n keeps the remainder from going negative. When there is no current line, or it is not
// in the list, the walk starts at the first line, or at the last when going backwards.
std::optional<GridEdges::Line>
PageOverlayModel::nextLine(const std::optional<GridEdges::Line>& current,
                           const std::vector<double>& xs, const std::vector<double>& ys,
                           bool backwards) {
    std::vector<GridEdges::Line> order;
    for (int index = 0; index < static_cast<int>(xs.size()); ++index)
        order.emplace_back(GridEdges::Vertical{index});
    for (int index = 0; index < static_cast<int>(ys.size()); ++index)
        order.emplace_back(GridEdges::Horizontal{index});
    if (order.empty())
        return std::nullopt;
    const auto n = static_cast<long>(order.size());
    const auto found = current ? std::find(order.begin(), order.end(), *current) : order.end();
    if (found == order.end())
        return backwards ? order.back() : order.front();
    const long p = found - order.begin();
    return order[static_cast<std::size_t>(backwards ? (p + n - 1) % n : (p + 1) % n)];
}

} // namespace vx
