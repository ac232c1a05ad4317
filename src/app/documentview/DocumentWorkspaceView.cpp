/*
 * Builds the view of one document: a splitter with the page stage on the left and the results
 * panel on the right, and a toolbar lent to the main window while the view is shown. The parts
 * share one workspace. Their controls call it, and its propertyChanged signal leads them to
 * refresh their labels, tabs and buttons from its state. The zoom pill works on the workspace's
 * viewer and follows that viewer's own signal. Showing the view installs the toolbar and sets the
 * pane widths; hiding it stores the panel's width and takes the toolbar back.
 */
#include "app/documentview/DocumentWorkspaceView.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/DesignTokens.h"
#include "app/common/Icons.h"
#include "app/documentview/Panes.h"
#include "app/documentview/QtText.h"
#include "app/documentview/TextPane.h"
#include "app/documentview/ViewTexts.h"
#include "app/viewer/PDFViewerView.h"
#include "app/widgets/ElidedLabel.h"
#include "app/widgets/EmptyStateView.h"
#include "app/widgets/SaveDialog.h"
#include "app/workspace/PageDocument.h"
#include "app/workspace/WorkspaceServices.h"
#include "export/ExportFlows.h"
#include "platform/settings/Settings.h"

namespace vx {

namespace {

using DesignTokens::Colour;
using DesignTokens::Font;

// Without an open PDF the count comes from the extracted pages, so the page labels still work when
// the original file is missing.
int pageCount(Workspace& workspace) {
    return workspace.pdf() ? workspace.pdf()->pageCount()
                           : static_cast<int>(workspace.item().document.pages.size());
}

std::string documentName(const Workspace& workspace) {
    const auto& item = workspace.item();
    return item.displayName ? *item.displayName : item.document.sourceName;
}

} // namespace

// ---------------------------------------------------------------- caption

PaneCaption::PaneCaption(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(28);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    leading_ = new QHBoxLayout;
    leading_->setSpacing(8);
    trailing_ = new QHBoxLayout;
    row->addLayout(leading_);
    row->addSpacing(8);
    row->addStretch(1);
    row->addLayout(trailing_);
}

void PaneCaption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(DesignTokens::colour(Colour::separatorLine, palette()));
    // With the fixed height of 28, the line falls on pixel row 27, the last one inside the widget.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

// ---------------------------------------------------------------- zoom pill

ZoomPill::ZoomPill(std::shared_ptr<Workspace> workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(std::move(workspace)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(4);
    // The fallback text shows only when the icon is null, because a tool button by default
    // displays its icon alone. The buttons take no focus, so a click leaves the keyboard where it
    // was.
    auto button = [this, row](const char* symbol, const QString& fallback, const QString& help) {
        auto* b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setIcon(Icons::icon(symbol));
        b->setText(fallback);
        b->setToolTip(help);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    // The lambdas below hold this reference, not a pointer of their own. They rely on the viewer
    // living as long as the workspace, which workspace_ keeps alive for the pill.
    auto& viewer = workspace_->viewer();
    auto* out =
        button("minus", QStringLiteral("\u2212"), tr("Zoom out (%1)").arg(shortcutText("Ctrl+-")));
    connect(out, &QToolButton::clicked, this, [this, &viewer] {
        viewer.zoomOut();
        refresh();
    });
    menu_ = new QToolButton(this);
    menu_->setAutoRaise(true);
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setMinimumWidth(40);
    menu_->setFocusPolicy(Qt::NoFocus);
    auto* menu = new QMenu(menu_);
    for (int percent : presets)
        menu->addAction(QStringLiteral("%1%").arg(percent), this,
                        [this, percent] { choosePreset(percent); });
    menu->addSeparator();
    menu->addAction(tr("Actual Size"), this, [this, &viewer] {
        viewer.actualSize();
        refresh();
    });
    menu->addAction(tr("Fit Width"), this, [this] { fitWidth(); });
    menu_->setMenu(menu);
    row->addWidget(menu_);
    auto* in = button("plus", QStringLiteral("+"), tr("Zoom in (%1)").arg(shortcutText("Ctrl++")));
    connect(in, &QToolButton::clicked, this, [this, &viewer] {
        viewer.zoomIn();
        refresh();
    });
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(14);
    row->addWidget(divider);
    auto* fit = button("arrow.left.and.right", QStringLiteral("\u2194"),
                       tr("Fit width (%1)").arg(shortcutText("Ctrl+9")));
    connect(fit, &QToolButton::clicked, this, [this] { fitWidth(); });
    // Catches changes of scale that don't come from the pill's own buttons, so the percentage
    // follows them too.
    connect(&viewer, &PDFViewerController::viewChanged, this, &ZoomPill::refresh);
    refresh();
}

// Turns automatic fitting off before setting a fixed scale, so that the chosen percentage and not
// the pane's width decides the size. A percent of 150 becomes a scale of 1.5.
void ZoomPill::choosePreset(int percent) {
    auto& viewer = workspace_->viewer();
    viewer.setAutoScales(false);
    viewer.setScale(percent / 100.0);
    refresh();
}

void ZoomPill::fitWidth() {
    workspace_->viewer().setAutoScales(true);
    refresh();
}

void ZoomPill::refresh() {
    // Rounds to the nearest whole percent: a scale of 1.254 shows as 125%. The pill sits in no
    // layout, so it has to adapt its own size to the new text.
    menu_->setText(QStringLiteral("%1%").arg(std::lround(workspace_->viewer().scale() * 100)));
    adjustSize();
}

QString ZoomPill::percentText() const {
    return menu_->text();
}

void ZoomPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.85f);
    painter.setPen(QPen(DesignTokens::colour(Colour::separatorLine, palette()), 0.5));
    painter.setBrush(fill);
    // The half-pixel inset keeps the outline inside the widget, where it isn't clipped. A radius
    // of half the height makes both ends full half circles.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
}

// ---------------------------------------------------------------- stage

PDFStage::PDFStage(std::shared_ptr<Workspace> workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(std::move(workspace)) {
    setAutoFillBackground(true);
    QPalette stagePalette = palette();
    stagePalette.setColor(QPalette::Window,
                          DesignTokens::colour(Colour::stageBackground, stagePalette));
    setPalette(stagePalette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* caption = new PaneCaption(this);
    caption_ = new QLabel(caption);
    caption_->setFont(DesignTokens::font(Font::calloutFont));
    caption->leading()->addWidget(caption_);
    thumbnails_ = new QToolButton(caption);
    thumbnails_->setAutoRaise(true);
    thumbnails_->setCheckable(true);
    thumbnails_->setIcon(Icons::icon("sidebar.squares.left"));
    thumbnails_->setToolTip(tr("Page thumbnails (%1)").arg(shortcutText("F9")));
    thumbnails_->setFocusPolicy(Qt::NoFocus);
    // toggled also fires when code changes the check state, so refresh() has to block signals
    // while it sets the button.
    connect(thumbnails_, &QToolButton::toggled, this,
            [this](bool on) { workspace_->setShowThumbnails(on); });
    caption->trailing()->addWidget(thumbnails_);
    column->addWidget(caption);
    // Decided once, at construction. Without a PDF, viewer_ and pill_ are not created, and the
    // methods that use them test for that.
    if (workspace_->pdf()) {
        viewer_ = new PDFViewerView(workspace_, this);
        viewer_->setShowThumbnails(workspace_->showThumbnails());
        column->addWidget(viewer_, 1);
        // A child of the viewer but in no layout, so it floats above the pages. placePill() gives
        // it its position.
        pill_ = new ZoomPill(workspace_, viewer_);
        fade_ = new QGraphicsOpacityEffect(pill_);
        fade_->setOpacity(1);
        pill_->setGraphicsEffect(fade_);
        fadeAnimation_ = new QPropertyAnimation(fade_, "opacity", this);
        fadeAnimation_->setDuration(200);
        fadeAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
        // Mouse tracking makes moves arrive with no button pressed. Both widgets are watched
        // because a move goes to the widget under the pointer, which over the pages is the
        // viewport.
        for (QWidget* watched : {static_cast<QWidget*>(viewer_), viewer_->pageView()->viewport()}) {
            watched->setMouseTracking(true);
            watched->installEventFilter(this);
        }
        viewer_->installEventFilter(this);
    } else {
        auto* notice = new EmptyStateView(
            "Original file not found", "doc.questionmark",
            "The extracted tables are still here. Re-import the file to see the page.", this);
        notice_ = notice;
        column->addWidget(notice_, 1);
    }
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, [this] { setPillShown(false); });
    connect(workspace_.get(), &Workspace::propertyChanged, this,
            [this](Workspace::Property property) {
                // The thumbnails can be switched from elsewhere than this caption's button, so the
                // viewer follows the workspace's property and not the button.
                if (property == Workspace::Property::showThumbnails && viewer_)
                    viewer_->setShowThumbnails(workspace_->showThumbnails());
                refresh();
            });
    refresh();
}

QString PDFStage::pageLabel() const {
    return qtext(stagePageLabel(workspace_->currentPage(), pageCount(*workspace_),
                                workspace_->item().pageReports));
}

void PDFStage::refresh() {
    caption_->setText(pageLabel());
    // Without the blocker, setChecked() would emit toggled and write the value back to the
    // workspace in the middle of its own change notice.
    QSignalBlocker block(thumbnails_);
    thumbnails_->setChecked(workspace_->showThumbnails());
}

// Does nothing when the pill is already in, or fading to, the wanted state, so repeated mouse
// moves don't restart the animation.
void PDFStage::setPillShown(bool shown) {
    if (!pill_ || shown == pillVisible_)
        return;
    pillVisible_ = shown;
    fadeAnimation_->stop();
    // Starts from the present opacity, so a change of direction halfway doesn't jump: a pill at
    // 0.4 that is shown again runs from 0.4 to 1.
    fadeAnimation_->setStartValue(fade_->opacity());
    fadeAnimation_->setEndValue(shown ? 1.0 : 0.0);
    fadeAnimation_->start();
}

// Called for each mouse move over the viewer. Every call restarts the wait, so the pill fades two
// seconds after the last move, not after the first.
void PDFStage::showPill() {
    setPillShown(true);
    hideTimer_.stop();
    const Settings* settings = workspace_->services().settings;
    // With reduced motion the timer stays stopped, so the pill remains on screen instead of fading
    // in and out.
    if (settings != nullptr && reduceMotion(*settings))
        return;
    hideTimer_.start(2000);
}

// Centres the pill over the page view, 12 pixels above its bottom edge. For a page view of 800 by
// 600 and a pill of 200 by 36, the offset from the page view's corner is 300 across and 552 down.
void PDFStage::placePill() {
    if (!pill_ || !viewer_)
        return;
    pill_->adjustSize();
    const QWidget* pages = viewer_->pageView();
    // The pill's coordinates are the viewer's, and the page view need not start at the viewer's
    // corner, so its origin is mapped first.
    const QPoint origin = pages->mapTo(viewer_, QPoint(0, 0));
    pill_->move(origin.x() + (pages->width() - pill_->width()) / 2,
                origin.y() + pages->height() - 12 - pill_->height());
    pill_->raise();
}

// Only observes: the base class returns false, so the viewer and its viewport still receive each
// event. The pill is placed again on the viewer's own resize and show, not on the viewport's.
bool PDFStage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove)
        showPill();
    if (watched == viewer_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placePill();
    return QWidget::eventFilter(watched, event);
}

void PDFStage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placePill();
    showPill();
}

// ---------------------------------------------------------------- results panel

ResultsPanel::ResultsPanel(std::shared_ptr<Workspace> workspace, StatementPaneFactory makeStatement,
                           QWidget* parent)
    : QWidget(parent)
    , workspace_(std::move(workspace))
    , makeStatement_(std::move(makeStatement)) {
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* caption = new PaneCaption(this);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    const QString titles[3] = {tr("Tables"), tr("Text"), tr("Statement")};
    // The index serves as button id, as place in tabs_ and, by the cast below, as PanelTab value.
    // The order of the titles must therefore match the enumeration.
    for (int index = 0; index < 3; ++index) {
        auto* button = new QToolButton(caption);
        button->setText(titles[index]);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        group->addButton(button, index);
        caption->leading()->addWidget(button);
        tabs_[index] = button;
        // Uses clicked, which only a user's click emits. refresh() can then set the checked tab
        // without calling setPanelTab() again.
        connect(button, &QToolButton::clicked, this,
                [this, index] { workspace_->setPanelTab(static_cast<PanelTab>(index)); });
    }
    // The caption gives up its pages, then its size, where the row runs short,
    // and keeps the table's place whole.
    caption_ = new ElidedLabel(Qt::ElideRight, caption);
    caption_->setFont(DesignTokens::font(Font::calloutFont));
    caption->leading()->addWidget(caption_, 1);
    badge_ = new ConfidenceBadge(workspace_, caption);
    caption->trailing()->addWidget(badge_);
    column->addWidget(caption);
    body_ = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body_, 1);
    // Lies over the panel outside its layout, so showTab() raises it again after each change of
    // pane.
    toast_ = new ToastView(workspace_, this);
    connect(workspace_.get(), &Workspace::propertyChanged, this, &ResultsPanel::refresh);
    // Passes a property that refresh() doesn't filter out, so the first call sets the tabs and
    // builds the first pane.
    refresh(Workspace::Property::panelTab);
}

// Offers Statement when the analysis found transactions. It also stays while it is the current
// tab, so that an edit which leaves no transactions doesn't remove the tab the user is on.
std::vector<PanelTab> ResultsPanel::availableTabs() {
    const auto& analysis = workspace_->statementAnalysis(std::nullopt);
    if (!analysis.summary.transactions.empty() || workspace_->panelTab() == PanelTab::statement)
        return {PanelTab::tables, PanelTab::text, PanelTab::statement};
    return {PanelTab::tables, PanelTab::text};
}

QString ResultsPanel::tableCaption() const {
    return qtext(vx::tableCaption(workspace_->item().document, workspace_->shownTable()));
}

// Empty whenever the label isn't on screen, which includes the time when the whole panel is
// hidden.
QString ResultsPanel::shownCaption() const {
    return caption_->isVisible() ? caption_->shownText() : QString();
}

QString ResultsPanel::pickerHelp() const {
    return tabs_[0]->toolTip();
}

QToolButton* ResultsPanel::tabButton(PanelTab tab) const {
    return tabs_[static_cast<int>(tab)];
}

void ResultsPanel::refresh(Workspace::Property property) {
    using P = Workspace::Property;
    // Only these three properties affect the tabs, the caption or the badge. Returning early
    // spares the statement analysis on every other change, such as a page turn.
    if (property != P::item && property != P::panelTab && property != P::selectedTable)
        return;
    const auto tabs = availableTabs();
    // Three tabs means Statement is among them; the other list has two.
    const bool statement = tabs.size() == 3;
    tabs_[2]->setVisible(statement);
    const QString help =
        statement ? tr("Tables (%1) · Text (%2) · Statement (%3)")
                        .arg(shortcutText("Alt+1"), shortcutText("Alt+2"), shortcutText("Alt+3"))
                  : tr("Tables (%1) · Text (%2)").arg(shortcutText("Alt+1"), shortcutText("Alt+2"));
    for (auto* tab : tabs_)
        tab->setToolTip(help);
    const PanelTab tab = workspace_->panelTab();
    // The button group is exclusive, so checking this tab unchecks the one before.
    tabs_[static_cast<int>(tab)]->setChecked(true);
    const bool tables = tab == PanelTab::tables;
    caption_->setVisible(tables);
    QStringList parts;
    for (const std::string& part :
         vx::tableCaptionParts(workspace_->item().document, workspace_->shownTable()))
        parts << qtext(part);
    caption_->setParts(parts, QStringLiteral(" · "));
    badge_->setVisible(tables && workspace_->shownTable() != nullptr);
    // A pane is replaced only when the tab differs. A change of the item or the selected table
    // leaves the pane in place, and with it whatever state it holds.
    if (shownTab_ != tab)
        showTab();
}

void ResultsPanel::showTab() {
    const PanelTab tab = workspace_->panelTab();
    // Recorded before the pane is built, so that a workspace change made during its construction
    // reaches refresh() without starting a second switch.
    shownTab_ = tab;
    // The Statement pane is kept, hidden, for when its tab comes back: it is
    // the costliest to lay out and follows the workspace only while shown.
    // Another pane that asked for the switch may be in the middle of its own
    // key or mouse handler: it goes once that has returned.
    if (content_ != nullptr) {
        content_->hide();
        if (content_ != statement_) {
            // Taken out of the layout at once, although the deletion waits for the event loop;
            // otherwise the old pane would still count in the layout beside the new one.
            body_->layout()->removeWidget(content_);
            content_->deleteLater();
        }
    }
    content_ = nullptr;
    switch (tab) {
    case PanelTab::tables:
        content_ = new TablesPane(workspace_, body_);
        break;
    case PanelTab::text:
        content_ = new TextPane(workspace_, body_);
        break;
    case PanelTab::statement:
        // The factory runs on the first visit to the tab, and its pane is reused afterwards. An
        // empty factory is tested for because calling one throws. If no pane results, a notice
        // takes its place; it is not kept in statement_, so it is deleted on the next switch and
        // the factory is asked again.
        if (statement_ == nullptr && makeStatement_) {
            statement_ = makeStatement_(workspace_, body_);
            if (statement_ != nullptr)
                body_->layout()->addWidget(statement_);
        }
        content_ = statement_;
        if (content_ == nullptr) {
            content_ = new EmptyStateView("No statement", "doc.text",
                                          "The statement view is not available.", body_);
            body_->layout()->addWidget(content_);
        }
        // A kept pane was hidden when its tab was left and must be shown again. It is in the
        // layout already, hence the return before the shared addWidget() below.
        content_->show();
        toast_->raise();
        return;
    }
    body_->layout()->addWidget(content_);
    toast_->raise();
}

// ---------------------------------------------------------------- toolbar

WorkspaceToolbar::WorkspaceToolbar(std::shared_ptr<Workspace> workspace, QWidget* parent)
    : QToolBar(tr("Document"), parent)
    , workspace_(std::move(workspace)) {
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QString pageHelp = tr("Previous / next page (%1 / %2)")
                                 .arg(shortcutText("Ctrl+PgUp"), shortcutText("Ctrl+PgDown"));
    auto* previous = addAction(Icons::icon("chevron.up"), tr("Previous Page"));
    previous->setToolTip(pageHelp);
    connect(previous, &QAction::triggered, this, [this] { workspace_->stepPage(-1); });
    auto* next = addAction(Icons::icon("chevron.down"), tr("Next Page"));
    next->setToolTip(pageHelp);
    connect(next, &QAction::triggered, this, [this] { workspace_->stepPage(1); });
    counter_ = new QLabel(this);
    QFont counterFont = counter_->font();
    counterFont.setStyleHint(QFont::Monospace);
    counter_->setFont(DesignTokens::monospaced(counterFont));
    counter_->setContentsMargins(8, 0, 8, 0);
    addWidget(counter_);
    // An empty widget that takes the free width and so pushes the actions after it to the right
    // end.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    reviewGrid_ = addAction(Icons::icon("squareshape.split.3x3"), tr("Review Grid"));
    reviewGrid_->setCheckable(true);
    // Listens to triggered, which setChecked() doesn't emit, so refresh() can set the check mark
    // without starting or ending a review.
    connect(reviewGrid_, &QAction::triggered, this, [this](bool on) {
        if (on) {
            if (auto table = workspace_->currentTable())
                workspace_->beginReview(table->id);
        } else {
            workspace_->finishReview();
        }
        // The click has already flipped the check mark. If there was no table to review, this sets
        // it back to the workspace's real state.
        refresh();
    });
    copyTable_ = addAction(Icons::icon("doc.on.doc"), tr("Copy Table"));
    copyTable_->setToolTip(
        tr("Copy the table as tab-separated values (%1)").arg(shortcutText("Ctrl+Shift+C")));
    connect(copyTable_, &QAction::triggered, this, &WorkspaceToolbar::copyCurrentTable);
    export_ = addAction(Icons::icon("square.and.arrow.up"), tr("Export"));
    export_->setToolTip(
        tr("Export this document's tables (%1: Excel)").arg(shortcutText("Ctrl+E")));
    export_->setMenu(new QMenu(this));
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(export_)))
        button->setPopupMode(QToolButton::InstantPopup);
    // Rebuilding just before the menu opens makes its entries match the tables of that moment.
    connect(export_->menu(), &QMenu::aboutToShow, this, &WorkspaceToolbar::rebuildExportMenu);
    // The page counter, the review state and the tables; not the selected cell.
    connect(workspace_.get(), &Workspace::propertyChanged, this, [this](Workspace::Property p) {
        using P = Workspace::Property;
        if (p == P::item || p == P::currentPage || p == P::selectedTable || p == P::reviewTable)
            refresh();
    });
    // Fills the menu once at the start, so that exportSections() has entries to read before the
    // menu is first opened.
    rebuildExportMenu();
    refresh();
}

QString WorkspaceToolbar::pageCounter() const {
    return counter_->text();
}

void WorkspaceToolbar::refresh() {
    // The current page counts from zero: index 0 of 5 pages reads "1 of 5". The lower bound of 1
    // avoids "1 of 0" for a document without pages.
    counter_->setText(
        tr("%1 of %2").arg(workspace_->currentPage() + 1).arg(std::max(pageCount(*workspace_), 1)));
    // Grid editing needs a table that lies on a single page and has grid edges.
    const ExtractedTable* table = workspace_->shownTable();
    const bool available =
        table != nullptr && table->pages.size() == 1 && workspace_->hasGridEdges(*table);
    reviewGrid_->setChecked(workspace_->isReviewing());
    // Stays enabled during a review even if the shown table doesn't qualify, since this button is
    // also a way to end the review.
    reviewGrid_->setEnabled(available || workspace_->isReviewing());
    reviewGrid_->setToolTip(
        available ? tr("Fix rows and columns over the page (%1)").arg(shortcutText("Ctrl+R"))
                  : tr("Grid editing works on single-page tables. Fix cells by typing."));
    const int needing = workspace_->tablesNeedingReview();
    reviewGrid_->setText(needing > 0 ? tr("Review Grid (%1)").arg(needing) : tr("Review Grid"));
    const bool hasTables = table != nullptr;
    copyTable_->setEnabled(hasTables);
    export_->setEnabled(hasTables);
}

std::vector<QString> WorkspaceToolbar::exportSections() const {
    std::vector<QString> titles;
    // addSection() adds a separator that carries text, so the text tells section titles from plain
    // separators.
    for (QAction* action : export_->menu()->actions())
        if (action->isSeparator() && !action->text().isEmpty())
            titles.push_back(action->text());
    return titles;
}

void WorkspaceToolbar::rebuildExportMenu() {
    QMenu* menu = export_->menu();
    menu->clear();
    const Document& document = workspace_->item().document;
    const auto tables = allTables(document);
    const auto current = workspace_->currentTable();
    const std::pair<ExportFormat, QString> formats[] = {
        {ExportFormat::xlsx, tr("Excel (.xlsx)")},
        {ExportFormat::csv, tr("CSV")},
        {ExportFormat::markdown, tr("Markdown")},
        {ExportFormat::json, tr("JSON (vellumark.v1)")},
        {ExportFormat::txt, tr("Text (TSV)")}};
    // Each action keeps its own copy of the chosen tables, because the lists here are gone by the
    // time it is triggered. The document and its name are read at the click instead.
    auto addFormats = [&](std::vector<ExtractedTable> chosen) {
        for (const auto& [format, title] : formats) {
            const ExportFormat chosenFormat = format;
            menu->addAction(title, this, [this, chosen, chosenFormat] {
                const std::string name = documentName(*workspace_);
                // Exceptions must not leave a slot, as Qt's event loop doesn't support them
                // passing through. A failed export therefore ends in a message here.
                try {
                    ExportFlows::exportTables(
                        workspace_->item().document, chosen, chosenFormat, name,
                        [this](const ExportFlows::SaveRequest& request) {
                            return chooseSaveFile(window(), {tr("Export"), request.suggestedName,
                                                             request.contentType,
                                                             request.canCreateDirectories});
                        });
                } catch (const std::exception& error) {
                    QMessageBox::warning(window(), tr("Export failed"), qtext(error.what()));
                }
            });
        }
    };
    // With three tables, one of them current, the menu has two titled sections of five formats
    // each, the second named "All Tables (3)". With a single table, or no current one, it is a
    // plain list of five formats.
    if (tables.size() > 1 && current) {
        const int position = tablePosition(document, current->id).value_or(1);
        menu->addSection(tr("Current Table (Table %1)").arg(position));
        addFormats({*current});
        menu->addSection(tr("All Tables (%1)").arg(tables.size()));
        addFormats(tables);
    } else {
        addFormats(tables);
    }
}

void WorkspaceToolbar::copyCurrentTable() {
    const auto table = workspace_->currentTable();
    if (!table)
        return;
    const ExportFlows::ClipboardCopy copy = ExportFlows::tableCopy(*table);
    auto* mime = new QMimeData;
    mime->setText(qtext(copy.text));
    // The same text goes under each type the copy names, so a program can pick the type it prefers
    // and still get the same content.
    for (const auto& type : copy.types)
        mime->setData(qtext(type), QByteArray::fromStdString(copy.text));
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    workspace_->setToast("Copied " + std::to_string(table->rowCount()) + " rows × " +
                         std::to_string(table->columnCount()) +
                         " columns · paste into LibreOffice Calc or another spreadsheet");
}

// ---------------------------------------------------------------- view

DocumentWorkspaceView::DocumentWorkspaceView(std::shared_ptr<Workspace> workspace,
                                             StatementPaneFactory makeStatement, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
    , workspace_(std::move(workspace)) {
    // Keeps a pane from being dragged down to nothing; each stops at its minimum width.
    setChildrenCollapsible(false);
    stage_ = new PDFStage(workspace_, this);
    stage_->setMinimumWidth(stageMinimumWidth);
    panel_ = new ResultsPanel(workspace_, std::move(makeStatement), this);
    panel_->setMinimumWidth(420);
    addWidget(stage_);
    addWidget(panel_);
    setSizes({620, panelIdealWidth});
    setStretchFactor(0, 1);
    setStretchFactor(1, 1);
    // Starts as a hidden child of this view. showEvent() moves it to the main window.
    toolbar_ = new WorkspaceToolbar(workspace_, this);
    toolbar_->hide();
    // The title names the document and counts its cells to check.
    connect(workspace_.get(), &Workspace::propertyChanged, this, [this](Workspace::Property p) {
        if (p == Workspace::Property::item || p == Workspace::Property::issueFilter)
            refreshTitle();
    });
}

ResultsPanel::~ResultsPanel() {
    // Its panes are deleted after this body, and the toast clears the
    // workspace's message as it goes: no change may reach this half-destroyed
    // panel then.
    disconnect(workspace_.get(), nullptr, this, nullptr);
}

DocumentWorkspaceView::~DocumentWorkspaceView() {
    disconnect(workspace_.get(), nullptr, this, nullptr);
    // While the view is shown the toolbar belongs to the main window and would outlive the view,
    // so it is taken out and deleted here. If it is still this view's child, the cast gives null,
    // and the explicit delete also removes it from the view's children, so it isn't deleted twice.
    if (auto* main = qobject_cast<QMainWindow*>(toolbar_->parentWidget()))
        main->removeToolBar(toolbar_);
    delete toolbar_;
}

QString DocumentWorkspaceView::windowTitleText() const {
    return qtext(documentName(*workspace_)) + QStringLiteral(" \u2014 ") + subtitle();
}

QString DocumentWorkspaceView::subtitle() const {
    const int issues = static_cast<int>(workspace_->documentIssueCells().size());
    return qtext(documentSubtitle(workspace_->item().document, issues));
}

void DocumentWorkspaceView::refreshTitle() {
    // A hidden view must not overwrite the title of a window that is showing something else.
    // showEvent() sets the title when the view comes back.
    if (isVisible())
        window()->setWindowTitle(windowTitleText());
}

void DocumentWorkspaceView::showEvent(QShowEvent* event) {
    QSplitter::showEvent(event);
    if (auto* main = qobject_cast<QMainWindow*>(window())) {
        // The main window becomes the toolbar's parent here. The toolbar was hidden explicitly, so
        // it needs its own show().
        main->addToolBar(toolbar_);
        toolbar_->show();
    }
    refreshTitle();
    // The results panel keeps the width it had in the window's last document,
    // once the splitter has its own width. Without one, short of room for
    // both panes' ideal widths, the stage gives way first: it fits the page to
    // any width, while the panel's captions and descriptions would be cut.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            return;
        QVariant kept = window()->property(keptPanelWidthProperty);
        const Settings* settings = workspace_->services().settings;
        // The window's own width comes first; the stored setting serves only a window that has
        // none yet.
        if (!kept.isValid() && settings != nullptr)
            if (const auto stored = settings->integerValue(panelWidthKey))
                kept = static_cast<int>(*stored);
        const QList<int> sizes = this->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // Without a kept width the panel asks for 55 percent of the total, 825 of 1500, or its
        // ideal width if that is larger. It is then held to what leaves the stage its minimum, but
        // never goes below its own minimum of 420. The inner max keeps the upper bound from
        // falling below the lower one, which std::clamp requires.
        const int share = std::max(panelIdealWidth, total * 55 / 100);
        const int panel =
            kept.isValid()
                ? std::min(kept.toInt(), total)
                : std::clamp(share, panel_->minimumWidth(),
                             std::max(panel_->minimumWidth(), total - stageMinimumWidth));
        setSizes({total - panel, panel});
    });
}

void DocumentWorkspaceView::hideEvent(QHideEvent* event) {
    QSplitter::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised. The view
    // is still the window's current content then, so the toolbar stays.
    if (event->spontaneous())
        return;
    // A view that is its own window has no host to keep the width for.
    if (panel_->width() > 0 && window() != this) {
        window()->setProperty(keptPanelWidthProperty, sizes().value(1));
        if (Settings* settings = workspace_->services().settings)
            settings->setInteger(panelWidthKey, sizes().value(1));
    }
    if (auto* main = qobject_cast<QMainWindow*>(toolbar_->parentWidget())) {
        main->removeToolBar(toolbar_);
        // removeToolBar() hides the toolbar but leaves the main window as its parent. Taking it
        // back lets it live and die with this view.
        toolbar_->setParent(this);
        toolbar_->hide();
    }
}

void DocumentWorkspaceView::keyPressEvent(QKeyEvent* event) {
    // Return and the keypad's Enter end a review when no child has used the key. Outside a review
    // they go on to the splitter like any other key.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        workspace_->isReviewing()) {
        workspace_->finishReview();
        return;
    }
    QSplitter::keyPressEvent(event);
}

} // namespace vx
