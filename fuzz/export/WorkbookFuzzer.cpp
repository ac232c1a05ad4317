// Cell texts and sheet names come from the documents users open (and from
// their file names): any bytes must give a workbook whose sheet names are
// valid and distinct, never a crash or a hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "export/XLSXExporter.h"
#include "platform/text/Text.h"

namespace {

// Turns raw bytes into a table and a list of wished-for sheet names, exports them as a workbook
// and aborts when a name or the file's ending breaks the rules. Each tab-separated field serves
// both as a cell and as a name. split() returns views into its input and at least one piece, so
// empty text still yields one row with one cell.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

void checkSheetNames(const std::vector<std::string>& raw) {
    const auto names = vx::XLSXExporter::sheetNames(raw);
    if (names.size() != raw.size())
        std::abort();
    std::set<std::string> seen;
    for (const auto& name : names) {
        int units = 0;
        for (const char32_t c : vx::text::toScalars(name)) {
            // Length is counted in UTF-16 units, so a character above U+FFFF takes two of the 31
            // allowed.
            units += c > 0xFFFF ? 2 : 1;
            if (std::u32string_view(U"[]:*?/\\").find(c) != std::u32string_view::npos || c < 0x20)
                std::abort();
        }
        // Names are lowercased before comparing, so "Data" and "data" count as duplicates.
        if (name.empty() || units > 31 || !seen.insert(vx::text::lowercased(name)).second)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte holds the options: 6 gives two header rows and turns typeNumbers on. The
    // header count may exceed the rows that follow.
    const int headerRows = data[0] % 4;
    const bool typeNumbers = (data[0] & 4) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    vx::ExtractedTable table;
    table.headerRowCount = headerRows;
    std::vector<std::string> rawNames;
    for (const auto line : split(text, '\n')) {
        std::vector<vx::Cell> cells;
        for (const auto field : split(line, '\t')) {
            cells.push_back(vx::Cell{std::string(field), {}});
            rawNames.emplace_back(field);
        }
        table.rows.push_back(std::move(cells));
    }
    checkSheetNames(rawNames);
    const auto workbook = vx::XLSXExporter{typeNumbers}.xlsxData({table, table}, rawNames);
    // The size test must come first, since the subtraction would wrap round on a shorter file.
    if (workbook.size() < 22 || workbook[workbook.size() - 22] != 0x50)
        std::abort();
    return 0;
}
