/*
 * Turns the answer labels of the column question into prompt wording and into document roles. One
 * table row per label supplies the long description, the short words and the role, while the raw
 * names come from the EnumTraits entries in the header. optionTexts words the general question
 * over the full label set; questionText, labels and kindOptions narrow it to one column kind. The
 * data is constant, so calls can come in any order.
 */
#include "columns/ColumnRoleQuestion.h"

namespace vx::ColumnRoleQuestion {

namespace {

struct LabelWords {
    std::string_view description;
    std::string_view words;
    ColumnRole role;
};

// Indexed by the numeric value of Label, so the rows must stay in the enum's order: currency is 8
// and reads the ninth row. Two rows share the date role and two share other, so going from label
// to role loses those distinctions.
constexpr std::array<LabelWords, labelCount> kLabelWords{{
    {"transaction date", "transaction date", ColumnRole::date},
    {"value date (second date column)", "effective date, a second date column", ColumnRole::date},
    {"description, details, particulars or narration", "description or narration text",
     ColumnRole::description},
    {"reference, cheque or instrument number", "reference or cheque number", ColumnRole::reference},
    {"debit, paid out, withdrawal (money out only)", "money out (debit, withdrawal)",
     ColumnRole::debit},
    {"credit, paid in, deposit (money in only)", "money in (credit, deposit)", ColumnRole::credit},
    {"signed amount (money in and out in one column)", "signed amount, money in and out",
     ColumnRole::amount},
    {"running balance", "running balance", ColumnRole::balance},
    {"currency code", "currency code", ColumnRole::other},
    {"something else", "something else", ColumnRole::other},
}};

const LabelWords& wordsOf(Label label) {
    // A value cast from outside the enum makes at() throw std::out_of_range instead of reading
    // past the table.
    return kLabelWords.at(static_cast<std::size_t>(label));
}

} // namespace

std::string_view rawValue(Label label) {
    return toRaw(label);
}

std::optional<Label> labelFromRaw(std::string_view raw) {
    return fromRaw<Label>(raw);
}

const std::array<Label, labelCount>& allLabels() {
    static constexpr std::array<Label, labelCount> labels = allCases<Label>();
    return labels;
}

ColumnRole columnRole(Label label) {
    return wordsOf(label).role;
}

// columnRole takes the result back to the same role. The other direction can change the label:
// valueDate gives the date role, which returns as date.
Label label(ColumnRole role) {
    switch (role) {
    case ColumnRole::date:
        return Label::date;
    case ColumnRole::description:
        return Label::description;
    case ColumnRole::debit:
        return Label::debit;
    case ColumnRole::credit:
        return Label::credit;
    case ColumnRole::amount:
        return Label::amount;
    case ColumnRole::balance:
        return Label::balance;
    case ColumnRole::reference:
        return Label::reference;
    case ColumnRole::other:
        break;
    }
    return Label::other;
}

std::string displayName(Label label) {
    std::string name(rawValue(label));
    for (auto& c : name) {
        if (c == '_')
            c = ' ';
    }
    return name;
}

std::string_view optionDescriptions(Label label) {
    return wordsOf(label).description;
}

std::string_view optionWords(Label label) {
    return wordsOf(label).words;
}

std::vector<Option> optionTexts(OptionStyle style) {
    std::vector<Option> options;
    options.reserve(labelCount);
    for (const Label each : allLabels()) {
        // For valueDate the three styles give "value_date: value date (second date column)", then
        // "value date" with the description held apart, then "effective date, a second date
        // column".
        switch (style) {
        case OptionStyle::labelText:
            options.push_back(
                {std::string(rawValue(each)) + ": " + std::string(optionDescriptions(each)), {}});
            break;
        case OptionStyle::labelDesc:
            options.push_back({displayName(each), std::string(optionDescriptions(each))});
            break;
        case OptionStyle::words:
            options.push_back({std::string(optionWords(each)), {}});
            break;
        }
    }
    return options;
}

std::string_view questionText(Kind kind) {
    switch (kind) {
    case Kind::date:
        return "Which date is this column of a bank statement?";
    case Kind::number:
        return "What do the numbers in this bank statement column mean?";
    case Kind::text:
        return "What does this text column of a bank statement hold?";
    case Kind::mixed:
        break;
    }
    return columnQuestion;
}

// The lists are built once, on the first call, and callers get references to them rather than
// copies. A position in a list is not the label's own value: reference sits at 4 in the number
// list but is 3 in the enum, so an option's index must be looked up in the list of the same kind.
const std::vector<Label>& labels(Kind kind) {
    static const std::vector<Label> dateLabels{Label::date, Label::valueDate, Label::other};
    static const std::vector<Label> numberLabels{Label::debit,   Label::credit,    Label::amount,
                                                 Label::balance, Label::reference, Label::other};
    static const std::vector<Label> textLabels{Label::description, Label::reference,
                                               Label::currency, Label::other};
    static const std::vector<Label> mixedLabels(allLabels().begin(), allLabels().end());
    switch (kind) {
    case Kind::date:
        return dateLabels;
    case Kind::number:
        return numberLabels;
    case Kind::text:
        return textLabels;
    case Kind::mixed:
        break;
    }
    return mixedLabels;
}

std::vector<Option> kindOptions(Kind kind) {
    std::vector<Option> options;
    for (const Label each : labels(kind))
        options.push_back({displayName(each), std::string(optionDescriptions(each))});
    return options;
}

} // namespace vx::ColumnRoleQuestion
