// How much one leading row of a table looks like a header: weighted signals of
// keyword cells, data cells, all-text rows, text over numeric columns, bold
// type, and sparse, repetitive or lone-label rows.

#include <algorithm>
#include <unordered_set>

#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "grid/CellText.h"
#include "grid/HeaderDetector.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Text.h"

namespace vx::HeaderDetector {

namespace {

// The reasons for the values below are not recorded.

// A row's score: what a header row shows adds to it (the share of its cells
// naming a column, times kKeywordWeight; only text; text over a column of
// data; bold), what a data row shows takes from it (data in a typed column,
// a dated amount, a sparse unlabelled row, repeated words, a lone label).
// An empty row scores kEmptyRowScore.
constexpr double kEmptyRowScore = -0.2;
constexpr double kKeywordWeight = 1.6;
constexpr double kDataPenalty = 1.2;
constexpr double kDataCellPenalty = 0.3;
constexpr double kAllTextBonus = 0.5;
constexpr double kTextOverNumbersBonus = 0.4;
constexpr double kBoldBonus = 0.6;
constexpr double kSparsePenalty = 0.9;
constexpr double kRepeatedWordsPenalty = 0.9;
constexpr double kLoneLabelPenalty = 0.6;
// A bold row stands out only against a body that is mostly not bold.
constexpr double kBoldBodyLimit = 0.4;
// A row is bold when this share of its styled fragments are, in percent.
constexpr int kBoldRowPercent = 80;
// A column is typed when this share of its filled body cells hold data, in
// percent.
constexpr int kTypedColumnPercent = 60;
// The sparse and lone-label tests apply to tables of at least this many
// columns; a lone cell under a row naming at least kNamedHeaderColumns
// columns is a section heading or a note.
constexpr int kWideTableColumns = 3;
constexpr int kNamedHeaderColumns = 3;

struct BoldCount {
    int styled = 0;
    int bold = 0;
};

void countBold(const std::vector<Cell>& row, BoldCount& count) {
    for (const auto& cell : row) {
        for (const auto& fragment : cell.fragments) {
            if (!fragment.style)
                continue;
            ++count.styled;
            if (fragment.style->bold)
                ++count.bold;
        }
    }
}

const std::string& textAt(const std::vector<std::string>& row, int column) {
    static const std::string empty;
    return column >= 0 && static_cast<std::size_t>(column) < row.size()
               ? row[static_cast<std::size_t>(column)]
               : empty;
}

// Cells of the row whose text names a column.
int keywordCellCount(const std::vector<std::string>& cells) {
    return static_cast<int>(std::count_if(cells.begin(), cells.end(), [](const auto& text) {
        return !text.empty() && HeaderKeywords::roleForHeaderText(text).has_value();
    }));
}

// The first row after `headerRowCount` header rows, within `rowCount` rows.
std::size_t firstBodyRow(int headerRowCount, std::size_t rowCount) {
    return std::min(static_cast<std::size_t>(std::max(headerRowCount, 0)), rowCount);
}

} // namespace

std::vector<std::string> columnBodyTexts(const std::vector<std::vector<std::string>>& grid,
                                         int column, int headerRowCount) {
    std::vector<std::string> texts;
    for (std::size_t r = firstBodyRow(headerRowCount, grid.size()); r < grid.size(); ++r)
        texts.push_back(textAt(grid[r], column));
    return texts;
}

std::vector<std::string> columnBodyTexts(const ExtractedTable& table, int column,
                                         int headerRowCount) {
    std::vector<std::string> texts;
    for (std::size_t r = firstBodyRow(headerRowCount, table.rows.size()); r < table.rows.size();
         ++r) {
        const auto& row = table.rows[r];
        const bool reached = column >= 0 && static_cast<std::size_t>(column) < row.size();
        texts.push_back(reached ? row[static_cast<std::size_t>(column)].text.value_or("") : "");
    }
    return texts;
}

std::set<int> typedColumns(const std::vector<std::vector<std::string>>& grid, int columnCount,
                           int skippedRows) {
    std::set<int> typed;
    for (int column = 0; column < columnCount; ++column) {
        int filled = 0;
        int dataLike = 0;
        for (const auto& text : columnBodyTexts(grid, column, skippedRows)) {
            if (text.empty())
                continue;
            ++filled;
            if (CellText::isDataLikeText(text))
                ++dataLike;
        }
        if (filled > 0 && dataLike * 100 >= kTypedColumnPercent * filled)
            typed.insert(column);
    }
    return typed;
}

double bodyBoldShare(const ExtractedTable& table, int skippedRows) {
    BoldCount count;
    for (std::size_t r = static_cast<std::size_t>(std::max(skippedRows, 0)); r < table.rows.size();
         ++r)
        countBold(table.rows[r], count);
    return count.styled == 0 ? 0.0 : static_cast<double>(count.bold) / count.styled;
}

bool isBoldRow(const ExtractedTable& table, int row) {
    if (row < 0 || row >= table.rowCount())
        return false;
    BoldCount count;
    countBold(table.rows[static_cast<std::size_t>(row)], count);
    return count.styled > 0 && count.bold * 100 >= kBoldRowPercent * count.styled;
}

RowScore headerRowScore(int row, const std::vector<std::vector<std::string>>& grid,
                        const std::set<int>& typedColumns, const ExtractedTable& table,
                        int columnCount, double bodyBoldShare) {
    static const std::vector<std::string> noCells;
    const auto& cells = row >= 0 && static_cast<std::size_t>(row) < grid.size()
                            ? grid[static_cast<std::size_t>(row)]
                            : noCells;
    std::vector<int> filled;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!cells[c].empty())
            filled.push_back(static_cast<int>(c));
    }
    if (filled.empty())
        return {{"empty"}, kEmptyRowScore};

    RowScore result;
    const auto filledCount = static_cast<int>(filled.size());
    int keywordCells = 0;
    int typedDataCells = 0;
    int dataCells = 0;
    bool overTypedColumn = false;
    bool dateCell = false;
    bool amountCell = false;
    for (const int c : filled) {
        const std::string& text = cells[static_cast<std::size_t>(c)];
        dateCell = dateCell || CellText::isDateLikeText(text);
        amountCell = amountCell || CellText::isAmountText(text);
        if (HeaderKeywords::roleForHeaderText(text))
            ++keywordCells;
        const bool typed = typedColumns.contains(c);
        overTypedColumn = overTypedColumn || typed;
        if (CellText::isDataLikeText(text)) {
            ++dataCells;
            if (typed)
                ++typedDataCells;
        }
    }

    // One cell under a row that names three columns or more is a section
    // heading or a note, whatever words it holds: a second header line splits
    // over the columns it names.
    if (filledCount == 1 && row > 0 && columnCount >= kWideTableColumns &&
        keywordCellCount(grid[static_cast<std::size_t>(row) - 1]) >= kNamedHeaderColumns) {
        result.signals.emplace_back("lone label");
        result.score -= kLoneLabelPenalty;
        return result;
    }
    if (keywordCells > 0) {
        // Whole percent, truncated: two of three cells read 66%.
        result.signals.push_back("keywords " + std::to_string(keywordCells * 100 / filledCount) +
                                 "%");
        result.score = kKeywordWeight * keywordCells / filledCount;
    }
    if (typedDataCells > 0) {
        result.signals.emplace_back("data");
        result.score -= kDataCellPenalty * typedDataCells + kDataPenalty;
    } else if (dateCell && amountCell) {
        // A dated line with an amount is a transaction line, even a bold
        // balance brought forward whose columns are too sparse to be typed.
        result.signals.emplace_back("dated amount");
        result.score -= kDataPenalty;
    } else if (dataCells == 0) {
        result.signals.emplace_back("all text");
        result.score += kAllTextBonus;
    }
    if (!typedColumns.empty() && dataCells == 0 && overTypedColumn) {
        result.signals.emplace_back("text over numbers");
        result.score += kTextOverNumbersBonus;
    }
    if (isBoldRow(table, row) && bodyBoldShare < kBoldBodyLimit) {
        result.signals.emplace_back("bold");
        result.score += kBoldBonus;
    }
    if (keywordCells > 0)
        return result;

    if (!isBoldRow(table, row)) {
        if (columnCount < kWideTableColumns)
            return result;
        if (2 * filledCount < columnCount) {
            result.signals.emplace_back("sparse unlabelled row");
            result.score -= kSparsePenalty;
        }
        std::unordered_set<std::string> seen;
        bool repeated = false;
        for (const int c : filled)
            repeated = !seen.insert(text::lowercased(cells[static_cast<std::size_t>(c)])).second ||
                       repeated;
        if (repeated) {
            result.signals.emplace_back("repeated words");
            result.score -= kRepeatedWordsPenalty;
        }
    }
    if (filledCount == 1 && columnCount >= kWideTableColumns) {
        result.signals.emplace_back("lone label");
        result.score -= kLoneLabelPenalty;
    }
    return result;
}

bool isDataRow(int row, const std::vector<std::vector<std::string>>& grid, bool summary) {
    if (row < 0 || static_cast<std::size_t>(row) >= grid.size())
        return false;
    const auto& cells = grid[static_cast<std::size_t>(row)];
    if (std::any_of(cells.begin(), cells.end(), CellText::isDateLikeText))
        return true;
    if (std::none_of(cells.begin(), cells.end(), CellText::isAmountText) || summary)
        return false;
    std::string joined;
    for (std::size_t c = 0; c < cells.size(); ++c)
        joined += (c == 0 ? "" : " ") + cells[c];
    return LineWords(joined).balancePhrases().opening;
}

} // namespace vx::HeaderDetector
