#include "platform/text/SplitPieces.h"

#include <algorithm>

namespace vx::text {

std::vector<std::string_view> splitPieces(std::string_view text, char separator) {
    return splitPieces(text, std::string_view(&separator, 1));
}

std::vector<std::string_view> splitPieces(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace vx::text
