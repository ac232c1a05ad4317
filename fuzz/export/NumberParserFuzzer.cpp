// Cell texts come from the documents users open: any bytes must either stay
// text or become a number in plain form, never crash or hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "export/NumberParser.h"

namespace {

// The plain form a workbook cell value must have.
bool isPlainNumber(std::string_view value) {
    if (value.starts_with('-'))
        value.remove_prefix(1);
    if (value.empty())
        return false;
    int digits = 0;
    int points = 0;
    for (const char c : value) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    return digits >= 1 && digits <= 15 && points <= 1 && value.front() != '.' &&
           value.back() != '.';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        cells.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    using vx::NumberParser::Style;
    const Style detected = vx::NumberParser::detectStyle(cells);
    for (const auto& cell : cells) {
        for (const Style style :
             {detected, Style::dotDecimal, Style::commaDecimal, Style::unknown}) {
            const auto parsed = vx::NumberParser::parse(cell, style);
            if (parsed && (!isPlainNumber(parsed->value) || parsed->styleIndex == 1 ||
                           parsed->styleIndex < 0 || parsed->styleIndex > 4))
                std::abort();
        }
    }
    return 0;
}
