// Amount and date cells come from PDF text layers and OCR: any bytes must read
// as a value or as nothing, never crash or hang, and a value read must be one a
// statement can print.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/AmountParser.h"
#include "core/StatementDate.h"

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (const bool dotThousands : {false, true}) {
        if (const auto value = AmountParser::parseAmount(text, dotThousands))
            check(std::isfinite(*value));
        if (const auto value = AmountParser::amountInText(text, dotThousands))
            check(std::isfinite(*value));
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    (void)AmountParser::usesDotThousands(lines);

    const StatementDate::Period period{StatementDate::YMD{2023, 12, 20},
                                       StatementDate::YMD{2024, 1, 19}};
    for (const bool monthFirst : {false, true}) {
        if (const auto date = StatementDate::parseStatementDate(text, monthFirst, period)) {
            check(date->month >= 1 && date->month <= 12 && date->day >= 1 && date->day <= 31);
            (void)StatementDate::statementDateText(*date);
        }
        if (const auto found = StatementDate::periodFromFirstTwoDates(text, monthFirst))
            check(!(found->upper < found->lower));
    }
    (void)StatementDate::monthNumberFromName(text);
    return 0;
}
