// A statement's page text and tables come from PDF text layers and OCR, and an
// exported transactions file may come back from anywhere. The input is read
// three ways: as JSON of exported transactions; as page lines for the card
// summary reader; and as a one-page statement (lines without a tab are free
// text, lines with tabs the rows of a date, description, amount and balance
// table) that is analysed and exported. Whatever it holds, nothing crashes or
// hangs, and the exports keep their form.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"
#include "export/TransactionExports.h"
#include "platform/base/Error.h"
#include "verification/CardStatementDetection.h"
#include "verification/StatementAnalysis.h"

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Beyond this many lines the input says nothing new; the bound keeps each run short.
constexpr std::size_t maxLines = 120;

std::vector<std::string> split(std::string_view text, char separator, std::size_t limit) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size() && pieces.size() < limit) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

vx::TextFragment fragment(std::string text, double x, double y) {
    return vx::TextFragment{std::move(text),
                            vx::Provenance(0, {x, y, 0.15, 0.01}, vx::TextSource::textLayer, 1.0),
                            std::nullopt, std::nullopt, std::nullopt};
}

vx::Document statement(const std::vector<std::string>& lines) {
    vx::Page page;
    std::vector<std::vector<vx::Cell>> rows;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const double y = 0.02 + 0.007 * static_cast<double>(l);
        if (lines[l].find('\t') == std::string::npos) {
            page.fragments.push_back(fragment(lines[l], 0.05, y));
            continue;
        }
        std::vector<vx::Cell> cells;
        const auto pieces = split(lines[l], '\t', 4);
        for (std::size_t c = 0; c < pieces.size(); ++c) {
            auto cellFragment = fragment(pieces[c], 0.05 + 0.2 * static_cast<double>(c), y);
            page.fragments.push_back(cellFragment);
            cells.push_back(vx::cellFromFragments({std::move(cellFragment)}));
        }
        rows.push_back(std::move(cells));
    }
    if (!rows.empty()) {
        auto table = vx::makeExtractedTable(vx::Uuid::random(), {0}, std::nullopt, std::move(rows),
                                            1, false, std::nullopt);
        std::vector<vx::ColumnRoleGuess> roles;
        for (const auto role : {vx::ColumnRole::date, vx::ColumnRole::description,
                                vx::ColumnRole::amount, vx::ColumnRole::balance})
            roles.push_back({role, 0.9, "fuzz"});
        roles.resize(static_cast<std::size_t>(table.columnCount()));
        table.columnRoles = roles;
        page.tables.push_back(std::move(table));
    }
    vx::Document document;
    document.pages.push_back(std::move(page));
    return document;
}

void checkMagnitude(const std::optional<double>& figure) {
    if (figure)
        check(*figure >= 0 || std::isnan(*figure));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    try {
        const auto rows = json::decode<std::vector<StatementAnalysis::ExportedTransaction>>(text);
        for (const auto& row : rows)
            check(Json(row).get<StatementAnalysis::ExportedTransaction>() == row);
    } catch (const Error&) {
        // Not an array of exported transactions: refused with an error, as it should be.
    }

    const auto lines = split(text, '\n', maxLines);
    const auto summary = StatementRules::readCardSummary(lines);
    checkMagnitude(summary.opening);
    checkMagnitude(summary.closing);
    checkMagnitude(summary.credits);
    checkMagnitude(summary.debits);
    for (const auto& line : lines)
        checkMagnitude(StatementRules::firstMoneyAmount(line));

    const auto analysis =
        StatementRules::analyzeStatement(statement(lines), std::nullopt, std::nullopt);
    check(analysis.verification.transactions ==
          static_cast<int>(analysis.summary.transactions.size()));
    const std::string csv = TransactionExport::exportTransactionsCSV(analysis);
    check(csv.starts_with("date,description,amount,balance,page,flags\n") && csv.ends_with("\n"));
    const auto table = TransactionExport::exportTransactionsTable(analysis);
    check(table.rowCount() == static_cast<int>(analysis.summary.transactions.size()) + 1);
    if (const auto json = TransactionExport::exportTransactionsJSON(analysis))
        check(
            json::parse(std::string_view(reinterpret_cast<const char*>(json->data()), json->size()))
                .is_array());
    return 0;
}
