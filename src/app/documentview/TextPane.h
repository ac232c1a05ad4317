#pragma once

// The Text tab: the page text line by line under pinned page headings, with
// find, the furniture switch, copies to the clipboard and exports; and the
// save flow that writes the page text to a file.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QListView>
#include <QWidget>

#include "app/workspace/Workspace.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QToolButton;

namespace vx {

// The save flow's seams: the chooser returns the chosen file (none when
// cancelled) for a suggested name and the one content type; the alert shows
// an error's message.
struct PageTextSaving {
    std::function<std::optional<std::filesystem::path>(const std::string& suggestedName,
                                                       const std::string& contentType)>
        choose;
    std::function<void(const std::string& message)> alert;
    // A file dialog and a message box over `parent`.
    static PageTextSaving dialogs(QWidget* parent);
};

// "May 2024.pdf" with "md" suggests "May 2024.md".
std::string suggestedTextFileName(const std::string& name, const std::string& extension);
// "text/markdown" for "md", else "text/plain".
std::string textContentType(const std::string& extension);
void exportPageText(const std::string& text, const std::string& name, const std::string& extension,
                    const PageTextSaving& saving);

// A line as assistive technology reads it: its text, then ", page header",
// ", page footer" or ", watermark" for page furniture.
std::string textLineAccessibleText(const TextLine& line);

// The colours of a page-furniture line over `background`: its text, dimmed
// below body text yet readable, and its badge's word and capsule.
struct FurnitureColours {
    QColor text;
    QColor badgeText;
    QColor badgeFill;
};
FurnitureColours furnitureColours(const QPalette& palette, const QColor& background);

// Every non-overlapping case-insensitive match, left to right, as (start, length) in UTF-16.
std::vector<std::pair<int, int>> findMatches(const QString& text, const QString& query);

class TextPane : public QWidget {
    Q_OBJECT

public:
    explicit TextPane(std::shared_ptr<Workspace> workspace, QWidget* parent = nullptr);
    void setQuery(const QString& query);
    int matchCount() const;
    QString countText() const;
    std::vector<TextLine> visibleLines(int page) const;
    void copyPageText();
    void copyAllText();
    void exportText(bool markdown);
    void setSaving(PageTextSaving saving) { saving_ = std::move(saving); }
    QListView* list() const { return list_; }
    QLineEdit* findField() const { return find_; }
    QCheckBox* furnitureSwitch() const { return furniture_; }
    QToolButton* shareButton() const { return share_; }
    // The heading pinned over the list's top, empty while none is (at a
    // page's top, where the page's own heading row shows).
    QString pinnedHeading() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void syncSelection();
    void followPage();
    void copyToClipboard(const QString& text, bool toast);
    void updatePinned();

    std::shared_ptr<Workspace> workspace_;
    QLineEdit* find_;
    QLabel* count_;
    QCheckBox* furniture_;
    QToolButton* share_;
    QLabel* pinned_;
    QWidget* ring_ = nullptr;
    QListView* list_;
    QStandardItemModel* model_;
    PageTextSaving saving_;
};

} // namespace vx
