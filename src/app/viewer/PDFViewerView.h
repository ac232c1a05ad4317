#pragma once

// The page viewer of a workspace: the thumbnail strip (96 pixels wide, 72 × 94
// thumbnails) beside the page view, one column of pages with an overlay over
// each page on screen. The widgets are thin: the workspace's
// PDFViewerController holds the layout, the scale and the scrolling, and the
// overlays draw and edit through PageOverlayModel.

#include <map>
#include <memory>

#include <QAbstractScrollArea>
#include <QListWidget>
#include <QWidget>

#include "app/workspace/PageOverlay.h"
#include "app/workspace/PageRenderer.h"

namespace vx {

class PageOverlayWidget : public QWidget, public PageOverlayHandle {
    Q_OBJECT

public:
    PageOverlayWidget(std::weak_ptr<Workspace> workspace, int page, QWidget* parent);
    ~PageOverlayWidget() override;

    int pageIndex() const override { return model_.page(); }
    void redraw() override;
    void focusIfActive() override;
    const PageOverlayModel& model() const { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int rotation() const;
    // The event point in fractions of the unrotated page.
    QPointF pagePoint(QPointF position) const;
    // The unrotated page in view pixels.
    QSizeF pageSize() const;
    void press(QMouseEvent* event, int clickCount);
    void syncActive();

    std::weak_ptr<Workspace> workspace_;
    PageOverlayModel model_;
};

class PageView : public QAbstractScrollArea {
    Q_OBJECT

public:
    PageView(std::weak_ptr<Workspace> workspace, QWidget* parent = nullptr);
    ~PageView() override;

    PageOverlayWidget* overlay(int page) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void viewChanged();
    void syncScrollBars();
    void syncOverlays();
    void delivered(int page, double scale, QImage image);

    std::weak_ptr<Workspace> workspace_;
    PDFViewerController* controller_ = nullptr;
    std::unique_ptr<PageRenderer> renderer_;
    std::map<int, std::pair<double, QImage>> images_;
    std::map<int, PageOverlayWidget*> overlays_;
    bool syncing_ = false;
};

class ThumbnailStrip : public QListWidget {
    Q_OBJECT

public:
    static constexpr int stripWidth = 96;
    static constexpr int thumbnailWidth = 72;
    static constexpr int thumbnailHeight = 94;

    ThumbnailStrip(std::weak_ptr<Workspace> workspace, QWidget* parent = nullptr);
    ~ThumbnailStrip() override;

private:
    void delivered(int page, QImage image);

    std::weak_ptr<Workspace> workspace_;
    std::unique_ptr<PageRenderer> renderer_;
};

class PDFViewerView : public QWidget {
    Q_OBJECT

public:
    PDFViewerView(std::weak_ptr<Workspace> workspace, QWidget* parent = nullptr);
    void setShowThumbnails(bool show);
    PageView* pageView() const { return pages_; }
    ThumbnailStrip* thumbnails() const { return strip_; }

private:
    ThumbnailStrip* strip_ = nullptr;
    PageView* pages_ = nullptr;
};

} // namespace vx
