/*
 * Makes a table cell from text a user typed: the trimmed text becomes a single fragment marked as
 * a user edit, and blank text gives the empty cell.
 */
#include "tablebuilder/GridAssignment.h"

#include <string>

#include "platform/text/Text.h"

namespace vx::GridAssignment {

Cell userEditCell(std::string_view text, int page, std::optional<BoundingBox> box) {
    const std::string_view trimmed = text::trimWhitespace(text);
    if (trimmed.empty())
        return emptyCell();
    TextFragment typed{std::string(trimmed),
                       Provenance(page, box.value_or(BoundingBox{}), TextSource::userEdit, 1.0),
                       std::nullopt, std::nullopt, std::nullopt};
    return cellFromFragments({std::move(typed)});
}

} // namespace vx::GridAssignment
