// Template files are read from disk and may be registered from any text. Any
// bytes give a stored template, a TemplateDecodingError, a
// TemplateValidationError or the registry's invalid-data error, never a crash
// or any other exception. A template that reads is written and read back
// equal; one that is also valid is matched against a small fixed page, which
// must end however its patterns backtrack, and reads a fixed generated
// statement page by its columns, dates, numbers and sections.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "templates/TemplateExtractor.h"
#include "templates/TemplateMatcher.h"
#include "templates/TemplateRegistry.h"

namespace {

using vx::TextFragment;

TextFragment fragment(std::string text, double x, double y, double width,
                      vx::TextSource source = vx::TextSource::textLayer) {
    TextFragment f;
    f.text = std::move(text);
    f.provenance = vx::Provenance(0, {x, y, width, 0.01}, source, 1.0);
    return f;
}

// A letter page with a bank name, a line that tempts backtracking patterns, a
// header line, a watermark, an OCR word and two rulings.
const std::vector<vx::TemplatePageInput>& fixedPages() {
    static const std::vector<vx::TemplatePageInput> pages = [] {
        TextFragment watermark = fragment("COPY", 0.4, 0.5, 0.2);
        watermark.role = vx::TextRole::watermark;
        std::vector<TextFragment> fragments{
            fragment("First", 0.18, 0.035, 0.06),
            fragment("Bank", 0.25, 0.035, 0.05),
            fragment(std::string(40, 'a') + "!", 0.1, 0.1, 0.3),
            fragment("Statement", 0.6, 0.035, 0.08),
            fragment("12", 0.685, 0.035, 0.02),
            fragment("Date", 0.06, 0.2, 0.04),
            fragment("Description", 0.25, 0.2, 0.1),
            fragment("Amount", 0.65, 0.2, 0.06),
            fragment("Balance", 0.85, 0.6, 0.06, vx::TextSource::ocr),
            watermark,
        };
        std::vector<vx::RulingLine> rulings{{vx::RulingLine::Axis::horizontal, 0.215, 0.05, 0.95},
                                            {vx::RulingLine::Axis::vertical, 0.2, 0.0, 1.0}};
        return std::vector<vx::TemplatePageInput>{
            {0, vx::TextSource::textLayer, std::move(fragments), 11.0 / 8.5, std::move(rulings)},
            {1, vx::TextSource::textLayer, {fragment("Continued", 0.4, 0.9, 0.1)}, 11.0 / 8.5, {}}};
    }();
    return pages;
}

// Two statement pages: the fixed page's words, then rows of dates,
// descriptions and amounts in every common spelling across the page.
const std::vector<vx::Page>& fixedStatementPages() {
    static const std::vector<vx::Page> pages = [] {
        std::vector<vx::Page> made;
        for (const auto& input : fixedPages()) {
            auto fragments = input.fragments;
            const char* const rows[][5] = {
                {"01/02/2024", "Opening balance", "", "", "100.00"},
                {"02 Feb", "Card payment", "12.50", "", "87.50"},
                {"Feb 3, 2024", "Salary PAYMENTS", "", "1.234,56", "1,322.06"},
                {"", "continued text", "", "", ""},
                {"2024-02-04", "Interest and charges", "(3.00)", "5.00CR", "-1.00-"},
                {"05.02.24", "Total", "45.10\u00AD", "", "b/f"},
            };
            double y = 0.25;
            for (const auto& row : rows) {
                const double xs[] = {0.06, 0.21, 0.6, 0.75, 0.88};
                for (int c = 0; c < 5; ++c)
                    if (row[c][0] != '\0')
                        fragments.push_back(fragment(row[c], xs[c], y, 0.09));
                y += 0.02;
            }
            made.push_back(vx::makePage(input.pageIndex, vx::TextSource::textLayer,
                                        std::move(fragments), {}, vx::PageRole::unknown, {}, {}));
        }
        return made;
    }();
    return pages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::optional<vx::StatementTemplate> decoded;
    try {
        decoded = vx::decodeStatementTemplate(text);
    } catch (const vx::TemplateDecodingError&) {
    }
    if (decoded && vx::decodeStatementTemplate(vx::encodeStatementTemplate(*decoded)) != *decoded)
        __builtin_trap();

    vx::TemplateRegistry registry;
    try {
        const auto stored = registry.registerTemplateJSON(text, true);
        if (registry.templateWithId(stored.id) != stored || !decoded || stored != *decoded)
            __builtin_trap();
        const auto match = vx::TemplateMatcher::evaluateTemplateMatch(stored, fixedPages());
        if (match && match->confidence != 1.0)
            __builtin_trap();
        (void)vx::TemplateExtractor::extractWithTemplate(fixedStatementPages(), stored,
                                                         std::nullopt);
    } catch (const vx::TemplateRegistryError&) {
    } catch (const vx::TemplateDecodingError&) {
    } catch (const vx::TemplateValidationError&) {
    }
    if (!decoded && !registry.allTemplates().empty())
        __builtin_trap();
    return 0;
}
