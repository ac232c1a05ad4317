#pragma once

// The review marks of a table cell and the tests behind them: which marks a
// cell carries, the tint each gives, whether a text reads as a number or a
// date, which columns of a table are numeric, and the label of a confidence.
// Plain C++ with no Qt, shared by the grid, the status bar, the badge and the
// workspace's list of cells to check.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/Table.h"

namespace vx {

// A set of marks over bits; the empty set is a plain cell.
struct CellState {
    std::int64_t rawValue = 0;

    static const CellState lowConfidence; // 1
    static const CellState recovered;     // 2
    static const CellState edited;        // 4
    static const CellState filledDown;    // 8

    constexpr CellState() = default;
    constexpr explicit CellState(std::int64_t raw)
        : rawValue(raw) {}

    bool isEmpty() const { return rawValue == 0; }
    bool contains(CellState member) const {
        return (rawValue & member.rawValue) == member.rawValue;
    }
    bool intersects(CellState other) const { return (rawValue & other.rawValue) != 0; }
    void insert(CellState member) { rawValue |= member.rawValue; }
    void remove(CellState member) { rawValue &= ~member.rawValue; }
    CellState operator|(CellState other) const { return CellState{rawValue | other.rawValue}; }
    CellState operator&(CellState other) const { return CellState{rawValue & other.rawValue}; }
    CellState subtracting(CellState other) const { return CellState{rawValue & ~other.rawValue}; }

    friend bool operator==(const CellState&, const CellState&) = default;
    friend auto operator<=>(const CellState&, const CellState&) = default;
};

inline constexpr CellState CellState::lowConfidence{1};
inline constexpr CellState CellState::recovered{2};
inline constexpr CellState CellState::edited{4};
inline constexpr CellState CellState::filledDown{8};

// The marks of a cell from its fragments' sources and lowest confidence: an
// edited cell is never low-confidence, and a cell without fragments never is.
CellState cellState(const Cell& cell);

// The colour tokens a tint is made of.
enum class MarkColour { none, lowConfidence, recovered, edited };

// The background of a grid cell that is neither selected nor a header: the
// edited tint wins, then low confidence, then recovered; filled down alone
// tints nothing. Dark appearances use 1.6 times the light opacity.
struct CellTint {
    MarkColour colour = MarkColour::none;
    double opacity = 0;
    friend bool operator==(const CellTint&, const CellTint&) = default;
};
CellTint cellTintSpec(bool dark, CellState state);

// A non-empty text of at most 39 user-perceived characters that reads, as a
// whole, as a number (amount, percentage, with currency or sign) or a date.
bool looksLikeNumberOrDate(std::string_view text);
// The two patterns alone, for tests.
bool matchesNumericCellPattern(std::string_view text);
bool matchesDateCellPattern(std::string_view text);

// Columns whose body texts are at least 60 % number-like.
std::set<int> numericColumns(const ExtractedTable& table);

// "—" for none, else "Low", "Good" or "High" and the value to two places:
// 0.299 gives "Low (0.30)".
std::string confidenceText(std::optional<double> confidence);

} // namespace vx
