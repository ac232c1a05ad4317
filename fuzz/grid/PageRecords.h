#pragma once

// The page-fragments record format of the fuzz targets that read a page's
// words and rulings:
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

#include "core/Document.h"

namespace vx::fuzzing {

struct PageRecords {
    std::vector<TextFragment> fragments; // page 0, full confidence
    std::vector<RulingLine> rulings;
};

inline PageRecords readPageRecords(const std::uint8_t* data, std::size_t size,
                                   std::size_t maximumRecords) {
    std::size_t offset = 0;
    const auto has = [&](std::size_t count) { return size - offset >= count; };
    const auto coordinate = [&] {
        const auto value = static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
        offset += 2;
        return static_cast<double>(value) / 50000.0 - 0.05;
    };
    const auto raw = [&] {
        double value = 0;
        std::memcpy(&value, data + offset, sizeof value);
        offset += sizeof value;
        return value;
    };
    const auto text = [&](std::string& out) {
        if (!has(1))
            return false;
        const std::size_t length = data[offset++];
        if (!has(length))
            return false;
        out.assign(reinterpret_cast<const char*>(data + offset), length);
        offset += length;
        return true;
    };
    const auto fragment = [](std::string words, BoundingBox box) {
        TextFragment result;
        result.text = std::move(words);
        result.provenance.bbox = box;
        result.provenance.confidence = 1;
        return result;
    };
    PageRecords records;
    for (std::size_t record = 0; record < maximumRecords && has(1); ++record) {
        const std::uint8_t kind = data[offset++];
        std::string words;
        if (kind == 'F' && has(8)) {
            const double x = coordinate();
            const double y = coordinate();
            const double width = coordinate();
            const double height = coordinate();
            if (!text(words))
                break;
            records.fragments.push_back(fragment(std::move(words), {x, y, width, height}));
        } else if (kind == 'R' && has(32)) {
            const double x = raw();
            const double y = raw();
            const double width = raw();
            const double height = raw();
            if (!text(words))
                break;
            records.fragments.push_back(fragment(std::move(words), {x, y, width, height}));
        } else if (kind == 'L' && has(7)) {
            const auto axis =
                data[offset++] % 2 == 0 ? RulingLine::Axis::horizontal : RulingLine::Axis::vertical;
            const double position = coordinate();
            const double start = coordinate();
            const double end = coordinate();
            records.rulings.push_back(makeRulingLine(axis, position, start, end));
        } else {
            break;
        }
    }
    return records;
}

} // namespace vx::fuzzing
