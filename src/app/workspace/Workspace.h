#pragma once

// The review model of one opened document: a private copy of its library
// record, the original's pages, the selection, the inline editor, the review
// grid of one table, the results tab and the caches the views draw from.
// Every change of a table goes through one commit: the table is replaced, one
// named undo step is pushed on the window's stack, the whole record is handed
// to the save callback, and the derived caches are dropped.
//
// A QObject on the GUI thread, held by a shared_ptr (make it with `create`);
// deferred work holds it weakly or strongly as each operation says. A setter
// notifies (`propertyChanged`, then `changed`) only when the value changes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QPointer>
#include <QString>
#include <QUndoStack>

#include "app/workspace/DocumentWorkspace.h"
#include "app/workspace/PDFViewerController.h"
#include "app/workspace/PageDocument.h"
#include "app/workspace/TextLines.h"
#include "app/workspace/WorkspaceServices.h"
#include "grid/GridEdges.h"

class QUndoCommand;

namespace vx {

enum class ReviewTool { move, addColumn, addRow, erase };

struct PageHighlight {
    enum class Kind {
        table,
        selectedTable,
        cell,
        lowConfidence,
        recovered,
        userEdit,
        line,
        furniture
    };
    BoundingBox box;
    Kind kind = Kind::table;
    friend bool operator==(const PageHighlight&, const PageHighlight&) = default;
};

// Where a cell lies: its page and box, each possibly unknown.
struct CellLocation {
    std::optional<int> page;
    std::optional<BoundingBox> box;
    friend bool operator==(const CellLocation&, const CellLocation&) = default;
};

// The row of a statement transaction: its table and row (header rows counted).
struct TransactionRow {
    Uuid table;
    int row = 0;
};

class Workspace : public DocumentWorkspace, public std::enable_shared_from_this<Workspace> {
    Q_OBJECT

public:
    enum class Property {
        item,
        currentPage,
        followPage,
        selectedTable,
        selectedCell,
        editingCell,
        editSeed,
        reviewTable,
        edges,
        reviewSnapshot,
        panelTab,
        showAllTables,
        issueFilter,
        columnWidths,
        reviewTool,
        toast,
        selectedLine,
        showFurniture,
        showThumbnails,
        isRereading,
        lastRereadCount,
        storedDateOrder,
    };
    Q_ENUM(Property)

    // Opens the original (none: no pages), hands the workspace to the latency
    // harness and the demonstration hooks, and posts the automatic review.
    static std::shared_ptr<Workspace> create(StoredDocument item,
                                             std::optional<std::filesystem::path> original,
                                             std::function<void(const StoredDocument&)> persist,
                                             WorkspaceServices services);
    ~Workspace() override;

    // The process-wide documents whose review grid opened by itself this run.
    static std::set<Uuid>& automaticReviews();
    // Blocks until every running re-read has finished its work (at quit).
    static void waitForRereads();
    // The second OCR passes whose threads have not been joined yet.
    static std::size_t rereadThreadCount();

    // ---- State ----
    const StoredDocument& item() const override { return item_; }
    const std::shared_ptr<PageDocument>& pdf() const { return pdf_; }
    PDFViewerController& viewer() { return viewer_; }
    const WorkspaceServices& services() const { return services_; }
    int currentPage() const { return currentPage_; }
    std::optional<int> followPage() const { return followPage_; }
    std::optional<Uuid> selectedTable() const { return selectedTable_; }
    std::optional<CellRef> selectedCell() const override { return selectedCell_; }
    std::optional<CellRef> editingCell() const { return editingCell_; }
    std::optional<std::string> editSeed() const { return editSeed_; }
    std::optional<int> tabAnchor() const { return tabAnchor_; }
    std::optional<Uuid> reviewTable() const { return reviewTable_; }
    const std::optional<GridEdges>& edges() const { return edges_; }
    void setEdges(std::optional<GridEdges> edges);
    const std::optional<ExtractedTable>& reviewSnapshot() const { return reviewSnapshot_; }
    PanelTab panelTab() const override { return panelTab_; }
    void setPanelTab(PanelTab tab) override;
    bool showAllTables() const override { return showAllTables_; }
    void setShowAllTables(bool value) override;
    std::optional<CellState> issueFilter() const override { return issueFilter_; }
    void setIssueFilter(std::optional<CellState> filter) override;
    const std::map<Uuid, std::map<int, double>>& columnWidths() const { return columnWidths_; }
    void setColumnWidth(const Uuid& table, int column, double width);
    // Gives the column back its measured width; the table's map stays.
    void clearColumnWidth(const Uuid& table, int column);
    ReviewTool reviewTool() const { return reviewTool_; }
    void setReviewTool(ReviewTool tool);
    double pulseUntil() const { return pulseUntil_; }
    const std::optional<std::string>& toast() const { return toast_; }
    void setToast(std::optional<std::string> text) override;
    std::optional<TextLineRef> selectedLine() const { return selectedLine_; }
    bool showFurniture() const override { return showFurniture_; }
    void setShowFurniture(bool value) override;
    bool showThumbnails() const override { return showThumbnails_; }
    void setShowThumbnails(bool value) override;
    bool isRereading() const { return isRereading_; }
    std::optional<int> lastRereadCount() const { return lastRereadCount_; }
    bool keyRepeating() const { return keyRepeating_; }
    void setKeyRepeating(bool value) { keyRepeating_ = value; }
    bool selectionFromKeyboard() const { return selectionFromKeyboard_; }
    void setSelectionFromKeyboard(bool value) { selectionFromKeyboard_ = value; }
    bool navigating() const { return navigating_; }
    QUndoStack* undoStack() const { return undoStack_; }

    // ---- Library record ----
    void mergeLibraryFields(const StoredDocument& record) override;
    void setUndoStack(QUndoStack* stack) override;
    void pushUndoStep(std::unique_ptr<QUndoCommand> step) override;
    void retireUndoSteps() override;
    void handOverUndoSteps(DocumentWorkspace& next) override;

    // ---- Edits (every change of a table ends in commitTable) ----
    void commitTable(const ExtractedTable& table, const std::string& actionName);
    void commitEdit(const CellRef& cell, const std::string& text);
    void toggleHeaderRow(int row);
    void setHeaderRows(int count) override;

    // ---- Review grid ----
    bool isReviewing() const override { return reviewTable_.has_value(); }
    std::optional<int> reviewPage() const;
    bool hasGridEdges(const ExtractedTable& table) const override;
    void beginReview(const ExtractedTable& table) override { beginReview(table.id); }
    void beginReview(const Uuid& table);
    void finishReview() override;
    void revertReview() override;
    void moveGridLine();
    void rereadEmptyCells() override;

    // ---- Selection and navigation ----
    std::optional<ExtractedTable> tableWithID(const std::optional<Uuid>& id) const;
    // The table as the document holds it, valid until the document changes;
    // null when there is none.
    const ExtractedTable* findTable(const std::optional<Uuid>& id) const;
    // Every table of the document in reading order, as findTable gives them.
    std::vector<const ExtractedTable*> tablesInOrder() const;
    std::optional<ExtractedTable> currentTable() const override;
    const ExtractedTable* shownTable() const override;
    void selectCell(const Uuid& table, std::optional<CellRef> cell) override;
    // The table the panes list, and the selected cell, each set alone: neither
    // moves the viewer.
    void setSelectedTable(const Uuid& table);
    void setSelectedCell(std::optional<CellRef> cell);
    void beginEditing(std::optional<std::string> seed) override;
    // Opens the inline editor on a cell, or closes it without storing.
    void setEditingCell(std::optional<CellRef> cell);
    // The pending edit seed, handed out once; taking none notifies nobody.
    std::optional<std::string> takeEditSeed();
    bool moveSelection(CellNavigator::Move move) override;
    void stepTable(int step) override;
    void stepPage(int step) override;
    void pageDidChange(int page, bool scrolled = true);
    std::optional<CellLocation> cellLocation(const CellRef& cell) const;
    void showPage(int page, std::optional<BoundingBox> box);
    std::optional<BoundingBox> tableBox(const ExtractedTable& table, int page) const;

    // ---- Issues ----
    std::vector<CellRef> issueCells(const std::vector<ExtractedTable>& tables) const;
    // The issue cells of every table of the document, worked out once per
    // change of the document or of the issue filter and shared by the views.
    const std::vector<CellRef>& documentIssueCells() const;
    // The number of changes of the document so far; views key what they
    // measure of it by this.
    std::uint64_t revision() const { return revision_; }
    // The grid's measured column widths of each table, with the revision and
    // the fonts they were measured at: kept here, a new grid measures nothing.
    struct MeasuredWidths {
        std::uint64_t revision = 0;
        QString fonts;
        std::vector<double> widths;
    };
    std::map<Uuid, MeasuredWidths>& measuredWidths() const { return measuredWidths_; }
    // The table's numeric columns, worked out once per change of the document.
    std::set<int> numericColumnsOf(const ExtractedTable& table) const;
    void selectNextIssue(bool forward) override { stepToIssue(forward); }
    bool stepToIssue(bool forward);
    int tablesNeedingReview() const;

    // ---- Text ----
    const std::vector<TextLine>& textLines(int page);
    std::string pageText(bool markdown);
    void selectLine(std::optional<TextLineRef> line);
    void moveLineSelection(int step);

    // ---- Highlights ----
    std::vector<PageHighlight> pageHighlights(int page);
    // The cached list of a page, computed when missing.
    const std::vector<PageHighlight>& cachedHighlights(int page);
    void invalidateHighlights(const std::set<int>& pages);
    void refreshHighlights() override;

    // ---- Statement ----
    const StatementAnalysis& statementAnalysis(std::optional<DateOrderPreference> order) override;
    void storedDateOrderChanged() override { notify(Property::storedDateOrder); }
    // The preference the cached analysis was made for ("auto", "monthFirst", "dayFirst").
    std::optional<std::string> statementCacheKey() const {
        return statementCache_ ? std::optional<std::string>(statementCache_->first) : std::nullopt;
    }
    struct RowImage {
        QImage image;
        int page = 0;
    };
    std::optional<RowImage> rowImage(const TransactionRow& transaction);
    void selectTransaction(const TransactionRow& transaction, bool openTables);

    // ---- The page view ----
    void zoomIn() override { viewer_.zoomIn(); }
    void zoomOut() override { viewer_.zoomOut(); }
    void actualSize() override { viewer_.actualSize(); }
    void fitWidth() override { viewer_.setAutoScales(true); }

    // ---- Demonstration hooks ----
    // True when demonstration steps were scheduled.
    bool applyDemoHooks();

signals:
    void propertyChanged(vx::Workspace::Property property);

private:
    friend class WorkspaceStep;
    friend class CommitCommand;
    struct DemoSteps;

    Workspace(StoredDocument item, std::function<void(const StoredDocument&)> persist,
              WorkspaceServices services);
    void start(const std::optional<std::filesystem::path>& original);
    void notify(Property property);
    template <typename T> void assign(T& field, T value, Property property) {
        if (field == value)
            return;
        field = std::move(value);
        notify(property);
    }
    // Steps 2, 3 and 5 to 7 of a commit, without the undo step.
    void applyTable(const ExtractedTable& table);
    void undoCommit(const ExtractedTable& table);
    void scheduleReveal();
    void revealSelection();
    void finishReread(const ExtractedTable& reread, const ExtractedTable& started, int filled);
    void runDemoSteps(const DemoSteps& steps);
    double now() const;
    void later(double seconds, std::function<void()> work) const;

    StoredDocument item_;
    std::shared_ptr<PageDocument> pdf_;
    int currentPage_ = 0;
    std::optional<int> followPage_;
    std::optional<Uuid> selectedTable_;
    std::optional<CellRef> selectedCell_;
    std::optional<CellRef> editingCell_;
    std::optional<std::string> editSeed_;
    std::optional<int> tabAnchor_;
    std::optional<Uuid> reviewTable_;
    std::optional<GridEdges> edges_;
    std::optional<ExtractedTable> reviewSnapshot_;
    PanelTab panelTab_ = PanelTab::tables;
    bool showAllTables_ = false;
    std::optional<CellState> issueFilter_;
    std::map<Uuid, std::map<int, double>> columnWidths_;
    ReviewTool reviewTool_ = ReviewTool::move;
    double pulseUntil_ = 0;
    std::optional<std::string> toast_;
    std::optional<TextLineRef> selectedLine_;
    bool showFurniture_ = true;
    bool showThumbnails_ = true;
    std::map<int, std::vector<TextLine>> lineCache_;
    std::optional<std::pair<std::string, StatementAnalysis>> statementCache_;
    QPointer<QUndoStack> undoStack_;
    PDFViewerController viewer_;
    std::function<void(const StoredDocument&)> persist_;
    bool navigating_ = false;
    bool revealScheduled_ = false;
    bool keyRepeating_ = false;
    double lastReveal_ = 0;
    bool selectionFromKeyboard_ = false;
    mutable std::optional<std::vector<CellRef>> documentIssues_;
    mutable std::map<Uuid, bool> gridEdgesKnown_;
    mutable std::map<Uuid, std::set<int>> numericKnown_;
    mutable std::map<Uuid, MeasuredWidths> measuredWidths_;
    std::uint64_t revision_ = 0;
    std::map<int, std::vector<PageHighlight>> highlightCache_;
    bool isRereading_ = false;
    std::optional<int> lastRereadCount_;
    std::optional<std::pair<int, QImage>> cropPage_;
    WorkspaceServices services_;
    // The commands of this workspace still on a stack; each leaves when deleted.
    std::set<QUndoCommand*> commands_;
    int navigations_ = 0;
};

} // namespace vx
