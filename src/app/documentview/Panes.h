#pragma once

// The Tables tab and the pieces around the grid: the table strip, the issue
// banners, the review bar, the status bar, the read-quality badge and the
// toast that floats over the results panel.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include "app/workspace/Workspace.h"

class QBoxLayout;
class QPainter;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace vx {

class TableGrid;
class EmptyStateView;

// A command's shortcut as this platform writes it: "Ctrl+'".
QString shortcutText(const char* portable);

// The keyboard focus ring of a list or grid: 2 wide inside `area`'s edge, inset
// 1, with corners rounded by 3.
void drawFocusRing(QPainter& painter, const QRect& area, const QPalette& palette);

class StatusBar : public QWidget {
    Q_OBJECT

public:
    explicit StatusBar(std::shared_ptr<Workspace> workspace, QWidget* parent = nullptr);
    void refresh();
    QString reference() const;
    QString value() const;
    QString provenance() const;
    bool provenanceIsOrange() const { return orange_; }
    QString hint() const;

private:
    std::shared_ptr<Workspace> workspace_;
    QLabel* reference_;
    QLabel* value_;
    QLabel* provenance_;
    QLabel* hint_;
    bool orange_ = false;
};

class ConfidenceBadge : public QToolButton {
    Q_OBJECT

public:
    ConfidenceBadge(std::shared_ptr<Workspace> workspace, QWidget* parent = nullptr);
    void refresh();
    // Filters the grid to one mark and selects its first cell.
    void showIssues(CellState bit);
    QColor ringColour() const;
    QString percentText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openPopup();

    std::shared_ptr<Workspace> workspace_;
    double fraction_ = 1;
};

class ReviewBar : public QWidget {
    Q_OBJECT

public:
    ReviewBar(std::shared_ptr<Workspace> workspace, QWidget* parent = nullptr);
    void refresh();
    QString title() const;
    QToolButton* toolButton(ReviewTool tool) const;
    QPushButton* rereadButton() const { return reread_; }
    QPushButton* doneButton() const { return done_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* instruction() const { return instruction_; }
    // The height of the bar's line of controls; twice less a little on two lines.
    static constexpr int oneLineHeight = 40;
    // The gesture and effect pairs of the help.
    static std::vector<std::pair<QString, QString>> helpRows();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitControls();

    std::shared_ptr<Workspace> workspace_;
    QFrame* controls_;
    QBoxLayout* lines_;
    QLabel* title_;
    QToolButton* tools_[4] = {};
    QPushButton* reread_;
    QPushButton* done_;
    QLabel* instruction_;
};

class ToastView : public QLabel {
    Q_OBJECT

public:
    // The time a message stays. Each new message starts it again; when it
    // ends, `ended` runs. The view's own is a single-shot timer.
    class ShownTime {
    public:
        virtual ~ShownTime() = default;
        virtual void start(std::chrono::milliseconds length) = 0;
        virtual void stop() = 0;
        virtual bool running() const = 0;
        std::function<void()> ended;
    };
    static constexpr std::chrono::milliseconds shownFor{2000};

    ToastView(std::shared_ptr<Workspace> workspace, QWidget* parent,
              std::unique_ptr<ShownTime> time = nullptr);
    ~ToastView() override;
    void refresh();
    bool timerRunning() const { return time_->running(); }

private:
    void place();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::shared_ptr<Workspace> workspace_;
    std::unique_ptr<ShownTime> time_;
    std::optional<std::string> shown_;
};

// A chip of the table strip: the table's place and pages, its review mark, and
// the current table's tint.
class TableChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int horizontalInset = 8;
    static constexpr int verticalInset = 3;
    static constexpr int markGap = 2;

    TableChip(const QString& text, bool needsReview, bool plainMarks, QWidget* parent);
    bool needsReview() const { return needsReview_; }
    QSize sizeHint() const override;
    // A chip is never squeezed: a strip too short for its chips scrolls.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int markSize(const QFontMetrics& metrics) const;

    bool needsReview_;
    bool plainMarks_;
};

class TablesPane : public QWidget {
    Q_OBJECT

public:
    explicit TablesPane(std::shared_ptr<Workspace> workspace, QWidget* parent = nullptr);
    TableGrid* grid() const { return grid_; }
    StatusBar* statusBar() const { return status_; }
    ReviewBar* reviewBar() const { return review_; }
    QWidget* strip() const { return strip_; }
    QString bannerText() const;
    bool bannerShown() const;
    std::vector<QString> chipTexts() const;
    std::vector<TableChip*> chips() const;

private:
    void refresh(Workspace::Property property);
    void rebuildStrip();
    // Scrolls the strip so that the current table's chip is in view.
    void showCurrentChip(TableChip* chip);
    void refreshBanner();

    std::shared_ptr<Workspace> workspace_;
    QScrollArea* strip_;
    QHBoxLayout* chips_;
    QWidget* banner_;
    QLabel* bannerIcon_;
    QLabel* bannerText_;
    QPushButton* next_;
    QPushButton* showAll_;
    QPushButton* reviewGrid_;
    ReviewBar* review_;
    TableGrid* grid_;
    EmptyStateView* empty_;
    StatusBar* status_;
};

} // namespace vx
