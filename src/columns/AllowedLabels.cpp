#include "columns/AllowedLabels.h"

#include <algorithm>

#include "grid/CellText.h"
#include "grid/HeaderDetector.h"
#include "platform/concurrency/Tasks.h"

namespace vx::ColumnRoleQuestion {

namespace {

const std::set<Label>& everyLabel() {
    static const std::set<Label> labels(allLabels().begin(), allLabels().end());
    return labels;
}

const std::set<Label>& dateLabels() {
    static const std::set<Label> labels{Label::date, Label::valueDate};
    return labels;
}

const std::set<Label>& numberLabels() {
    static const std::set<Label> labels{Label::debit,   Label::credit,    Label::amount,
                                        Label::balance, Label::reference, Label::other};
    return labels;
}

const std::set<Label>& serialLabels() {
    static const std::set<Label> labels{Label::reference, Label::other};
    return labels;
}

const std::set<Label>& textLabels() {
    static const std::set<Label> labels{Label::description, Label::reference, Label::currency,
                                        Label::other};
    return labels;
}

// A column of at most this many filled values is judged by agreement, not
// shares. Otherwise its values are mostly dates or numbers at mostlyTenths
// tenths, and hardly any at fewTenths or less. Reasons for the values not
// recorded.
constexpr int fewValues = 2;
constexpr int mostlyTenths = 7;
constexpr int fewTenths = 2;

} // namespace

std::set<Label> allowedLabels(const ExtractedTable& table, int column, int headerRowCount) {
    const auto texts = HeaderDetector::columnBodyTexts(table, column, headerRowCount);
    // Each cell's kind depends on its text alone: a long column is read at once.
    std::vector<ValueKind> cellKinds(texts.size(), ValueKind::empty);
    parallelFor(0, static_cast<int>(texts.size()), [&](int row) {
        const auto& text = texts[static_cast<std::size_t>(row)];
        if (!text.empty())
            cellKinds[static_cast<std::size_t>(row)] = CellText::valueKind(text);
    });
    std::vector<ValueKind> kinds;
    for (std::size_t row = 0; row < texts.size(); ++row)
        if (!texts[row].empty())
            kinds.push_back(cellKinds[row]);
    if (kinds.empty())
        return everyLabel();
    const auto filled = static_cast<int>(kinds.size());
    const auto dates = static_cast<int>(std::count(kinds.begin(), kinds.end(), ValueKind::date));
    const auto numbers =
        static_cast<int>(std::count(kinds.begin(), kinds.end(), ValueKind::number));
    // One or two values are too few for shares: they must agree.
    if (filled <= fewValues) {
        if (numbers == filled)
            return numberLabels();
        if (dates == filled)
            return dateLabels();
        return everyLabel();
    }
    if (HeaderDetector::isSerialNumberColumn(table, column, headerRowCount))
        return serialLabels();
    // Shares compared as exact fractions of the filled count.
    if (dates * 10 >= mostlyTenths * filled)
        return dateLabels();
    if (numbers * 10 >= mostlyTenths * filled)
        return numberLabels();
    if ((dates + numbers) * 10 <= fewTenths * filled)
        return textLabels();
    return everyLabel();
}

Kind columnKind(const ExtractedTable& table, int column, int headerRowCount) {
    const auto allowed = allowedLabels(table, column, headerRowCount);
    if (allowed == dateLabels())
        return Kind::date;
    const bool debit = allowed.contains(Label::debit);
    const bool description = allowed.contains(Label::description);
    if (debit && !description)
        return Kind::number;
    if (description && !debit)
        return Kind::text;
    return Kind::mixed;
}

} // namespace vx::ColumnRoleQuestion
