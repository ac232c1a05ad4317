#pragma once

// A statement page built in code for the verifier's row passes: one table with
// date, description, amount and balance columns, one printed line per row, and
// the transactions read from it. Tests move, rewrite or add cells to make the
// faults they look for.

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/RuleSwitch.h"
#include "core/Table.h"
#include "grid/FragmentBuilder.h"
#include "platform/base/Uuid.h"
#include "statement/StatementTransaction.h"

namespace vx::testing {

struct SheetLine {
    std::string date;
    std::string description;
    std::string amount;
    std::string balance;
};

class StatementSheet {
public:
    static constexpr double kTop = 0.10;
    static constexpr double kPitch = 0.05;
    static constexpr double kHeight = 0.01;
    static constexpr std::array<double, 4> kColumnX{0.05, 0.18, 0.60, 0.80};

    // A header row, then one body row per line, every line kPitch below the last.
    explicit StatementSheet(const std::vector<SheetLine>& lines) {
        rows_.push_back(lineCells({"Date", "Description", "Amount", "Balance"}, kTop));
        for (const auto& line : lines)
            rows_.push_back(lineCells({line.date, line.description, line.amount, line.balance},
                                      lineY(static_cast<int>(rows_.size()))));
    }

    static double lineY(int row) { return kTop + kPitch * row; }

    // The cell's words placed on the line whose top is y; an empty text
    // leaves the cell without text.
    static Cell cellAt(int column, double y, const std::string& text,
                       TextSource source = TextSource::textLayer) {
        FragmentBuilder builder;
        builder.at(kColumnX[static_cast<std::size_t>(column)], y, text);
        std::vector<TextFragment> fragments = builder.fragments();
        for (auto& fragment : fragments)
            fragment.provenance.source = source;
        return cellFromFragments(std::move(fragments));
    }

    // A cell printed over several lines, the first line at y, one text height apart plus a gap.
    static Cell wrappedCellAt(int column, double y, const std::vector<std::string>& lines) {
        std::vector<TextFragment> fragments;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Cell line = cellAt(column, y + 0.018 * static_cast<double>(i), lines[i]);
            fragments.insert(fragments.end(), line.fragments.begin(), line.fragments.end());
        }
        return cellFromFragments(std::move(fragments));
    }

    Cell& cell(int row, int column) {
        return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    void setCell(int row, int column, Cell value) { cell(row, column) = std::move(value); }
    // The cell's text as it stands, printed on another line.
    void moveCell(int row, int column, double y) {
        setCell(row, column, cellAt(column, y, cell(row, column).text.value_or("")));
    }
    void appendRow(const SheetLine& line, double y) {
        rows_.push_back(lineCells({line.date, line.description, line.amount, line.balance}, y));
    }

    // Every fragment read by OCR from a page turned by `slope` (vertical
    // drift per unit of width about the page centre), as the table's geometry
    // records it.
    void tilt(double slope) {
        for (auto& row : rows_)
            for (auto& cellValue : row) {
                for (auto& fragment : cellValue.fragments) {
                    fragment.provenance.source = TextSource::ocr;
                    auto& box = fragment.provenance.bbox;
                    box.y += (box.x + box.width / 2 - 0.5) * slope;
                }
            }
        skew_ = std::atan(slope);
    }

    std::vector<ColumnRole> roles{ColumnRole::date, ColumnRole::description, ColumnRole::amount,
                                  ColumnRole::balance};
    RuleSet rulesOff; // for this table

    ExtractedTable table() const {
        std::optional<GridGeometry> geometry;
        if (skew_)
            geometry = GridGeometry{{}, {}, *skew_, 1.0};
        ExtractedTable built =
            makeExtractedTable(id_, {0}, std::nullopt, rows_, 1, false, geometry);
        std::vector<ColumnRoleGuess> guesses;
        for (const ColumnRole role : roles)
            guesses.push_back({role, 0.9, "header"});
        built.columnRoles = std::move(guesses);
        for (const Rule rule : rulesOff.members())
            RuleSwitch::switchOffForTable(rule, built);
        return built;
    }

    const Uuid& id() const { return id_; }

    // The transaction read from a body row.
    StatementTransaction transaction(int row, std::string date, std::string description,
                                     double amount, std::optional<double> balance) const {
        StatementTransaction t;
        t.date = std::move(date);
        t.printedDate = t.date;
        t.description = std::move(description);
        t.amount = amount;
        t.balance = balance;
        t.table = id_;
        t.row = row;
        t.page = 0;
        return t;
    }

private:
    static std::vector<Cell> lineCells(const std::vector<std::string>& texts, double y) {
        std::vector<Cell> cells;
        for (std::size_t c = 0; c < texts.size(); ++c)
            cells.push_back(cellAt(static_cast<int>(c), y, texts[c]));
        return cells;
    }

    Uuid id_ = Uuid::random();
    std::vector<std::vector<Cell>> rows_;
    std::optional<double> skew_;
};

// Four transactions, each printed on its own line of a text-layer page, and
// the transactions as the extractor read them.
struct PrintedStatement {
    StatementSheet sheet{{
        {"05/01/2024", "Coffee shop", "-3.50", "96.50"},
        {"06/01/2024", "Grocery store", "-20.00", "76.50"},
        {"07/01/2024", "Salary payment", "1,000.00", "1,076.50"},
        {"08/01/2024", "Rent transfer", "-500.00", "576.50"},
    }};
    std::vector<StatementTransaction> transactions{
        sheet.transaction(1, "05/01/2024", "Coffee shop", -3.50, 96.50),
        sheet.transaction(2, "06/01/2024", "Grocery store", -20.00, 76.50),
        sheet.transaction(3, "07/01/2024", "Salary payment", 1000.00, 1076.50),
        sheet.transaction(4, "08/01/2024", "Rent transfer", -500.00, 576.50),
    };
};

} // namespace vx::testing
