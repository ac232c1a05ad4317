/*
 * Puts an open workspace into a state described by settings, as if a user had clicked through it.
 * applyDemoHooks reads most of the settings into a DemoSteps and schedules runDemoSteps after a
 * delay; the key and grid texts are read only when the steps run. The parsers don't fail on
 * malformed text: they return nothing, skip the piece or count it as 0. The steps run in a fixed
 * order, because later ones act on the tab, review or selection that earlier ones set up.
 */
#include "app/workspace/DemoHooks.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/common/DemoSwitches.h"
#include "app/workspace/Workspace.h"
#include "platform/settings/Settings.h"
#include "platform/text/SplitPieces.h"

namespace vx {

namespace {

std::optional<double> parseNumber(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    // from_chars accepts a minus sign but no plus, so a plus is removed first.
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "0.5x" stops at the x and gives nothing.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

constexpr double demoDelay = 1.0;

} // namespace

namespace DemoHooks {

std::optional<int> parseInteger(std::string_view text) {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    // With the plus gone, a second sign could still get through, so "++5" and "+-5" are refused
    // here; "+5" gives 5.
    if (text.empty() || text.front() == '+' || (plus && text.front() == '-'))
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::array<int, 3>> parseSelection(std::string_view text) {
    std::vector<int> numbers;
    for (std::string_view piece : text::splitPieces(text, ','))
        if (auto number = parseInteger(piece))
            numbers.push_back(*number);
    // Pieces are counted after the bad ones are dropped, so "1,x,4,2" still gives 1, 4, 2, while
    // "1,4" gives nothing.
    if (numbers.size() != 3)
        return std::nullopt;
    return std::array<int, 3>{numbers[0], numbers[1], numbers[2]};
}

std::vector<CellNavigator::Move> parseKeys(std::string_view text) {
    using Move = CellNavigator::Move;
    static const std::map<std::string_view, Move> names{{"up", Move::up},
                                                        {"down", Move::down},
                                                        {"left", Move::left},
                                                        {"right", Move::right},
                                                        {"tab", Move::tab},
                                                        {"backtab", Move::backtab},
                                                        {"return", Move::returnKey},
                                                        {"shiftreturn", Move::shiftReturn}};
    std::vector<Move> moves;
    for (std::string_view piece : text::splitPieces(text, ','))
        if (auto found = names.find(piece); found != names.end())
            moves.push_back(found->second);
    return moves;
}

std::map<std::string, double, std::less<>> parseGrid(std::string_view text) {
    std::map<std::string, double, std::less<>> edits;
    for (std::string_view piece : text::splitPieces(text, ',')) {
        const auto parts = text::splitPieces(piece, '=');
        if (parts.size() != 2)
            continue;
        double value = parseNumber(parts[1]).value_or(0);
        // from_chars also reads "inf" and "nan" as valid numbers, which would otherwise reach the
        // grid edges.
        if (!std::isfinite(value))
            value = 0;
        // emplace keeps the first value of a repeated name: "left=0.1,left=0.2" leaves 0.1.
        edits.emplace(std::string(parts[0]), value);
    }
    return edits;
}

} // namespace DemoHooks

struct Workspace::DemoSteps {
    std::optional<std::string> tab;
    bool hideFurniture = false;
    std::int64_t lines = 0;
    std::int64_t nextIssues = 0;
    bool review = false;
    std::optional<std::string> selection;
    std::optional<int> scrollPage;
};

// Returns true only when steps were scheduled, and false when the hooks are off, there are no
// settings or nothing was asked for.
bool Workspace::applyDemoHooks() {
    if (!demoHooksEnabled() || !services_.settings)
        return false;
    const Settings& settings = *services_.settings;
    DemoSteps steps;
    steps.selection = settings.stringValue("VXDemoSelect");
    steps.review = settings.boolValue("VXDemoReview").value_or(false);
    // Clamped while still 64 bits wide, so the cast to int can't change the value; anything below
    // zero becomes -1, which the page check in runDemoSteps turns away.
    if (auto page = settings.integerValue("VXDemoScrollPage"))
        steps.scrollPage = static_cast<int>(std::clamp<std::int64_t>(*page, -1, 1 << 30));
    else if (auto text = settings.stringValue("VXDemoScrollPage"))
        steps.scrollPage = DemoHooks::parseInteger(*text);
    steps.tab = settings.stringValue("VXDemoTab");
    steps.nextIssues = settings.integerValue("VXDemoNextIssue").value_or(0);
    steps.lines = settings.integerValue("VXDemoLine").value_or(0);
    steps.hideFurniture = settings.boolValue("VXDemoHideFurniture").value_or(false);
    // The line, furniture and grid settings don't count here, since they only refine the text tab
    // or a review.
    if (!steps.selection && !steps.review && !steps.scrollPage && !steps.tab &&
        steps.nextIssues < 1 && !settings.stringValue("VXDemoKeys"))
        return false;
    // The captured pointer keeps the workspace alive until the delayed steps have run.
    std::shared_ptr<Workspace> strong = shared_from_this();
    later(demoDelay, [strong, steps] { strong->runDemoSteps(steps); });
    return true;
}

// Uses services_.settings unchecked, relying on applyDemoHooks having tested it before scheduling.
void Workspace::runDemoSteps(const DemoSteps& steps) {
    if (steps.tab == "statement") {
        setPanelTab(PanelTab::statement);
    } else if (steps.tab == "text") {
        setPanelTab(PanelTab::text);
        if (steps.hideFurniture)
            setShowFurniture(false);
        // The cap bounds the loop for a huge setting, and a negative count runs it zero times.
        for (std::int64_t step = 0; step < std::min<std::int64_t>(steps.lines, 10000); ++step)
            moveLineSelection(1);
    }
    for (std::int64_t step = 0; step < std::min<std::int64_t>(steps.nextIssues, 10000); ++step)
        stepToIssue(true);
    const auto tables = allTables(item_.document);
    if (steps.review)
        for (const ExtractedTable& table : tables)
            if (table.pages.size() == 1 && gridEdgesOfTable(table)) {
                beginReview(table.id);
                break;
            }
    if (steps.selection)
        if (auto cell = DemoHooks::parseSelection(*steps.selection);
            cell && (*cell)[0] >= 0 && (*cell)[0] < static_cast<int>(tables.size())) {
            const Uuid id = tables[static_cast<std::size_t>((*cell)[0])].id;
            selectCell(id, CellRef{id, (*cell)[1], (*cell)[2]});
        }
    const Settings& settings = *services_.settings;
    // Comes after the selection, so the moves start from the cell just chosen.
    if (auto keys = settings.stringValue("VXDemoKeys"))
        for (CellNavigator::Move move : DemoHooks::parseKeys(*keys))
            moveSelection(move);
    if (isReviewing() && edges_)
        if (auto grid = settings.stringValue("VXDemoGrid")) {
            const auto edits = DemoHooks::parseGrid(*grid);
            // The edits are made on a copy and handed over together through setEdges, so "left"
            // and "addx" arrive as one change.
            GridEdges edited = *edges_;
            if (auto left = edits.find("left"); left != edits.end() && !edited.xs.empty())
                edited.moveColumnEdge(0, left->second);
            if (auto addx = edits.find("addx"); addx != edits.end())
                edited.insertColumnEdge(addx->second);
            setEdges(edited);
            moveGridLine();
            // Rereading comes last so that it works on the edited grid, and only a value of
            // exactly 1 asks for it.
            if (auto reread = edits.find("reread"); reread != edits.end() && reread->second == 1)
                rereadEmptyCells();
        }
    if (steps.scrollPage) {
        std::shared_ptr<Workspace> strong = shared_from_this();
        const int page = *steps.scrollPage;
        // Scrolling waits for a second delay after the other steps. The document and page range
        // are checked when it fires, not when it is scheduled.
        later(demoDelay, [strong, page] {
            if (strong->pdf_ && page >= 0 && page < strong->pdf_->pageCount())
                strong->viewer_.scrollToBox(page, std::nullopt);
        });
    }
}

} // namespace vx
