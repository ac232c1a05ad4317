#include "core/CSVQuote.h"

#include "platform/text/Text.h"

namespace vx::CSVQuote {

namespace {

bool needsQuoting(std::string_view field, std::string_view separator) {
    if (field.empty())
        return false;
    const std::u32string separatorScalars = text::toScalars(separator);
    const std::u32string scalars = text::toScalars(field);
    for (const char32_t c : scalars) {
        if (c == U'"' || c == U'\n' || c == U'\r' ||
            separatorScalars.find(c) != std::u32string::npos)
            return true;
    }
    // Characters are grapheme clusters; a cluster is white space when its
    // first scalar is.
    const auto clusters = text::graphemes(field);
    const auto isWhiteSpaceCluster = [](std::string_view cluster) {
        return text::isWhiteSpace(text::toScalars(cluster).front());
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
