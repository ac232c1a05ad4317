// Page lines and table cells come from PDF text layers and OCR. The input's
// lines are laid out over three pages (a line per row, its tab-separated
// pieces side by side) and read as a table: the date order, the page
// furniture with its facts, the date carry-down and the row text tests give a
// value or nothing, never crash or hang, and keep their promises.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/Settings.h"
#include "statement/DateCarryDown.h"
#include "statement/DateOrder.h"
#include "statement/PageFurniture.h"
#include "statement/RowTextMatching.h"

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

using NoDefaults = vx::InMemorySettings;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    constexpr std::size_t maximumLines = 120;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto lines = split(text, '\n');
    if (lines.size() > maximumLines)
        lines.resize(maximumLines);

    Document document;
    std::vector<std::vector<TextFragment>> pages(3);
    std::vector<std::vector<Cell>> rows;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const int page = static_cast<int>(l % 3);
        const double y = 0.01 + 0.98 * static_cast<double>(l / 3) / 40.0;
        std::vector<Cell> row;
        const auto cells = split(lines[l], '\t');
        for (std::size_t c = 0; c < cells.size() && c < 6; ++c) {
            TextFragment fragment{cells[c],
                                  Provenance(page,
                                             {0.02 + 0.16 * static_cast<double>(c), y, 0.12, 0.01},
                                             c == 5 ? TextSource::ocr : TextSource::textLayer, 0.9),
                                  std::nullopt, std::nullopt, std::nullopt};
            pages[static_cast<std::size_t>(page)].push_back(fragment);
            row.push_back(cellFromFragments({fragment}));
        }
        rows.push_back(std::move(row));
    }
    const ExtractedTable table = makeExtractedTable(Uuid(), {0, 1, 2}, std::nullopt,
                                                    std::move(rows), 1, false, std::nullopt);

    const auto furniture = PageFurniture::findPageFurniture(pages);
    check(furniture.size() == pages.size());
    std::vector<PageFurniture::Line> all;
    for (const auto& pageLines : furniture)
        all.insert(all.end(), pageLines.begin(), pageLines.end());
    document.metadata = PageFurniture::furnitureMetadata(all);
    if (document.metadata)
        check(!document.metadata->isEmpty());
    const auto stripped =
        PageFurniture::stripFurnitureFromTable(table, {BoundingBox{0, 0, 1, 0.13}});
    // A table the boxes take text from keeps two rows or goes; one they miss comes back as it is.
    if (stripped)
        check((stripped->rowCount() >= 2 || *stripped == table) && stripped->headerRowCount >= 0);

    const auto carried = StatementRules::applyStatementRules(table);
    check(carried.filledCount >= 0 && carried.table.rowCount() == table.rowCount());

    for (int p = 0; p < 3; ++p) {
        Page page;
        page.index = p;
        page.fragments = pages[static_cast<std::size_t>(p)];
        if (p == 0)
            page.tables.push_back(carried.table);
        document.pages.push_back(std::move(page));
    }
    (void)DateOrder::printedDateOrder(document, allTables(document));
    (void)DateOrder::inferDateOrder(document, std::nullopt, NoDefaults(), "en_GB");
    (void)StatementVerifier::dateOrderVote(lines, 1);
    for (const auto& line : lines) {
        (void)StatementVerifier::cellReadsAsDate(line, {});
        (void)StatementVerifier::hasNoLettersOrDigits(line);
        (void)PageFurniture::furnitureKey(line);
    }
    return 0;
}
