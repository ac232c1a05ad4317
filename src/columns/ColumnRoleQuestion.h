#pragma once

// The vocabulary of the multiple-choice questions put to the on-device model
// about what a table column holds: the ten answer labels, the layouts of the
// context text, the wordings of the options and the column kinds.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"
#include "core/Table.h"

namespace vx::ColumnRoleQuestion {

// Probability lists are indexed by this order, options are listed in it and
// searches break ties by it.
enum class Label {
    date,
    valueDate,
    description,
    reference,
    debit,
    credit,
    amount,
    balance,
    currency,
    other
};

// The number of labels above.
inline constexpr std::size_t labelCount = 10;

// The label's wire and storage form.
std::string_view rawValue(Label label);
// Exact, case-sensitive; nothing for any other string.
std::optional<Label> labelFromRaw(std::string_view raw);
const std::array<Label, labelCount>& allLabels();
ColumnRole columnRole(Label label);
// The label that stands for a role of the document model (date is never valueDate).
Label label(ColumnRole role);
// The raw value with every "_" made a space.
std::string displayName(Label label);
std::string_view optionDescriptions(Label label);
std::string_view optionWords(Label label);

// The layout of the column context text.
enum class Style { structured, sentence, compact };
// How the ten options of the general question are worded.
enum class OptionStyle { labelText, labelDesc, words };
// The kind of content a column holds, which picks the kind question.
enum class Kind { date, number, text, mixed };

inline constexpr std::string_view columnQuestion = "Which kind of column is this in the table?";

struct Option {
    std::string text;
    std::optional<std::string> description;

    friend bool operator==(const Option&, const Option&) = default;
};

// One option per label, in label order: always ten.
std::vector<Option> optionTexts(OptionStyle style);

std::string_view questionText(Kind kind);
const std::vector<Label>& labels(Kind kind);
// The kind question's options: display name with the long description, over the kind's labels.
std::vector<Option> kindOptions(Kind kind);

} // namespace vx::ColumnRoleQuestion

namespace vx {

template <> struct EnumTraits<ColumnRoleQuestion::Label> {
    using Label = ColumnRoleQuestion::Label;
    static constexpr std::array<EnumEntry<Label>, 10> entries{{
        {Label::date, "date"},
        {Label::valueDate, "value_date"},
        {Label::description, "description"},
        {Label::reference, "reference"},
        {Label::debit, "debit"},
        {Label::credit, "credit"},
        {Label::amount, "amount"},
        {Label::balance, "balance"},
        {Label::currency, "currency"},
        {Label::other, "other"},
    }};
};

template <> struct EnumTraits<ColumnRoleQuestion::Style> {
    using Style = ColumnRoleQuestion::Style;
    static constexpr std::array<EnumEntry<Style>, 3> entries{{
        {Style::structured, "structured"},
        {Style::sentence, "sentence"},
        {Style::compact, "compact"},
    }};
};

template <> struct EnumTraits<ColumnRoleQuestion::OptionStyle> {
    using OptionStyle = ColumnRoleQuestion::OptionStyle;
    static constexpr std::array<EnumEntry<OptionStyle>, 3> entries{{
        {OptionStyle::labelText, "labelText"},
        {OptionStyle::labelDesc, "labelDesc"},
        {OptionStyle::words, "words"},
    }};
};

template <> struct EnumTraits<ColumnRoleQuestion::Kind> {
    using Kind = ColumnRoleQuestion::Kind;
    static constexpr std::array<EnumEntry<Kind>, 4> entries{{
        {Kind::date, "date"},
        {Kind::number, "number"},
        {Kind::text, "text"},
        {Kind::mixed, "mixed"},
    }};
};

} // namespace vx
