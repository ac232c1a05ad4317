#pragma once

// The document window: the page stage with its caption and zoom pill on the
// left, the results panel with its tabs on the right, the window title and
// the toolbar the main window shows while a document is open.

#include <functional>
#include <memory>
#include <string_view>

#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include "app/workspace/Workspace.h"

class QToolButton;
class QHBoxLayout;
class QButtonGroup;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QStackedWidget;

namespace vx {

class PDFViewerView;
class TablesPane;
class TextPane;
class ConfidenceBadge;
class ToastView;
class ElidedLabel;

// Builds the Statement tab's content for a workspace.
using StatementPaneFactory =
    std::function<QWidget*(std::shared_ptr<Workspace> workspace, QWidget* parent)>;

// The caption row over both panes: 28 high, on the window colour, with its divider.
class PaneCaption : public QWidget {
public:
    explicit PaneCaption(QWidget* parent);
    QHBoxLayout* leading() const { return leading_; }
    QHBoxLayout* trailing() const { return trailing_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* leading_;
    QHBoxLayout* trailing_;
};

class ZoomPill : public QWidget {
    Q_OBJECT

public:
    static constexpr int presets[] = {50, 75, 100, 125, 150, 200, 300};

    ZoomPill(std::shared_ptr<Workspace> workspace, QWidget* parent);
    QString percentText() const;
    QToolButton* menuButton() const { return menu_; }
    void choosePreset(int percent);
    void fitWidth();
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<Workspace> workspace_;
    QToolButton* menu_;
};

class PDFStage : public QWidget {
    Q_OBJECT

public:
    PDFStage(std::shared_ptr<Workspace> workspace, QWidget* parent = nullptr);
    QString pageLabel() const;
    void showPill();
    bool pillVisible() const { return pillVisible_; }
    ZoomPill* pill() const { return pill_; }
    PDFViewerView* viewer() const { return viewer_; }
    QWidget* notice() const { return notice_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void placePill();
    void setPillShown(bool shown);

    std::shared_ptr<Workspace> workspace_;
    QLabel* caption_;
    QToolButton* thumbnails_;
    PDFViewerView* viewer_ = nullptr;
    QWidget* notice_ = nullptr;
    ZoomPill* pill_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
    QPropertyAnimation* fadeAnimation_ = nullptr;
    QTimer hideTimer_;
    bool pillVisible_ = true;
};

class ResultsPanel : public QWidget {
    Q_OBJECT

public:
    ResultsPanel(std::shared_ptr<Workspace> workspace, StatementPaneFactory makeStatement,
                 QWidget* parent = nullptr);
    ~ResultsPanel() override;
    std::vector<PanelTab> availableTabs();
    QString tableCaption() const;
    QString pickerHelp() const;
    QToolButton* tabButton(PanelTab tab) const;
    QWidget* content() const { return content_; }
    ConfidenceBadge* badge() const { return badge_; }
    ToastView* toast() const { return toast_; }
    // The table caption as drawn at the panel's present width.
    QString shownCaption() const;

private:
    void refresh(Workspace::Property property);
    void showTab();

    std::shared_ptr<Workspace> workspace_;
    StatementPaneFactory makeStatement_;
    QToolButton* tabs_[3] = {};
    ElidedLabel* caption_;
    ConfidenceBadge* badge_;
    QWidget* body_;
    QWidget* content_ = nullptr;
    QWidget* statement_ = nullptr; // made on the first visit of its tab, then kept
    std::optional<PanelTab> shownTab_;
    ToastView* toast_;
};

class WorkspaceToolbar : public QToolBar {
    Q_OBJECT

public:
    explicit WorkspaceToolbar(std::shared_ptr<Workspace> workspace, QWidget* parent = nullptr);
    QString pageCounter() const;
    QAction* reviewGrid() const { return reviewGrid_; }
    QAction* copyTable() const { return copyTable_; }
    QAction* exportMenu() const { return export_; }
    // The titles of the export menu's sections, empty without sections.
    std::vector<QString> exportSections() const;
    void copyCurrentTable();

private:
    void refresh();
    void rebuildExportMenu();

    std::shared_ptr<Workspace> workspace_;
    QLabel* counter_;
    QAction* reviewGrid_;
    QAction* copyTable_;
    QAction* export_;
};

class DocumentWorkspaceView : public QSplitter {
    Q_OBJECT

public:
    explicit DocumentWorkspaceView(std::shared_ptr<Workspace> workspace,
                                   StatementPaneFactory makeStatement = {},
                                   QWidget* parent = nullptr);
    ~DocumentWorkspaceView() override;

    const std::shared_ptr<Workspace>& workspace() const { return workspace_; }
    QString windowTitleText() const;
    QString subtitle() const;
    PDFStage* stage() const { return stage_; }
    ResultsPanel* panel() const { return panel_; }
    WorkspaceToolbar* toolbar() const { return toolbar_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshTitle();

    // The window's property that keeps the results panel's width between
    // documents, and the setting that keeps it from one run to the next.
    static constexpr const char* keptPanelWidthProperty = "vxResultsPanelWidth";
    static constexpr std::string_view panelWidthKey = "resultsPanelWidth";
    static constexpr int stageMinimumWidth = 360;
    static constexpr int panelIdealWidth = 560;

    std::shared_ptr<Workspace> workspace_;
    PDFStage* stage_;
    ResultsPanel* panel_;
    WorkspaceToolbar* toolbar_;
};

} // namespace vx
