// The words and rulings of a page come from documents anyone can make: any
// boxes, texts and rulings must give tables (or none) in bounded time, never a
// crash. The input is read as a list of records:
//   fragment: 'F', four 16-bit coordinates (x, y, width, height in 1/50000 of
//             the page, offset so that slightly negative values occur), a
//             text length byte and that many bytes of text;
//   raw box:  'R', four 64-bit doubles taken as they are (NaN and infinities
//             included), a text length byte and the text;
//   ruling:   'L', an axis byte and three 16-bit coordinates.
// Anything else ends the input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size) {}

    bool has(std::size_t count) const { return size_ - offset_ >= count; }
    std::uint8_t byte() { return data_[offset_++]; }
    double coordinate() {
        const auto value = static_cast<std::uint16_t>(data_[offset_] | (data_[offset_ + 1] << 8));
        offset_ += 2;
        return static_cast<double>(value) / 50000.0 - 0.05;
    }
    double raw() {
        double value = 0;
        std::memcpy(&value, data_ + offset_, sizeof value);
        offset_ += sizeof value;
        return value;
    }
    bool text(std::string& out) {
        if (!has(1))
            return false;
        const std::size_t length = byte();
        if (!has(length))
            return false;
        out.assign(reinterpret_cast<const char*>(data_ + offset_), length);
        offset_ += length;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

vx::TextFragment fragment(std::string text, vx::BoundingBox box) {
    vx::TextFragment result;
    result.text = std::move(text);
    result.provenance.bbox = box;
    result.provenance.confidence = 1;
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader reader(data, size);
    std::vector<vx::TextFragment> fragments;
    std::vector<vx::RulingLine> rulings;
    for (std::size_t record = 0; record < maximumRecords && reader.has(1); ++record) {
        const std::uint8_t kind = reader.byte();
        std::string text;
        if (kind == 'F' && reader.has(8)) {
            const double x = reader.coordinate();
            const double y = reader.coordinate();
            const double width = reader.coordinate();
            const double height = reader.coordinate();
            if (!reader.text(text))
                break;
            fragments.push_back(fragment(std::move(text), {x, y, width, height}));
        } else if (kind == 'R' && reader.has(32)) {
            const double x = reader.raw();
            const double y = reader.raw();
            const double width = reader.raw();
            const double height = reader.raw();
            if (!reader.text(text))
                break;
            fragments.push_back(fragment(std::move(text), {x, y, width, height}));
        } else if (kind == 'L' && reader.has(7)) {
            const auto axis = reader.byte() % 2 == 0 ? vx::RulingLine::Axis::horizontal
                                                     : vx::RulingLine::Axis::vertical;
            const double position = reader.coordinate();
            const double start = reader.coordinate();
            const double end = reader.coordinate();
            rulings.push_back(vx::makeRulingLine(axis, position, start, end));
        } else {
            break;
        }
    }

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
