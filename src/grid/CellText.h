#pragma once

// Shape tests of a single cell text: amount, date, time of day, and the value
// kind they condense to. No locale and no parsing of the value beyond shape.

#include <array>
#include <string_view>

#include "core/Json.h"

namespace vx {

enum class ValueKind { empty, date, number, text };

template <> struct EnumTraits<ValueKind> {
    static constexpr std::array<EnumEntry<ValueKind>, 4> entries{{
        {ValueKind::empty, "empty"},
        {ValueKind::date, "date"},
        {ValueKind::number, "number"},
        {ValueKind::text, "text"},
    }};
};

namespace CellText {

// Card statements mark a posting date with an asterisk right after it
// ("02/15/25*", "*Indicates posting date"): Rule::postingDateMark.

// The text without an asterisk right after a date ("02/15/25*" reads
// "02/15/25"); any other text as it is, also while the rule is off.
std::string_view withoutPostingDateMark(std::string_view text);

// A whole-text date such as 12/05/2024, 2024-05-12, 12 May 2024 or May 12,
// 2024, also with a posting-date mark after it; 12.05 alone is not one (it
// may be an amount). Glued forms such as 12mar-2024 count while
// Rule::gluedDayMonth is on.
bool isDateLikeText(std::string_view text);
// Whether the whole text has one of the numeric or three-letter date forms:
// 12/05, 12.05.24, 2024-05-12, 12 May, 12-May-2024, May 12, 2024, and 12may-24
// while Rule::gluedDayMonth is on. 12.05 has one here.
bool hasDateForm(std::string_view text);
// A money-shaped text: digits with grouping, signs, CR/DR suffixes and
// currency marks, at most 29 characters, and not date-like.
bool isAmountText(std::string_view text);
// An amount text that prints its two decimal places ("12.50", "1.234,00 CR"),
// as money is printed; an account number or a count of items prints none.
bool isAmountWithDecimals(std::string_view text);
// A time of day (9:05, 10:30 pm), alone or after a date and one space.
bool isTimeText(std::string_view text);
// Date-like, amount or time text.
bool isDataLikeText(std::string_view text);
ValueKind valueKind(std::string_view text);

} // namespace CellText

} // namespace vx
