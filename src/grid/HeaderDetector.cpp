#include "grid/HeaderDetector.h"

#include <algorithm>

#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Text.h"

namespace vx::HeaderDetector {

namespace {

// Row scores are those of HeaderRowScore.cpp. The reasons for the values
// below are not recorded.

// A row is a header row when it scores above kHeaderRowThreshold; a row whose
// cells span groups of columns gains kGroupedHeaderBonus when the row after it
// scores above kGroupedLookAheadThreshold (a two-line header).
constexpr double kHeaderRowThreshold = 0.45;
constexpr double kGroupedLookAheadThreshold = 0.4;
constexpr double kGroupedHeaderBonus = 0.8;
// A header found below title or account rows (at most kMostLeadingRows of
// them) must score above this, with this share of its filled cells naming a column
// (in percent).
constexpr double kLeadingHeaderThreshold = 1.0;
constexpr int kLeadingKeywordPercent = 60;
constexpr int kMostLeadingRows = 4;
// The most header rows taken from scores, and from the grid builder's count.
constexpr int kMostHeaderRows = 3;
constexpr int kMostBuilderHeaderRows = 4;
// A ruling within this (in page heights) of the boundary under the header
// adds the bonus to every header row's score.
constexpr double kRuleTolerance = 0.002;
constexpr double kRuleBonus = 0.3;
// The confidence in a header: kConfidenceBase plus kConfidencePerScore times
// its weakest row's score, raised by kDataBelowBonus when the row below is
// strongly data, and never above kMostConfidence.
constexpr double kConfidenceBase = 0.5;
constexpr double kConfidencePerScore = 0.2;
constexpr double kMostConfidence = 0.98;
constexpr double kDataBelowBonus = 0.1;
constexpr double kStronglyDataRow = -0.5;
// The confidence that a table has no header: high when its first row is
// strongly data, lower when it only scores below kWeakHeaderRow.
constexpr double kStronglyDataConfidence = 0.85;
constexpr double kWeakHeaderRow = 0.2;
constexpr double kWeakHeaderConfidence = 0.65;
constexpr double kNoHeaderConfidence = 0.45;
// The confidence of the roles of a table too small for a header.
constexpr double kTinyConfidence = 0.3;

// Everything one detection measures once and every row scoring shares.
struct Detection {
    const ExtractedTable& table;
    std::vector<std::vector<std::string>> grid;
    int rowCount = 0;
    int columnCount = 0;
    std::set<int> typed;
    double boldShare = 0;

    explicit Detection(const ExtractedTable& t)
        : table(t)
        , grid(t.textGrid())
        , rowCount(static_cast<int>(grid.size()))
        , columnCount(t.columnCount()) {
        const int skipped = std::min(rowCount - 1, kMostLeadingRows);
        typed = typedColumns(grid, columnCount, skipped);
        boldShare = bodyBoldShare(table, skipped);
    }

    RowScore score(int row) const {
        return headerRowScore(row, grid, typed, table, columnCount, boldShare);
    }

    const std::vector<std::string>& row(int r) const { return grid[static_cast<std::size_t>(r)]; }
};

std::string rowEntry(int row, const std::vector<std::string>& rowSignals) {
    return "row " + std::to_string(row + 1) + ": " + text::joined(rowSignals, ", ");
}

// The first span starting on the row that reaches over more than one column.
const CellSpan* groupSpan(const ExtractedTable& table, int row) {
    if (!table.spans)
        return nullptr;
    for (const auto& span : *table.spans) {
        if (span.row == row && span.columnSpan > 1)
            return &span;
    }
    return nullptr;
}

// A header row found below title or account rows: the share of its filled
// cells that name a role must be high, and only the row right under a single
// title may consist of one cell.
bool isLeadingHeaderCandidate(const Detection& detection, int row) {
    int filled = 0;
    int keywords = 0;
    for (const auto& text : detection.row(row)) {
        if (text.empty())
            continue;
        ++filled;
        if (HeaderKeywords::roleForHeaderText(text))
            ++keywords;
    }
    return keywords * 100 >= kLeadingKeywordPercent * std::max(filled, 1) &&
           (row == 1 || filled >= 2);
}

bool isSummaryLead(const Detection& detection, int rowsAbove) {
    std::vector<std::string> rowTexts;
    for (int r = 0; r < rowsAbove; ++r)
        rowTexts.push_back(text::joined(detection.row(r), " "));
    const Lexicon::Text lead(text::lowercased(text::joined(rowTexts, " ")));
    return Lexicon::contains(Lexicon::Term::summaryLeadWord, lead) ||
           Lexicon::containsAll(Lexicon::Term::summaryLeadSides, lead);
}

// A horizontal ruling on the boundary between `headerRow` and the row below it.
bool hasRuleUnder(const Detection& detection, int headerRow,
                  const std::vector<RulingLine>& rulings) {
    const auto& geometry = detection.table.geometry;
    if (!geometry || static_cast<int>(geometry->rows.size()) != detection.rowCount ||
        headerRow + 1 >= detection.rowCount || rulings.empty())
        return false;
    const double lo = geometry->rows[static_cast<std::size_t>(headerRow)].upper - kRuleTolerance;
    const double hi =
        geometry->rows[static_cast<std::size_t>(headerRow + 1)].lower + kRuleTolerance;
    return std::any_of(rulings.begin(), rulings.end(), [&](const RulingLine& line) {
        return line.axis == RulingLine::Axis::horizontal && lo <= line.position &&
               line.position <= hi;
    });
}

// The confidence in a header whose last row is `lastHeaderRow`, from the
// smallest accepted row score; a ruling under the header raises every score.
double headerConfidence(const Detection& detection, int lastHeaderRow,
                        const std::vector<RulingLine>& rulings, std::vector<double>& scores,
                        std::vector<std::string>& signals) {
    if (hasRuleUnder(detection, lastHeaderRow, rulings)) {
        for (double& score : scores)
            score += kRuleBonus;
        signals.emplace_back("rule under header");
    }
    double confidence = std::min(
        kConfidenceBase + kConfidencePerScore * *std::min_element(scores.begin(), scores.end()),
        kMostConfidence);
    if (lastHeaderRow + 1 < detection.rowCount &&
        detection.score(lastHeaderRow + 1).score < kStronglyDataRow)
        confidence = std::min(confidence + kDataBelowBonus, kMostConfidence);
    return confidence;
}

// Every filled cell of the row names a column, and at least
// kNamedHeaderCells are filled.
constexpr int kNamedHeaderCells = 3;
bool namesEveryColumn(const Detection& detection, int row) {
    int filled = 0;
    for (const auto& text : detection.row(row)) {
        if (text.empty())
            continue;
        ++filled;
        if (!HeaderKeywords::roleForHeaderText(text))
            return false;
    }
    return filled >= kNamedHeaderCells;
}

// The header under the first rows of the table (at most kMostLeadingRows of
// them, and below the first `scoredRows`), which are dropped: a row that names
// most of its columns with no data above it.
template <typename Vetoed>
std::optional<Result> headerUnderLeadingRows(const Detection& detection,
                                             const std::vector<RulingLine>& rulings,
                                             const Vetoed& vetoed, int scoredRows) {
    const int rows = detection.rowCount;
    for (int m = std::max(1, scoredRows); m <= kMostLeadingRows && m + 2 < rows; ++m) {
        const RowScore row = detection.score(m);
        if (row.score <= kLeadingHeaderThreshold || !isLeadingHeaderCandidate(detection, m) ||
            vetoed(m))
            continue;
        // Under rows that scored as a header themselves, only a line whose
        // every cell names a column, three of them at least, is the header.
        if (scoredRows > 0 && !namesEveryColumn(detection, m))
            continue;
        const bool summary = isSummaryLead(detection, m);
        bool dataAbove = false;
        for (int r = 0; r < m && !dataAbove; ++r)
            dataAbove = isDataRow(r, detection.grid, summary);
        if (dataAbove)
            continue;
        std::vector<double> scores = {row.score};
        std::vector<std::string> signals = {rowEntry(m, row.signals) + " (under " +
                                            std::to_string(m) + " non-header row" +
                                            (m == 1 ? "" : "s") + " dropped)"};
        // The header is row m of this table: the ruling and the row below it
        // are looked for under that row, not under the dropped title.
        const double confidence = headerConfidence(detection, m, rulings, scores, signals);
        ExtractedTable rest = detection.table;
        dropLeadingRows(rest, m);
        return Result{1, confidence, rolesFromHeaderText(rest, 1), signals, m};
    }
    return std::nullopt;
}

// None of the first `rowCount` rows has a cell that names a column.
bool noRowNamesAColumn(const Detection& detection, int rowCount) {
    for (int r = 0; r < rowCount; ++r)
        for (const auto& text : detection.row(r))
            if (!text.empty() && HeaderKeywords::roleForHeaderText(text))
                return false;
    return true;
}

} // namespace

Result detectHeaderRows(const ExtractedTable& table, const std::vector<RulingLine>& rulings,
                        const RowVeto& veto) {
    const Detection detection(table);
    const auto vetoed = [&](int row) { return veto && veto(detection.row(row)); };
    const int rows = detection.rowCount;
    if (rows < 2 || detection.columnCount < 1) {
        return {0,
                kTinyConfidence,
                std::vector<ColumnRoleGuess>(
                    static_cast<std::size_t>(std::max(detection.columnCount, 0)),
                    ColumnRoleGuess{ColumnRole::other, kTinyConfidence, "content"}),
                {"tiny"},
                0};
    }

    std::vector<double> scores;
    std::vector<std::string> signals;
    const int mostTaken = std::min(rows - 1, kMostHeaderRows);
    for (int j = 0; j < mostTaken; ++j) {
        if (vetoed(j))
            break;
        RowScore row = detection.score(j);
        if (groupSpan(table, j) && detection.score(j + 1).score > kGroupedLookAheadThreshold) {
            row.signals.emplace_back("grouped header");
            row.score += kGroupedHeaderBonus;
        }
        if (row.score <= kHeaderRowThreshold)
            break;
        scores.push_back(row.score);
        signals.push_back(rowEntry(j, row.signals));
    }
    int taken = static_cast<int>(scores.size());

    // Title or account lines over the column names score as a header of
    // their own; while none of them names a column, the names under them are
    // the header.
    if (taken == 0 || (RuleSwitch::isRuleEnabled(Rule::namedHeaderUnderTitle) &&
                       noRowNamesAColumn(detection, taken))) {
        if (auto under = headerUnderLeadingRows(detection, rulings, vetoed, taken))
            return *under;
    }

    const int builderRows = table.headerRowCount;
    if (builderRows < kMostBuilderHeaderRows && taken > 0 && taken < builderRows) {
        signals.emplace_back("builder multi-level");
        // A builder count beyond the table's rows would name rows that do not exist.
        const int builderTaken = std::min(builderRows, rows);
        while (taken < builderTaken && !vetoed(taken))
            ++taken;
    }

    if (taken == 0) {
        const double first = detection.score(0).score;
        const double confidence = first < kStronglyDataRow ? kStronglyDataConfidence
                                  : first < kWeakHeaderRow ? kWeakHeaderConfidence
                                                           : kNoHeaderConfidence;
        return {0, confidence, rolesFromHeaderText(table, 0), {"no header"}, 0};
    }

    const double confidence = headerConfidence(detection, taken - 1, rulings, scores, signals);
    return {taken, confidence, rolesFromHeaderText(table, taken), signals, 0};
}

Result detectHeader(const ExtractedTable& table, const std::vector<RulingLine>& rulings,
                    const RowVeto& veto) {
    return detectHeaderRows(table, rulings, veto);
}

} // namespace vx::HeaderDetector
