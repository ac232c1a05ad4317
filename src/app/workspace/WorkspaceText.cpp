// Page text and line selection, the statement analysis cache, row images and
// transaction selection.

#include <algorithm>
#include <cmath>

#include "app/workspace/Workspace.h"
#include "platform/settings/Settings.h"

namespace vx {

namespace {

constexpr double cropScale = 3.0;

} // namespace

// Lines are built on the first request for a page and then served from lineCache_. A page out of
// range gets a shared empty list and is not cached.
const std::vector<TextLine>& Workspace::textLines(int page) {
    // Static because a reference to it is returned.
    static const std::vector<TextLine> none;
    if (auto found = lineCache_.find(page); found != lineCache_.end())
        return found->second;
    if (page < 0 || page >= static_cast<int>(item_.document.pages.size()))
        return none;
    return lineCache_
        .emplace(page, buildTextLines(
                           item_.document.pages[static_cast<std::size_t>(page)].fragments, page))
        .first->second;
}

// Markdown puts each page under a heading numbered from 1 and joins the lines of a paragraph with
// spaces. Plain text keeps one line per line and parts pages with a form feed.
std::string Workspace::pageText(bool markdown) {
    std::vector<std::string> pages;
    for (int page = 0; page < static_cast<int>(item_.document.pages.size()); ++page) {
        std::string text;
        for (const TextLine& line : textLines(page)) {
            // Skipped before the separator is added, so hidden furniture leaves no blank line
            // behind.
            if (isFurniture(line) && !showFurniture_)
                continue;
            if (!text.empty())
                text += markdown ? (line.startsParagraph ? "\n\n" : " ") : "\n";
            text += line.text;
        }
        // A page without text is added too, so three pages give two separators in either form.
        pages.push_back(markdown ? "## Page " + std::to_string(page + 1) + "\n\n" + text : text);
    }
    std::string joined;
    const std::string separator = markdown ? "\n\n" : "\n\f\n";
    for (std::size_t index = 0; index < pages.size(); ++index)
        joined += (index > 0 ? separator : "") + pages[index];
    return joined;
}

// Scrolls at once instead of going through scheduleReveal. A line that is not found stays selected
// but scrolls nothing.
void Workspace::selectLine(std::optional<TextLineRef> line) {
    const std::optional<TextLineRef> old = selectedLine_;
    assign(selectedLine_, line, Property::selectedLine);
    std::set<int> pages;
    if (old)
        pages.insert(old->page);
    if (line)
        pages.insert(line->page);
    invalidateHighlights(pages);
    if (!line)
        return;
    for (const TextLine& candidate : textLines(line->page))
        if (candidate.id == *line) {
            showPage(line->page, candidate.bbox);
            return;
        }
}

// Puts the visible lines of all pages in one list, so a step crosses page ends.
void Workspace::moveLineSelection(int step) {
    std::vector<TextLineRef> visible;
    for (int page = 0; page < static_cast<int>(item_.document.pages.size()); ++page)
        for (const TextLine& line : textLines(page))
            if (showFurniture_ || !isFurniture(line))
                visible.push_back(line.id);
    if (visible.empty())
        return;
    // Stays 0 when no line is selected or the selected one is now hidden: the move then goes to
    // the first visible line, whatever the step.
    std::size_t target = 0;
    if (selectedLine_) {
        const auto found = std::find(visible.begin(), visible.end(), *selectedLine_);
        if (found != visible.end()) {
            // Signed, so a step back from index 0 gives -1 and is held at 0. With ten lines, index
            // 8 and step 5 give 13, held at 9.
            const auto index = static_cast<long>(found - visible.begin()) + step;
            target = static_cast<std::size_t>(
                std::clamp(index, 0L, static_cast<long>(visible.size()) - 1));
        }
    }
    selectLine(visible[target]);
}

// ---- Statement ----

const StatementAnalysis& Workspace::statementAnalysis(std::optional<DateOrderPreference> order) {
    // An order passed in wins over the stored one; without settings it is automatic.
    const DateOrderPreference preference =
        order ? *order
              : (services_.settings ? DateOrder::storedPreference(*services_.settings)
                                    : DateOrderPreference::automatic);
    // One analysis is kept, keyed by date order. Asking with another order replaces it, so a
    // returned reference must not be held across such a call.
    const std::string key(toRaw(preference));
    if (!statementCache_ || statementCache_->first != key)
        statementCache_.emplace(
            key, StatementRules::analyzeStatement(item_.document, std::nullopt, preference));
    return statementCache_->second;
}

// Cuts a strip as wide as the table around the row, with more room above than below.
std::optional<Workspace::RowImage> Workspace::rowImage(const TransactionRow& transaction) {
    const auto table = tableWithID(transaction.table);
    if (!table || transaction.row < 0 || transaction.row >= table->rowCount() || !pdf_)
        return std::nullopt;
    std::vector<TextFragment> fragments;
    for (const Cell& cell : table->rows[static_cast<std::size_t>(transaction.row)])
        fragments.insert(fragments.end(), cell.fragments.begin(), cell.fragments.end());
    if (fragments.empty())
        return std::nullopt;
    // For a row split between pages only the part on the first fragment's page is shown.
    const int page = fragments.front().provenance.page;
    if (page < 0 || page >= pdf_->pageCount())
        return std::nullopt;
    std::optional<BoundingBox> rowBox;
    for (const TextFragment& fragment : fragments)
        if (fragment.provenance.page == page)
            rowBox = rowBox ? BoundingBox::unionOf(*rowBox, fragment.bbox()) : fragment.bbox();
    const auto box = tableBox(*table, page);

    QImage image;
    // The last drawn page is kept, so further rows of that page are cut without drawing it again.
    if (cropPage_ && cropPage_->first == page) {
        image = cropPage_->second;
    } else {
        // An image page is cut from its own frame; a PDF page is drawn at scale 3.
        const double scale = pdf_->isPdf() ? cropScale : 1.0;
        image = pdf_->render(page, scale);
        // Leaves before the cache is written, so a failed drawing is tried again next time.
        if (image.isNull())
            return std::nullopt;
        cropPage_.emplace(page, image);
    }
    // The crop is made on the unrotated page's fractions, then turned.
    const double m = std::max(rowBox->height, 0.008);
    // A table from 0.05 to 0.95 is cut from 0.04 to 0.96; without a table box the row's own sides
    // are used.
    const double left = std::max(0.0, (box ? box->x : rowBox->x) - 0.01);
    const double right = std::min(1.0, (box ? box->maxX() : rowBox->maxX()) + 0.01);
    // For a row at 0.30 with height 0.02 the cut runs from 0.264 to 0.33. The floor of 0.008 on m
    // keeps some margin round a very thin row.
    const double top = std::max(0.0, rowBox->y - 1.8 * m);
    const double bottom = std::min(1.0, rowBox->maxY() + 0.5 * m);
    const FractionRect shown =
        rotatedFractions({left, top, right - left, bottom - top}, pdf_->rotation(page));
    // Rounded outwards, so pixels the strip covers in part are kept.
    const int x0 = static_cast<int>(std::floor(shown.x * image.width()));
    const int y0 = static_cast<int>(std::floor(shown.y * image.height()));
    const int x1 = static_cast<int>(std::ceil((shown.x + shown.width) * image.width()));
    const int y1 = static_cast<int>(std::ceil((shown.y + shown.height) * image.height()));
    if (x1 - x0 < 4 || y1 - y0 < 4)
        return std::nullopt;
    QImage cut = image.copy(x0, y0, x1 - x0, y1 - y0);
    if (cut.isNull())
        return std::nullopt;
    return RowImage{std::move(cut), page};
}

// Selects the first cell of the row that has text, or column 0 when none has. A row that is gone
// leaves the selection alone.
void Workspace::selectTransaction(const TransactionRow& transaction, bool openTables) {
    const auto table = tableWithID(transaction.table);
    if (!table || transaction.row < 0 || transaction.row >= table->rowCount())
        return;
    const auto& row = table->rows[static_cast<std::size_t>(transaction.row)];
    int column = 0;
    for (int index = 0; index < static_cast<int>(row.size()); ++index)
        if (row[static_cast<std::size_t>(index)].text) {
            column = index;
            break;
        }
    // Done before selectCell, so the flag and the tab are in place when the selection changes.
    if (openTables) {
        selectionFromKeyboard_ = true;
        setPanelTab(PanelTab::tables);
    }
    selectCell(table->id, CellRef{table->id, transaction.row, column});
}

} // namespace vx
