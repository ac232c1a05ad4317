// The words of a page come from documents anyone can make: read by the
// shipped and test templates, and through the template gate, any boxes and
// texts must give a reading or none in bounded time, never a crash. The input
// is read as page records (grid/PageRecords.h); the same words make two pages.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../grid/PageRecords.h"
#include "templates/TemplateExtractor.h"
#include "templates/TemplateRegistry.h"
#include "verification/TemplateGate.h"

namespace {

constexpr std::size_t maximumGateRecords = 400;

// Every template of the source folder, test templates included.
const vx::TemplateRegistry& fuzzTemplates() {
    static vx::TemplateRegistry registry;
    static const bool loaded = [] {
        for (const auto& folder : vx::TemplateRegistry::resourceTemplateFolders())
            if (!registry.loadTemplateDirectory(folder, true, true).empty())
                return true;
        return false;
    }();
    (void)loaded;
    return registry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto records = vx::fuzzing::readPageRecords(data, size, maximumGateRecords);
    auto& fragments = records.fragments;
    const auto& rulings = records.rulings;
    for (auto& f : fragments)
        f.provenance.source = vx::TextSource::textLayer;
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
