/*
 * Mends misread date texts in two ways. One splits the text into three digit groups, checks them
 * against the calendar and writes the date afresh with points. The other consults no calendar: it
 * compares the text with a given shape position by position, dropping spaces beside marks and
 * turning strokes into marks. Both give nothing when a text does not fit.
 */
#include "core/ScannedDateText.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <vector>

#include "core/StatementDate.h"
#include "platform/text/Text.h"

namespace vx::StatementDate {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The strokes a scan reads for a slash or a point drawn thin.
bool isStroke(char c) {
    return c == '1' || c == 'l' || c == 'I' || c == '|' || c == '!';
}

// The marks between a date's numbers.
bool isMark(char c) {
    return c == '/' || c == '.' || c == '-' || c == ',';
}

// Nothing for an empty text, a number too large for int, or digits with anything after them.
std::optional<int> digitsValue(std::string_view digits) {
    int value = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> dayMonthYearWithPoints(std::string_view printed) {
    const std::string_view trimmed = text::trimWhitespace(printed);
    // A digit at both ends means that no group is empty and no mark is left over.
    if (trimmed.empty() || trimmed.find_first_not_of("0123456789., ") != std::string_view::npos ||
        !isDigit(trimmed.front()) || !isDigit(trimmed.back()))
        return std::nullopt;
    std::vector<std::string_view> groups;
    std::size_t at = 0;
    while (at < trimmed.size()) {
        const std::size_t end = std::min(trimmed.find_first_of("., ", at), trimmed.size());
        groups.push_back(trimmed.substr(at, end - at));
        // In "15.06, 2023" the second group ends at 5 and the next digit is at 7, leaving one
        // space after the comma, which passes. "15 .06" fails, as a point follows the space.
        const std::size_t next = std::min(trimmed.find_first_of("0123456789", end), trimmed.size());
        // One mark, then only spaces: nothing that would join numbers of another kind.
        if (next > end && trimmed.substr(end + 1, next - end - 1).find_first_not_of(' ') !=
                              std::string_view::npos)
            return std::nullopt;
        at = next;
    }
    if (groups.size() != 3 || groups[0].size() > 2 || groups[1].size() > 2 || groups[2].size() != 4)
        return std::nullopt;
    const auto day = digitsValue(groups[0]);
    const auto month = digitsValue(groups[1]);
    const auto year = parseYearToken(groups[2]);
    if (!day || !month || !year || !isValidDay(*year, *month, *day))
        return std::nullopt;
    std::array<char, 32> buffer{};
    // Padding gives single digits two places: "5.3.2024" becomes "05.03.2024".
    std::snprintf(buffer.data(), buffer.size(), "%02d.%02d.%04d", *day, *month, *year);
    return std::string(buffer.data());
}

std::string dateShape(std::string_view printed) {
    std::string shape(printed);
    for (char& c : shape)
        if (isDigit(c))
            c = 'd';
    return shape;
}

std::optional<std::string> dateInShape(std::string_view printed, std::string_view shape) {
    const std::string_view trimmed = text::trimWhitespace(printed);
    // The comparison below goes byte by byte, so each character must be one byte.
    if (trimmed.empty() || !text::isAscii(trimmed) || dateShape(trimmed) == shape)
        return std::nullopt;
    std::string read;
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const bool besideMark =
            (i > 0 && isMark(trimmed[i - 1])) || (i + 1 < trimmed.size() && isMark(trimmed[i + 1]));
        if (trimmed[i] != ' ' || !besideMark)
            read += trimmed[i];
    }
    // Strokes are replaced one for one, so a text of another length cannot be brought to the
    // shape.
    if (read.size() != shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (shape[i] == 'd' ? isDigit(read[i]) : shape[i] == read[i])
            continue;
        // For "07107" and "dd/dd", the "1" at index 2 stands where the shape has "/", so it
        // becomes the slash. An "l" where the shape has "d" is refused, since no digit is guessed.
        if (!isMark(shape[i]) || !isStroke(read[i]))
            return std::nullopt;
        read[i] = shape[i];
    }
    return read;
}

} // namespace vx::StatementDate
