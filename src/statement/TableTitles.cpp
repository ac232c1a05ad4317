/*
 * Gathers the text in a strip above a table into one string, testing each fragment by role, height
 * on the page and, on request, membership of another table. Fragments are not sorted, so the words
 * follow the page's own order.
 */
#include "statement/TableTitles.h"

#include <algorithm>

#include "platform/text/Text.h"

namespace vx::TableTitles {
namespace {

// How far a title's letters may reach into the table's box.
constexpr double topOverlap = 0.002;

// The centre decides, so a fragment straddling an edge belongs to the box holding its midpoint.
bool insideBox(const BoundingBox& box, const BoundingBox& outer) {
    return box.midX() >= outer.x && box.midX() <= outer.x + outer.width && box.midY() >= outer.y &&
           box.midY() <= outer.y + outer.height;
}

} // namespace

std::string textAbove(const Page& page, const ExtractedTable& table, double reach,
                      bool outsideOtherTables) {
    if (!table.bbox)
        return {};
    const double top = table.bbox->y;
    const auto inOtherTable = [&](const BoundingBox& box) {
        return outsideOtherTables && std::any_of(page.tables.begin(), page.tables.end(),
                                                 [&](const ExtractedTable& other) {
                                                     return other.id != table.id && other.bbox &&
                                                            insideBox(box, *other.bbox);
                                                 });
    };
    std::string strip;
    for (const TextFragment& fragment : page.fragments) {
        if (fragment.role == TextRole::watermark)
            continue;
        const BoundingBox& box = fragment.bbox();
        // With top 0.300 and reach 0.050, a fragment spanning 0.260 to 0.280 stays; one ending at
        // 0.303 or starting at 0.240 is skipped. Horizontal position is not compared.
        if (box.y + box.height > top + topOverlap || box.y < top - reach || inOtherTable(box))
            continue;
        if (!strip.empty())
            strip.push_back(' ');
        strip.append(fragment.text);
    }
    return text::lowercased(strip);
}

} // namespace vx::TableTitles
