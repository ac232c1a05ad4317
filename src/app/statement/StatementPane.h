#pragma once

// The Statement tab of a document's workspace: the import-verdict banner with
// its export menu, the transaction list under a pinned header, the preview of
// a selected marked row as printed, and a caption strip; a document whose
// tables do not read as a statement gets the empty state instead. The pane
// follows the workspace: its analysis, its selected cell and its row images.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/statement/StatementTexts.h"
#include "export/ExportFlows.h"
#include "export/ExportFormat.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace vx {

class EmptyStateView;
class StatementListView;
class StatementRowModel;
class Workspace;

// The verdict's icon, title, sentences and advice, and the "Export…" menu.
class VerdictBanner : public QWidget {
    Q_OBJECT

public:
    using ExportAction = std::function<void(TransactionExportFormat)>;
    explicit VerdictBanner(ExportAction exportAction, QWidget* parent = nullptr);

    void setAnalysis(const StatementAnalysis& analysis);

    // For the accessible text and tests.
    static std::string iconName(ImportVerdict verdict);
    QString title() const;
    QString sentences() const; // the explanation lines joined by line feeds
    QString adviceText() const;
    QToolButton* exportButton() const { return exportButton_; }
    QWidget* textColumn() const { return column_; }
    QColor tint() const { return tint_; }
    // The opaque colour the banner's texts stand on.
    QColor background() const;
    const std::string& icon() const { return icon_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExportAction exportAction_;
    QLabel* iconLabel_;
    QWidget* column_;
    QLabel* title_;
    QVBoxLayout* sentenceLayout_;
    std::vector<QLabel*> sentenceLabels_;
    QLabel* advice_;
    QToolButton* exportButton_;
    QColor tint_;
    std::string icon_;
};

// The selected marked row as the page prints it, with its notes.
class RowPreview : public QWidget {
public:
    explicit RowPreview(QWidget* parent = nullptr);
    void setRow(const StatementRow& row, const QImage& image, int page);

    QString title() const;
    QImage image() const { return image_; }
    QStringList notes() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QWidget* picture_;
    QVBoxLayout* notesLayout_;
    std::vector<QLabel*> noteLabels_;
    QImage image_;
};

class StatementPane : public QWidget {
    Q_OBJECT

public:
    StatementPane(std::shared_ptr<Workspace> workspace, QWidget* parent = nullptr);
    ~StatementPane() override;

    // Builds everything again from the workspace's analysis (also when the
    // stored date order changed).
    void refresh();

    // The save dialog and the alert; the program's are a file dialog and a
    // message box, tests pass their own.
    void setChooseDestination(ExportFlows::ChooseDestination choose);
    void setShowError(std::function<void(const std::string&)> showError);

    // What is on screen, for tests.
    StatementRowModel* rowModel() const { return model_; }
    StatementListView* listView() const { return list_; }
    VerdictBanner* banner() const { return banner_; }
    RowPreview* preview() const { return preview_; }
    EmptyStateView* emptyState() const { return empty_; }
    QString hintText() const;
    QString countText() const;
    void exportAs(TransactionExportFormat format);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What a change of the workspace leaves to do: the rows are built again
    // only when the analysis may have changed, a new selection only marks
    // rows. A hidden pane keeps it for when it is shown.
    enum class Pending { nothing, selection, rows };
    void follow(Pending pending);
    void refreshSelection();
    void select(int row, bool openTables);

    std::shared_ptr<Workspace> workspace_;
    Pending pending_ = Pending::nothing;
    bool offScreen_ = false;
    ExportFlows::ChooseDestination choose_;
    std::function<void(const std::string&)> showError_;
    EmptyStateView* empty_;
    QWidget* content_;
    VerdictBanner* banner_;
    StatementRowModel* model_;
    StatementListView* list_;
    RowPreview* preview_;
    QWidget* caption_;
    QLabel* hint_;
    QLabel* count_;
};

} // namespace vx
