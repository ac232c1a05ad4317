#pragma once

// Small documents for the workspace's tests: ruled tables whose cells hold one
// fragment each (or none for an empty text), built in code, and the services
// a test controls: in-memory settings, a stepped clock and a queue of
// deferred calls the test runs.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <QUndoStack>

#include "app/workspace/Workspace.h"
#include "ingest/PdfWriter.h"
#include "platform/settings/Settings.h"

namespace vx::testing {

inline TextFragment fragmentAt(std::string text, int page, BoundingBox box,
                               TextSource source = TextSource::textLayer,
                               double confidence = 0.95) {
    return TextFragment{std::move(text), Provenance(page, box, source, confidence), std::nullopt,
                        std::nullopt, std::nullopt};
}

// Where a ruled table lies: its top-left corner, column width and row height.
struct GridPlace {
    double x = 0.1;
    double y = 0.1;
    double columnWidth = 0.15;
    double rowHeight = 0.03;
};

inline BoundingBox cellBoxAt(const GridPlace& place, int row, int column) {
    return {place.x + column * place.columnWidth, place.y + row * place.rowHeight,
            place.columnWidth, place.rowHeight};
}

// A table of `texts` ("" is a cell with no text) with its grid geometry; each
// text is one fragment inside its cell. The fragments are also the page's.
inline ExtractedTable gridTable(Page& page, const std::vector<std::vector<std::string>>& texts,
                                GridPlace place = {}, int headerRows = 0,
                                bool needsReview = false) {
    std::vector<std::vector<Cell>> rows;
    for (int r = 0; r < static_cast<int>(texts.size()); ++r) {
        std::vector<Cell> cells;
        for (int c = 0; c < static_cast<int>(texts[r].size()); ++c) {
            const std::string& text = texts[r][c];
            if (text.empty()) {
                cells.push_back(emptyCell());
                continue;
            }
            const BoundingBox cell = cellBoxAt(place, r, c);
            const BoundingBox box{cell.x + 0.01, cell.y + 0.005, cell.width - 0.02,
                                  cell.height - 0.01};
            TextFragment fragment = fragmentAt(text, page.index, box);
            page.fragments.push_back(fragment);
            cells.push_back(cellFromFragments({fragment}));
        }
        rows.push_back(std::move(cells));
    }
    GridGeometry geometry;
    const int columns = texts.empty() ? 0 : static_cast<int>(texts.front().size());
    for (int c = 0; c < columns; ++c)
        geometry.columns.push_back(
            {place.x + c * place.columnWidth, place.x + (c + 1) * place.columnWidth});
    for (int r = 0; r < static_cast<int>(texts.size()); ++r)
        geometry.rows.push_back(
            {place.y + r * place.rowHeight, place.y + (r + 1) * place.rowHeight});
    ExtractedTable table = makeExtractedTable(Uuid::random(), {page.index}, std::nullopt,
                                              std::move(rows), headerRows, needsReview, geometry);
    const BoundingBox whole{place.x, place.y, columns * place.columnWidth,
                            static_cast<double>(texts.size()) * place.rowHeight};
    table.bbox = whole;
    return table;
}

inline StoredDocument recordOf(std::vector<Page> pages) {
    StoredDocument record;
    record.id = Uuid::random();
    record.sourceFileName = "statement.pdf";
    record.document.id = Uuid::random();
    record.document.sourceName = "statement.pdf";
    record.document.pages = std::move(pages);
    return record;
}

inline Page pageAt(int index) {
    Page page;
    page.index = index;
    return page;
}

// Blank 612 × 792 pages in a PDF file of the temporary folder.
struct TemporaryPdf {
    std::filesystem::path path;
    explicit TemporaryPdf(int pages = 3)
        : path(std::filesystem::temp_directory_path() /
               ("vx-workspace-" + std::to_string(::getpid()) + ".pdf")) {
        PdfWriter writer;
        for (int page = 0; page < pages; ++page)
            writer.addPage("", "<< >>");
        std::ofstream(path, std::ios::binary) << writer.build();
    }
    ~TemporaryPdf() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    TemporaryPdf(const TemporaryPdf&) = delete;
    TemporaryPdf& operator=(const TemporaryPdf&) = delete;
};

// A clock the test steps and the deferred calls it runs.
struct TestWorld {
    InMemorySettings settings;
    double clock = 100;
    struct Deferred {
        double due;
        std::function<void()> work;
    };
    std::vector<Deferred> deferred;
    std::vector<StoredDocument> saved;
    int reveals = 0;

    WorkspaceServices services() {
        WorkspaceServices services;
        services.settings = &settings;
        services.uptime = [this] { return clock; };
        services.schedule = [this](double seconds, std::function<void()> work) {
            deferred.push_back({clock + seconds, std::move(work)});
        };
        services.harness.countReveal = [this] { ++reveals; };
        return services;
    }
    std::function<void(const StoredDocument&)> persist() {
        return [this](const StoredDocument& record) { saved.push_back(record); };
    }
    // Runs every deferred call due by now, in the order posted, including
    // those posted meanwhile.
    void runDue() {
        for (bool ran = true; ran;) {
            ran = false;
            for (std::size_t index = 0; index < deferred.size(); ++index)
                if (deferred[index].due <= clock + 1e-9) {
                    auto work = std::move(deferred[index].work);
                    deferred.erase(deferred.begin() + static_cast<std::ptrdiff_t>(index));
                    work();
                    ran = true;
                    break;
                }
        }
    }
    void advance(double seconds) {
        clock += seconds;
        runDue();
    }
    std::shared_ptr<Workspace> open(StoredDocument record) {
        return Workspace::create(std::move(record), std::nullopt, persist(), services());
    }
};

} // namespace vx::testing
