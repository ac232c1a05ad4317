// The texts chain repair reads come from PDF text layers and OCR. Whatever the
// bytes, the readings of a money text are finite and distinct, date splits keep
// to the text they were cut from, and cell splits keep the row's shape.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "statement/BalancePairSplit.h"
#include "statement/CandidateReadings.h"
#include "statement/DigitSuggestions.h"
#include "statement/LeadingDates.h"

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    using namespace vx::StatementExtractor;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (const bool dotThousands : {false, true})
        for (const bool oneDigit : {false, true}) {
            const auto readings = amountReadings(text, dotThousands, oneDigit);
            for (std::size_t i = 0; i < readings.size(); ++i) {
                check(std::isfinite(readings[i]));
                for (std::size_t j = i + 1; j < readings.size(); ++j)
                    check(std::abs(readings[i] - readings[j]) >= 0.005);
            }
        }
    for (const auto& [alternative, value] : digitAlternatives(text))
        check(std::isfinite(value) && alternative.size() <= text.size());

    for (const bool broad : {false, true})
        if (const auto split = splitLeadingDate(text, broad))
            check(split->date.size() + split->rest.size() <= text.size());

    std::vector<std::string> cells;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        cells.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    (void)findDateInTexts(cells);
    std::vector<ColumnRole> roles;
    const ColumnRole cycle[] = {ColumnRole::date, ColumnRole::date, ColumnRole::amount,
                                ColumnRole::balance};
    for (std::size_t i = 0; i < cells.size(); ++i)
        roles.push_back(cycle[i % 4]);
    check(splitBalancePairs(cells, roles, {}, {}, {}, {}).size() == cells.size());
    return 0;
}
