#include "statement/WrappedDescriptions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/RuleSwitch.h"
#include "platform/text/Text.h"

namespace vx::WrappedDescriptions {

namespace {

bool hasFiniteBox(const TextFragment& fragment) {
    const BoundingBox& box = fragment.bbox();
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) &&
           std::isfinite(box.height);
}

// The width of the first or last word of a fragment, its share of the
// fragment's width by the characters it holds.
double wordWidth(const TextFragment& fragment, bool last) {
    const std::string_view text = fragment.text;
    const int characters = text::graphemeCount(text);
    if (characters == 0)
        return 0;
    const auto words = text::splitWhitespace(text);
    if (words.empty())
        return 0;
    const std::string_view word = last ? words.back() : words.front();
    return fragment.bbox().width * text::graphemeCount(word) / characters;
}

PrintedLine lineOf(std::vector<const TextFragment*> fragments) {
    std::stable_sort(
        fragments.begin(), fragments.end(),
        [](const TextFragment* a, const TextFragment* b) { return a->bbox().x < b->bbox().x; });
    PrintedLine line;
    line.page = fragments.front()->provenance.page;
    line.left = fragments.front()->bbox().x;
    line.right = fragments.front()->bbox().maxX();
    double width = 0;
    int characters = 0;
    for (const TextFragment* fragment : fragments) {
        if (!line.text.empty())
            line.text += ' ';
        line.text += fragment->text;
        line.left = std::min(line.left, fragment->bbox().x);
        line.right = std::max(line.right, fragment->bbox().maxX());
        width += fragment->bbox().width;
        characters += text::graphemeCount(fragment->text);
    }
    line.characterWidth = characters > 0 ? width / characters : 0;
    line.firstWordWidth = wordWidth(*fragments.front(), false);
    line.lastWordWidth = wordWidth(*fragments.back(), true);
    return line;
}

bool endsInHyphenInsideWord(std::string_view text) {
    if (text.size() < 2 || text.back() != '-')
        return false;
    const char before = text[text.size() - 2];
    return before != ' ' && before != '\t';
}

// "-NEFT": a line that opens with a hyphen glued to a word.
bool startsWithHyphenedWord(std::string_view text) {
    return text.size() >= 2 && text.front() == '-' && text[1] != ' ' && text[1] != '\t';
}

bool startsWithSpace(std::string_view text) {
    return text.empty() || text.front() == ' ' || text.front() == '\t';
}

// Whether a row holds text in `column` and in no other cell.
bool holdsOnly(const std::vector<Cell>& row, std::size_t column) {
    for (std::size_t c = 0; c < row.size(); ++c)
        if ((c == column) == row[c].fragments.empty())
            return false;
    return column < row.size();
}

} // namespace

std::vector<PrintedLine> printedLines(const std::vector<TextFragment>& fragments) {
    std::vector<const TextFragment*> placed;
    for (const TextFragment& fragment : fragments)
        if (hasFiniteBox(fragment))
            placed.push_back(&fragment);
    std::stable_sort(placed.begin(), placed.end(),
                     [](const TextFragment* a, const TextFragment* b) {
                         if (a->provenance.page != b->provenance.page)
                             return a->provenance.page < b->provenance.page;
                         return a->bbox().midY() < b->bbox().midY();
                     });
    std::vector<PrintedLine> lines;
    std::vector<const TextFragment*> current;
    for (const TextFragment* fragment : placed) {
        if (!current.empty()) {
            const TextFragment& first = *current.front();
            const bool sameLine = first.provenance.page == fragment->provenance.page &&
                                  std::abs(first.bbox().midY() - fragment->bbox().midY()) <=
                                      0.5 * std::max(first.bbox().height, fragment->bbox().height);
            if (!sameLine) {
                lines.push_back(lineOf(std::move(current)));
                current.clear();
            }
        }
        current.push_back(fragment);
    }
    if (!current.empty())
        lines.push_back(lineOf(std::move(current)));
    return lines;
}

std::string joinedWithSpaces(const std::vector<PrintedLine>& lines) {
    std::string text;
    for (const PrintedLine& line : lines) {
        if (!text.empty())
            text += ' ';
        text += line.text;
    }
    return text;
}

ColumnWraps::ColumnWraps(const ExtractedTable& table, int column, int firstRow) {
    if (!RuleSwitch::isRuleEnabled(Rule::cutWordWraps) || column < 0)
        return;
    const auto c = static_cast<std::size_t>(column);
    // Consecutive lines of the column: within a cell, and from a row's last
    // line to the line of a continuation row under it.
    std::vector<std::vector<PrintedLine>> runs;
    for (std::size_t r = static_cast<std::size_t>(std::max(firstRow, 0)); r < table.rows.size();
         ++r) {
        const auto& row = table.rows[r];
        if (c >= row.size())
            continue;
        auto lines = printedLines(row[c].fragments);
        if (lines.empty())
            continue;
        if (!runs.empty() && holdsOnly(row, c))
            runs.back().insert(runs.back().end(), lines.begin(), lines.end());
        else
            runs.push_back(std::move(lines));
    }
    for (const auto& run : runs)
        for (const PrintedLine& line : run) {
            const auto [at, added] = lefts_.emplace(line.page, line.left);
            if (!added)
                at->second = std::min(at->second, line.left);
        }
    for (const auto& run : runs)
        for (const PrintedLine& line : run)
            width_ = std::max(width_, line.right - lefts_[line.page]);
    if (width_ <= 0)
        return;
    for (const auto& run : runs)
        for (std::size_t i = 1; i < run.size() && !cutsWords_; ++i)
            cutsWords_ = run[i - 1].page == run[i].page && cutInsideWideRun(run[i - 1], run[i]);
}

bool ColumnWraps::reachesEdge(const PrintedLine& line) const {
    const auto left = lefts_.find(line.page);
    if (left == lefts_.end())
        return false;
    // A cut line stops short of the edge by less than the character that did
    // not fit. The widest characters of a proportional face ("M", "W", "@")
    // take less than twice the average advance of a line.
    const double widestCharacter = 2 * line.characterWidth;
    return left->second + width_ - line.right < widestCharacter;
}

bool ColumnWraps::cutInsideWideRun(const PrintedLine& above, const PrintedLine& below) const {
    return reachesEdge(above) && !startsWithSpace(below.text) &&
           above.lastWordWidth + below.firstWordWidth > width_;
}

bool ColumnWraps::continuesWord(const PrintedLine& above, const PrintedLine& below) const {
    if (!cutsWords_ || startsWithSpace(below.text))
        return false;
    // A break at a hyphen inside a word, where such a printer breaks too.
    if (endsInHyphenInsideWord(above.text) ||
        (reachesEdge(above) && startsWithHyphenedWord(below.text)))
        return true;
    // Elsewhere it cuts only a word that no line could hold: a line that
    // fills the column before a word it could have moved down whole is a
    // wrap at a space.
    return cutInsideWideRun(above, below);
}

std::string ColumnWraps::joined(const std::vector<PrintedLine>& lines) const {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0 && !continuesWord(lines[i - 1], lines[i]))
            text += ' ';
        text += lines[i].text;
    }
    return text;
}

} // namespace vx::WrappedDescriptions
