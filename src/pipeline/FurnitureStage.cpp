#include "pipeline/FurnitureStage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "core/Json.h"
#include "pipeline/AssemblyTrace.h"
#include "pipeline/PageTables.h"
#include "pipeline/PageWalkUtilities.h"
#include "platform/text/Text.h"

namespace vx::FurnitureStage {

namespace {

void writeDebug(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

std::vector<PageFurniture::Line> nonBodyFurnitureLines(std::vector<PageFurniture::Line> lines) {
    std::erase_if(lines,
                  [](const PageFurniture::Line& line) { return line.role == TextRole::body; });
    return lines;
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
    std::map<int, ExtractionPipeline::DeferredGrid>& deferredGrids, std::stop_token stop) {
    if (!pipeline.options.detectPageFurniture)
        return std::nullopt;
    // Only the furniture lines are wanted from here on: the body lines, which
    // copy nearly every fragment of the document, go as soon as they are found.
    auto furniture = [&pages] {
        const PageWalk::LentPageFragments fragments(pages);
        auto lines = PageFurniture::findPageFurniture(fragments.lists(), furnitureBand);
        for (auto& pageLines : lines)
            pageLines = nonBodyFurnitureLines(std::move(pageLines));
        return lines;
    }();
    const std::vector<PageFurniture::Line> noLines;
    const auto linesOfPage = [&](std::size_t p) -> const std::vector<PageFurniture::Line>& {
        return p < furniture.size() ? furniture[p] : noLines;
    };
    // Pages are found by position in the list and known by their own index:
    // the deferred grids and the reports are keyed by that index, and a list
    // need not hold every page of the document.
    const int pageCount = static_cast<int>(pages.size());
    if (std::getenv("VX_DEBUG_MERGE")) {
        for (int position = 0; position < pageCount; ++position) {
            const auto p = static_cast<std::size_t>(position);
            const auto& lines = linesOfPage(p);
            for (std::size_t item = 0; item < lines.size(); ++item)
                writeDebug(furnitureDebugLine(pages[p].index, static_cast<int>(item), lines[item]));
        }
    }

    // Once furniture is known, each page needs only its own furniture lines:
    // the pages are marked, and their waiting grids built, at once.
    std::vector<char> gridBuilt(pages.size(), 0);
    PageWalk::forEachPage(pipeline.options, pageCount, [&](int position) {
        checkCancellation(stop);
        const auto p = static_cast<std::size_t>(position);
        Page& page = pages[p];
        const auto& lines = linesOfPage(p);
        std::unordered_map<TextFragment, TextRole> roles;
        for (const auto& line : lines)
            for (const auto& fragment : line.fragments)
                roles.insert_or_assign(fragment, line.role);
        PageWalk::applyFurnitureRoles(page.fragments, roles);

        if (const auto grid = deferredGrids.find(page.index); grid != deferredGrids.end()) {
            page.tables = regionAndGridTables(pipeline, grid->second, page.fragments, page.index);
            gridBuilt[p] = 1;
            // Header detection still reads the grid's rulings; its regions are
            // done with.
            grid->second.regions = {};
        } else if (!lines.empty()) {
            page.tables = tablesWithoutFurniture(page.tables, lines);
        }
    });
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (!gridBuilt[p])
            continue;
        for (auto& report : reports) {
            if (report.page == pages[p].index) {
                report.gridBuilderTables = static_cast<int>(pages[p].tables.size());
                break;
            }
        }
    }
    std::vector<PageFurniture::Line> all;
    for (auto& pageLines : furniture)
        std::move(pageLines.begin(), pageLines.end(), std::back_inserter(all));
    return PageFurniture::furnitureMetadata(all);
}

} // namespace vx::FurnitureStage
