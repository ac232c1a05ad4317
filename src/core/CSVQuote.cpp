#include "core/CSVQuote.h"

#include "platform/text/Text.h"

namespace vx::CSVQuote {

namespace {

bool needsQuoting(std::string_view field, std::string_view separator) {
    if (field.empty())
        return false;
    const std::u32string separatorScalars = text::toScalars(separator);
    for (std::size_t offset = 0; offset < field.size();) {
        const char32_t c = text::detail::decodeAt(field, offset);
        if (c == U'"' || c == U'\n' || c == U'\r' ||
            separatorScalars.find(c) != std::u32string::npos)
            return true;
    }
    // Characters are grapheme clusters; a cluster is white space when its
    // first scalar is. Without a line break in the field, each ASCII byte is
    // a cluster of its own.
    if (text::isAscii(field))
        return text::isWhiteSpace(static_cast<char32_t>(field.front())) ||
               text::isWhiteSpace(static_cast<char32_t>(field.back()));
    const auto clusters = text::graphemes(field);
    const auto isWhiteSpaceCluster = [](std::string_view cluster) {
        std::size_t offset = 0;
        return text::isWhiteSpace(text::detail::decodeAt(cluster, offset));
    };
    return isWhiteSpaceCluster(clusters.front()) || isWhiteSpaceCluster(clusters.back());
}

} // namespace

std::string quoteField(std::string_view field, std::string_view separator) {
    if (!needsQuoting(field, separator))
        return std::string(field);
    std::string quoted;
    quoted.reserve(field.size() + 2);
    quoted.push_back('"');
    for (const char c : field) {
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

} // namespace vx::CSVQuote
