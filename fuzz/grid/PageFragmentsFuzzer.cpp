// The words and rulings of a page come from documents anyone can make: any
// boxes, texts and rulings must give tables (or none) in bounded time, never a
// crash. The input is read as page records (PageRecords.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PageRecords.h"
#include "core/AmountParser.h"
#include "grid/CellText.h"
#include "grid/Deskew.h"
#include "grid/GridBuilder.h"
#include "grid/HeaderKeywords.h"
#include "grid/HeaderRules.h"
#include "grid/RotatedText.h"
#include "grid/RuledGrid.h"
#include "grid/TextOrientation.h"

namespace {

constexpr std::size_t maximumRecords = 2000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto records = vx::fuzzing::readPageRecords(data, size, maximumRecords);
    auto& fragments = records.fragments;
    const auto& rulings = records.rulings;

    const vx::GridBuilder builder;
    for (const auto& table : builder.buildPageTables(fragments, 0, rulings)) {
        (void)vx::HeaderRules::applyHeaderRules(table);
        (void)vx::RuledGrid::regridTableByRulings(table, rulings, 0.01, 0.75);
    }
    (void)vx::Deskew::deskewAndRegrid(fragments, 0, std::nullopt, 0.75, builder);
    (void)vx::RotatedText::removeRotatedFragments(fragments, 0.75);
    (void)vx::TextOrientation::detectTextOrientation(fragments);
    for (const auto& f : fragments) {
        (void)vx::CellText::valueKind(f.text);
        (void)vx::AmountParser::parseAmount(f.text, true);
        (void)vx::HeaderKeywords::roleForHeaderText(f.text);
    }
    std::vector<std::string> texts;
    for (const auto& f : fragments)
        texts.push_back(f.text);
    (void)vx::AmountParser::usesDotThousands(texts);
    return 0;
}
