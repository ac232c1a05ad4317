/*
 * Shows a document's pages in a scrolling area beside a strip of thumbnails, with a transparent
 * widget over each visible page for input and drawn marks. Painting asks a PageRenderer for the
 * pictures it lacks; each result comes back through a queued call to delivered, which stores it
 * and repaints. Scroll offset and scale belong to the controller: scroll bars and resizing report
 * to it, and its viewChanged signal brings bars, overlays and viewport back into line. The
 * workspace is held weakly and locked when needed, but PageView keeps a plain pointer to the
 * controller, which must live as long as the view uses it.
 */
#include "app/viewer/PDFViewerView.h"

#include <cmath>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/common/DesignTokens.h"

namespace vx {

namespace {

// Pages kept drawn beyond those on screen.
constexpr int keptPages = 2;

} // namespace

// ---- Overlay ----

PageOverlayWidget::PageOverlayWidget(std::weak_ptr<Workspace> workspace, int page, QWidget* parent)
    : QWidget(parent)
    , workspace_(std::move(workspace))
    , model_(workspace_, page) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt sends moves only while a button is held, and the cursor could not
    // change on hovering.
    setMouseTracking(true);
    if (auto held = workspace_.lock())
        held->viewer().addOverlay(this);
    syncActive();
}

// PageView deletes overlays as their pages leave the screen, so each must undo the constructor's
// registration or the controller would keep a deleted widget. With the workspace gone there is
// nothing to undo.
PageOverlayWidget::~PageOverlayWidget() {
    if (auto held = workspace_.lock())
        held->viewer().removeOverlay(this);
}

void PageOverlayWidget::syncActive() {
    const bool active = model_.isActive();
    // An inactive overlay lets the mouse through to the page view and takes no focus.
    setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    setFocusPolicy(active ? Qt::ClickFocus : Qt::NoFocus);
    // Changing the policy does not take away focus already held, so an overlay that just became
    // inactive would go on receiving keys.
    if (!active && hasFocus())
        clearFocus();
}

void PageOverlayWidget::redraw() {
    syncActive();
    update();
}

void PageOverlayWidget::focusIfActive() {
    syncActive();
    if (model_.isActive() && window() != nullptr)
        setFocus(Qt::OtherFocusReason);
}

// Falls back to 0 without a workspace or document, so the callers treat the page as upright.
int PageOverlayWidget::rotation() const {
    const auto held = workspace_.lock();
    return held && held->pdf() ? held->pdf()->rotation(model_.page()) : 0;
}

// The overlay's size along the axes of the unrotated page: shown as 600 by 800 at rotation 90, it
// is 800 by 600. The model gets its sizes in this form.
QSizeF PageOverlayWidget::pageSize() const {
    const QSizeF shown = size();
    return rotation() % 180 == 0 ? shown : shown.transposed();
}

// Converts to fractions of the shown size, then undoes the rotation, so the model is independent
// of zoom and rotation. In a 600 by 800 overlay, 150, 200 becomes 0.25, 0.25 before the turn. A
// side of 0 gives 0 instead of a division by zero, and a drag beyond the edge gives values below 0
// or above 1.
QPointF PageOverlayWidget::pagePoint(QPointF position) const {
    const double x = width() > 0 ? position.x() / width() : 0;
    const double y = height() > 0 ? position.y() / height() : 0;
    const auto [ux, uy] = unrotatedPoint(x, y, rotation());
    return {ux, uy};
}

void PageOverlayWidget::paintEvent(QPaintEvent*) {
    const auto held = workspace_.lock();
    if (!held)
        return;
    QPainter painter(this);
    const QSizeF unrotated = pageSize();
    // Moves the origin to where the unrotated page's top left corner now lies, then turns the
    // axes. At 90 that is the top right, and the page point 10, 0 lands at width, 10. Turning
    // first would send the translation along the turned axes.
    switch (rotation()) {
    case 90:
        painter.translate(width(), 0);
        painter.rotate(90);
        break;
    case 180:
        painter.translate(width(), height());
        painter.rotate(180);
        break;
    case 270:
        painter.translate(0, height());
        painter.rotate(270);
        break;
    default:
        break;
    }
    const bool drewCell = drawOverlay(painter, model_.scene(unrotated, palette()));
    if (drewCell && held->services().harness.logSelectionLatency)
        held->services().harness.logSelectionLatency();
}

void PageOverlayWidget::press(QMouseEvent* event, int clickCount) {
    if (model_.isActive())
        setFocus(Qt::MouseFocusReason);
    // A press the model declines goes to QWidget, which ignores it, so Qt offers it to the parent.
    if (!model_.mouseDown(pagePoint(event->position()), event->modifiers(), clickCount,
                          pageSize().width())) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    update();
}

void PageOverlayWidget::mousePressEvent(QMouseEvent* event) {
    press(event, 1);
}

// Qt sends this in place of the second press, so the model sees a count of 1 and then 2.
void PageOverlayWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    press(event, 2);
}

void PageOverlayWidget::mouseMoveEvent(QMouseEvent* event) {
    // During a drag the cursor keeps its shape, and a repaint follows only when the model reports
    // a change.
    if (event->buttons() & Qt::LeftButton) {
        if (model_.mouseDragged(pagePoint(event->position())))
            update();
        return;
    }
    setCursor(model_.cursorAt(pagePoint(event->position()), pageSize().width()));
}

void PageOverlayWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (model_.mouseUp())
        update();
    else
        QWidget::mouseReleaseEvent(event);
}

void PageOverlayWidget::keyPressEvent(QKeyEvent* event) {
    if (model_.keyPress(event->key(), event->modifiers(), pageSize())) {
        event->accept();
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PageOverlayWidget::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void PageOverlayWidget::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

// Returning false tells Qt that focus did not move, so the Tab key goes on to keyPressEvent and
// from there to the model.
bool PageOverlayWidget::focusNextPrevChild(bool next) {
    // Tab steps through the grid lines while the overlay is active.
    if (model_.isActive())
        return false;
    return QWidget::focusNextPrevChild(next);
}

// ---- Page view ----

PageView::PageView(std::weak_ptr<Workspace> workspace, QWidget* parent)
    : QAbstractScrollArea(parent)
    , workspace_(std::move(workspace)) {
    // Without a workspace controller_ stays unset and viewChanged unconnected, which is why the
    // event handlers test the pointer.
    auto held = workspace_.lock();
    if (!held)
        return;
    controller_ = &held->viewer();
    viewport()->setAutoFillBackground(true);
    QPalette shade = viewport()->palette();
    shade.setColor(QPalette::Window,
                   DesignTokens::colour(DesignTokens::Colour::stageBackground, palette()));
    viewport()->setPalette(shade);
    setFrameShape(QFrame::NoFrame);
    // Pages fitted to the width of a view whose scroll bar came and went with
    // their height would change that height again: a view just too short for
    // them would rescale without end. The bar keeps its place.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (held->pdf()) {
        QPointer<PageView> self(this);
        renderer_ = std::make_unique<PageRenderer>(
            *held->pdf(), [self](int page, double scale, QImage image) {
                // The queued call runs delivered from the event loop of the view's thread,
                // whichever thread the renderer calls from. Widgets and images_ may be touched
                // only there.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, page, scale, image = std::move(image)]() mutable {
                        if (self)
                            self->delivered(page, scale, std::move(image));
                    },
                    Qt::QueuedConnection);
            });
    }
    connect(controller_, &PDFViewerController::viewChanged, this, &PageView::viewChanged);
}

PageView::~PageView() {
    // The renderer goes while the view is still whole, because its callback refers to the view.
    // Deleting an overlay also removes it from the viewport, so Qt does not delete it a second
    // time as a child.
    renderer_.reset();
    for (auto& [page, overlay] : overlays_)
        delete overlay;
    overlays_.clear();
}

// Null for a page that is off screen, since syncOverlays keeps overlays for visible pages only.
PageOverlayWidget* PageView::overlay(int page) const {
    const auto found = overlays_.find(page);
    return found == overlays_.end() ? nullptr : found->second;
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The viewport's size is reported, not the widget's, because the scroll bar takes part of the
    // width.
    if (controller_)
        controller_->setViewSize(viewport()->size());
}

// Qt calls this when a bar's value changes. While syncScrollBars is setting the bars, syncing_
// blocks the way back; otherwise a value clamped by a new range would overwrite the controller's
// offset before it was applied.
void PageView::scrollContentsBy(int, int) {
    if (!controller_ || syncing_)
        return;
    controller_->setScrollOffset({static_cast<double>(horizontalScrollBar()->value()),
                                  static_cast<double>(verticalScrollBar()->value())});
}

void PageView::viewChanged() {
    syncScrollBars();
    syncOverlays();
    viewport()->update();
}

void PageView::syncScrollBars() {
    syncing_ = true;
    const QSizeF content = controller_->contentSize();
    const QSizeF view = controller_->viewSize();
    // The range is the hidden part rounded up, so its last fraction can be reached: 1000.4 of
    // content in a view of 600 gives 0 to 401. Content that fits gives 0.
    horizontalScrollBar()->setRange(
        0, std::max(0, static_cast<int>(std::ceil(content.width() - view.width()))));
    verticalScrollBar()->setRange(
        0, std::max(0, static_cast<int>(std::ceil(content.height() - view.height()))));
    horizontalScrollBar()->setPageStep(static_cast<int>(view.width()));
    verticalScrollBar()->setPageStep(static_cast<int>(view.height()));
    verticalScrollBar()->setSingleStep(40);
    // Values come after the ranges, because a scroll bar clamps its value to the range it has at
    // that moment.
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(controller_->scrollOffset().x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(controller_->scrollOffset().y())));
    syncing_ = false;
}

void PageView::syncOverlays() {
    if (!controller_)
        return;
    const std::vector<int> visible = controller_->visiblePages();
    for (auto it = overlays_.begin(); it != overlays_.end();) {
        if (std::find(visible.begin(), visible.end(), it->first) == visible.end()) {
            delete it->second;
            // erase returns the next entry, so the loop must not advance as well.
            it = overlays_.erase(it);
        } else {
            ++it;
        }
    }
    const QPointF offset = controller_->scrollOffset();
    for (int page : visible) {
        // A page without an overlay gets a null entry here, and the reference stores the new
        // widget in it.
        PageOverlayWidget*& overlay = overlays_[page];
        if (overlay == nullptr) {
            overlay = new PageOverlayWidget(workspace_, page, viewport());
            overlay->show();
        }
        // Page rectangles are in content coordinates: a page at 1200 with a scroll offset of 1000
        // sits at 200 in the viewport. Rounding outward lets the overlay cover the whole page.
        overlay->setGeometry(controller_->pageRect(page).translated(-offset).toAlignedRect());
    }
}

void PageView::delivered(int page, double scale, QImage image) {
    // A null picture leaves the earlier one for the page in place.
    if (image.isNull())
        return;
    images_[page] = {scale, std::move(image)};
    viewport()->update();
}

void PageView::paintEvent(QPaintEvent*) {
    if (!controller_)
        return;
    QPainter painter(viewport());
    const QPointF offset = controller_->scrollOffset();
    const double ratio = devicePixelRatioF();
    // Pictures are sized in device pixels: scale 1.5 at a pixel ratio of 2 asks for 3.0.
    const double wanted = controller_->scale() * ratio;
    const std::vector<int> visible = controller_->visiblePages();
    for (int page : visible) {
        const QRectF rect = controller_->pageRect(page).translated(-offset);
        painter.fillRect(rect.translated(1, 2), QColor(0, 0, 0, 40));
        painter.fillRect(rect, Qt::white);
        const auto found = images_.find(page);
        // A picture of another scale is stretched to fit until the right one arrives, so zooming
        // shows a coarse page instead of a blank one.
        if (found != images_.end())
            painter.drawImage(rect, found->second.second);
        // The tolerance keeps rounding noise from counting as a new scale. A page is requested on
        // each paint until a matching picture is stored.
        if (found == images_.end() || std::abs(found->second.first - wanted) > 1e-6)
            if (renderer_)
                renderer_->request(page, wanted);
    }
    // Pages far from the screen give their pictures back.
    if (!visible.empty())
        std::erase_if(images_, [&](const auto& entry) {
            // With pages 5 to 7 visible, 3 to 9 are kept. This needs the visible pages in
            // ascending order, and the test for an empty list guards front and back.
            return entry.first < visible.front() - keptPages ||
                   entry.first > visible.back() + keptPages;
        });
}

// ---- Thumbnails ----

ThumbnailStrip::ThumbnailStrip(std::weak_ptr<Workspace> workspace, QWidget* parent)
    : QListWidget(parent)
    , workspace_(std::move(workspace)) {
    setFixedWidth(stripWidth);
    setIconSize({thumbnailWidth, thumbnailHeight});
    // The cell is taller than the picture to leave room for the page number.
    setGridSize({stripWidth - 8, thumbnailHeight + 24});
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSpacing(4);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto held = workspace_.lock();
    if (!held || !held->pdf())
        return;
    const PageDocument& document = *held->pdf();
    QPointer<ThumbnailStrip> self(this);
    renderer_ = std::make_unique<PageRenderer>(document, [self](int page, double, QImage image) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, page, image = std::move(image)]() mutable {
                if (self)
                    self->delivered(page, std::move(image));
            },
            Qt::QueuedConnection);
    });
    for (int page = 0; page < document.pageCount(); ++page) {
        // Creating the item with the list as parent appends it, so row and page index are equal.
        // Both delivered and the click handler rely on that.
        auto* entry = new QListWidgetItem(QString::number(page + 1), this);
        entry->setTextAlignment(Qt::AlignHCenter);
        const QSizeF size = document.displaySize(page);
        // The smaller ratio makes the whole page fit. Sides below 1 count as 1, which avoids
        // dividing by zero.
        const double scale = std::min(thumbnailWidth / std::max(size.width(), 1.0),
                                      thumbnailHeight / std::max(size.height(), 1.0)) *
                             devicePixelRatioF();
        renderer_->request(page, scale);
    }
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* entry) {
        if (auto current = workspace_.lock())
            current->viewer().scrollToBox(row(entry), std::nullopt);
    });
}

ThumbnailStrip::~ThumbnailStrip() {
    renderer_.reset();
}

void ThumbnailStrip::delivered(int page, QImage image) {
    if (image.isNull() || page < 0 || page >= count())
        return;
    // Tells Qt how many pixels make one logical unit: at ratio 2, a picture 200 pixels wide is
    // laid out as 100.
    image.setDevicePixelRatio(devicePixelRatioF());
    item(page)->setIcon(QIcon(QPixmap::fromImage(image)));
}

// ---- Viewer view ----

PDFViewerView::PDFViewerView(std::weak_ptr<Workspace> workspace, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    strip_ = new ThumbnailStrip(workspace, this);
    pages_ = new PageView(workspace, this);
    layout->addWidget(strip_);
    // Only the pages stretch, so they take the width that the fixed strip leaves.
    layout->addWidget(pages_, 1);
}

void PDFViewerView::setShowThumbnails(bool show) {
    // Hiding the strip frees its width for the pages, and PageView::resizeEvent passes the new
    // size to the controller.
    strip_->setVisible(show);
}

} // namespace vx
