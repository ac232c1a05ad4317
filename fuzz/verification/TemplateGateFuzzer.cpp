// The words of a page come from documents anyone can make: read by the
// shipped and test templates, and through the template gate, any boxes and
// texts must give a reading or none in bounded time, never a crash. The input
// is the page-fragments record format: 'F' with four 16-bit coordinates, a
// text length byte and the text; 'R' with four raw doubles (NaN and
// infinities included) and a text; 'L' with an axis byte and three 16-bit
// coordinates of a ruling. The same words make two pages.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "templates/TemplateExtractor.h"
#include "templates/TemplateRegistry.h"
#include "verification/TemplateGate.h"

namespace {

constexpr std::size_t maximumGateRecords = 400;

class GateInputReader {
public:
    GateInputReader(const std::uint8_t* data, std::size_t size)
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

vx::TextFragment gateFragment(std::string text, vx::BoundingBox box, int page) {
    vx::TextFragment result;
    result.text = std::move(text);
    result.provenance.bbox = box;
    result.provenance.page = page;
    result.provenance.source = vx::TextSource::textLayer;
    result.provenance.confidence = 1;
    return result;
}

// Every template of the source folder, test templates included.
const vx::TemplateRegistry& fuzzTemplates() {
    static vx::TemplateRegistry* registry = [] {
        auto* loaded = new vx::TemplateRegistry;
        for (const auto& folder : vx::TemplateRegistry::resourceTemplateFolders())
            if (!loaded->loadTemplateDirectory(folder, true, true).empty())
                break;
        return loaded;
    }();
    return *registry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GateInputReader reader(data, size);
    std::vector<vx::TextFragment> fragments;
    std::vector<vx::RulingLine> rulings;
    for (std::size_t record = 0; record < maximumGateRecords && reader.has(1); ++record) {
        const std::uint8_t kind = reader.byte();
        std::string text;
        if (kind == 'F' && reader.has(8)) {
            const double x = reader.coordinate();
            const double y = reader.coordinate();
            const double width = reader.coordinate();
            const double height = reader.coordinate();
            if (!reader.text(text))
                break;
            fragments.push_back(gateFragment(std::move(text), {x, y, width, height}, 0));
        } else if (kind == 'R' && reader.has(32)) {
            const double x = reader.raw();
            const double y = reader.raw();
            const double width = reader.raw();
            const double height = reader.raw();
            if (!reader.text(text))
                break;
            fragments.push_back(gateFragment(std::move(text), {x, y, width, height}, 0));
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
    vx::Document document;
    for (int p = 0; p < 2; ++p) {
        auto page = vx::makePage(p, vx::TextSource::textLayer, fragments, {}, vx::PageRole::unknown,
                                 {}, {});
        for (auto& f : page.fragments)
            f.provenance.page = p;
        document.pages.push_back(std::move(page));
    }
    const auto& registry = fuzzTemplates();
    const auto templates = registry.allTemplates();
    for (const auto& statementTemplate : templates)
        (void)vx::TemplateExtractor::extractDocumentWithTemplate(document, statementTemplate);
    const std::vector<std::vector<vx::RulingLine>> pageRulings{rulings, rulings};
    const std::vector<std::optional<double>> ratios{792.0 / 612.0, 792.0 / 612.0};
    (void)vx::TemplateGate::evaluateTemplateGate(document, templates, ratios, pageRulings,
                                                 registry);
    return 0;
}
