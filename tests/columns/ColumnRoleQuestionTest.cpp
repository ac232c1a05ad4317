/*
 * Checks the vocabulary of the column question: labels and their raw strings, the mapping from
 * labels to column roles, the option texts of each style, and the subset of labels offered for a
 * kind. Raw strings are matched exactly, case included, both directly and through JSON. Options
 * follow the order of the labels, which is why the tests can pick one by index.
 */
#include "columns/ColumnRoleQuestion.h"

#include <gtest/gtest.h>

namespace vx::ColumnRoleQuestion {
namespace {

TEST(ColumnRoleQuestion, LabelsReadOnlyTheirExactRawValues) {
    EXPECT_EQ(rawValue(Label::valueDate), "value_date");
    EXPECT_EQ(labelFromRaw("value_date"), Label::valueDate);
    EXPECT_FALSE(labelFromRaw("valueDate"));
    EXPECT_FALSE(labelFromRaw("Value_Date"));
    EXPECT_EQ(displayName(Label::valueDate), "value date");
    EXPECT_EQ(json::decode<Label>(R"("currency")"), Label::currency);
    EXPECT_THROW(json::decode<Label>(R"("Currency")"), DecodingError);
}

TEST(ColumnRoleQuestion, LabelsMapManyToOneOntoColumnRoles) {
    EXPECT_EQ(columnRole(Label::valueDate), ColumnRole::date);
    EXPECT_EQ(columnRole(Label::currency), ColumnRole::other);
    EXPECT_EQ(columnRole(Label::other), ColumnRole::other);
    // Several labels can share a role, so only the way from role to label and back is the
    // identity. valueDate gives the role date, and that role gives the label date, not valueDate.
    for (const ColumnRole role : allCases<ColumnRole>())
        EXPECT_EQ(columnRole(label(role)), role) << toRaw(role);
    EXPECT_EQ(label(ColumnRole::date), Label::date);
}

TEST(ColumnRoleQuestion, EveryOptionStyleGivesTenOptionsInLabelOrder) {
    for (const OptionStyle style : allCases<OptionStyle>()) {
        const auto options = optionTexts(style);
        ASSERT_EQ(options.size(), labelCount);
        for (const auto& option : options)
            EXPECT_EQ(option.description.has_value(), style == OptionStyle::labelDesc);
    }
    EXPECT_EQ(optionTexts(OptionStyle::labelText)[1].text,
              "value_date: value date (second date column)");
    EXPECT_EQ(optionTexts(OptionStyle::labelDesc)[1],
              (Option{"value date", "value date (second date column)"}));
    EXPECT_EQ(optionTexts(OptionStyle::words)[1].text, "effective date, a second date column");
}

TEST(ColumnRoleQuestion, KindsPickTheirSentenceAndLabels) {
    EXPECT_EQ(questionText(Kind::mixed), columnQuestion);
    EXPECT_EQ(labels(Kind::number),
              (std::vector<Label>{Label::debit, Label::credit, Label::amount, Label::balance,
                                  Label::reference, Label::other}));
    EXPECT_EQ(labels(Kind::mixed).size(), labelCount);
    const auto dateOptions = kindOptions(Kind::date);
    // The size is asserted first because the next line reads index 2, which would be out of range
    // on a shorter list.
    ASSERT_EQ(dateOptions.size(), 3u);
    EXPECT_EQ(dateOptions[2], (Option{"other", "something else"}));
}

} // namespace
} // namespace vx::ColumnRoleQuestion
