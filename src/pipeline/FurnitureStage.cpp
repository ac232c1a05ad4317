#include "pipeline/FurnitureStage.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/Json.h"
#include "pipeline/AssemblyTrace.h"
#include "pipeline/PageTables.h"
#include "pipeline/PageWalkUtilities.h"
#include "platform/concurrency/Slots.h"
#include "platform/text/Text.h"

namespace vx::FurnitureStage {

namespace {

void writeDebug(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

std::vector<PageFurniture::Line>
nonBodyFurnitureLines(const std::vector<PageFurniture::Line>& lines) {
    std::vector<PageFurniture::Line> furniture;
    for (const auto& line : lines)
        if (line.role != TextRole::body)
            furniture.push_back(line);
    return furniture;
}

std::vector<ExtractedTable> tablesWithoutFurniture(const std::vector<ExtractedTable>& tables,
                                                   const std::vector<PageFurniture::Line>& lines) {
    std::vector<BoundingBox> boxes;
    boxes.reserve(lines.size());
    for (const auto& line : lines)
        boxes.push_back(line.bbox);
    std::vector<ExtractedTable> kept;
    for (const auto& table : tables)
        if (auto stripped = PageFurniture::stripFurnitureFromTable(table, boxes))
            kept.push_back(std::move(*stripped));
    return kept;
}

std::string furnitureDebugLine(int page, int item, const PageFurniture::Line& line) {
    char y[64];
    std::snprintf(y, sizeof y, "%.3f", line.bbox.y);
    return "furniture p" + std::to_string(page) + " item=" + std::to_string(item) + " " +
           std::string(toRaw(line.role)) + " y=" + y +
           " chars=" + std::to_string(text::graphemeCount(line.text)) +
           " frags=" + std::to_string(line.fragments.size()) + "\n";
}

std::optional<DocumentMetadata> runFurnitureStage(
    const ExtractionPipeline& pipeline, std::vector<Page>& pages, std::vector<PageReport>& reports,
    const std::map<int, ExtractionPipeline::DeferredGrid>& deferredGrids, std::stop_token stop) {
    if (!pipeline.options.detectPageFurniture)
        return std::nullopt;
    const auto furniture =
        PageFurniture::findPageFurniture(PageWalk::fragmentsOfPages(pages), furnitureBand);
    // The deferred grids and the body fragments each may use, built below.
    struct WaitingGrid {
        int page = 0;
        const ExtractionPipeline::DeferredGrid* grid = nullptr;
        std::optional<std::set<int>> body;
    };
    std::vector<WaitingGrid> waiting;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        checkCancellation(stop);
        const int pageIndex = static_cast<int>(p);
        Page& page = pages[p];
        const auto lines = p < furniture.size() ? nonBodyFurnitureLines(furniture[p])
                                                : std::vector<PageFurniture::Line>{};
        if (std::getenv("VX_DEBUG_MERGE")) {
            for (std::size_t item = 0; item < lines.size(); ++item)
                writeDebug(furnitureDebugLine(pageIndex, static_cast<int>(item), lines[item]));
        }
        std::unordered_map<TextFragment, TextRole> roles;
        for (const auto& line : lines)
            for (const auto& fragment : line.fragments)
                roles.insert_or_assign(fragment, line.role);
        page.fragments = PageWalk::applyFurnitureRoles(page.fragments, roles);

        if (const auto grid = deferredGrids.find(pageIndex); grid != deferredGrids.end()) {
            const int fragmentCount = static_cast<int>(page.fragments.size());
            const auto indices = PageWalk::bodyFragmentIndices(0, fragmentCount, pages, pageIndex);
            std::optional<std::set<int>> body;
            if (static_cast<int>(indices.size()) != fragmentCount)
                body = std::set<int>(indices.begin(), indices.end());
            waiting.push_back({pageIndex, &grid->second, std::move(body)});
        } else if (!lines.empty()) {
            page.tables = tablesWithoutFurniture(page.tables, lines);
        }
    }

    // Each page's grid needs only its own fragments and furniture: the pages
    // are built at once.
    const int count = static_cast<int>(waiting.size());
    Slots<std::vector<ExtractedTable>> built(count);
    PageWalk::forEachPage(pipeline.options, count, [&](int k) {
        checkCancellation(stop);
        const WaitingGrid& item = waiting[static_cast<std::size_t>(k)];
        built.store(regionAndGridTables(pipeline, *item.grid, item.page, item.body), k);
    });
    for (int k = 0; k < count; ++k) {
        const int pageIndex = waiting[static_cast<std::size_t>(k)].page;
        auto& tables = pages[static_cast<std::size_t>(pageIndex)].tables;
        tables = built.take(k);
        for (auto& report : reports) {
            if (report.page == pageIndex) {
                report.gridBuilderTables = static_cast<int>(tables.size());
                break;
            }
        }
    }
    return PageFurniture::furnitureMetadata([&] {
        std::vector<PageFurniture::Line> all;
        for (const auto& pageLines : furniture)
            all.insert(all.end(), pageLines.begin(), pageLines.end());
        return all;
    }());
}

} // namespace vx::FurnitureStage
