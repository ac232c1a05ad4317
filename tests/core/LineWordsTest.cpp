#include "core/LineWords.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

// The total questions side by side: a payee's words after the line's first
// do not make it a total for the stages that ask only how the line opens.
struct TotalCase {
    const char* line;
    bool opens;
    bool firstWord;
    bool holdsWord;
};

TEST(LineWords, TotalLineAndItsNarrowerVariants) {
    const std::vector<TotalCase> cases{
        {"Total payments 1,718.84", true, true, true},
        {"Sub-total paid out", true, false, true},
        {"Summe Gutschriften", false, true, true},
        {"Card totals: 12.00", false, false, true},
        {"Tổng cộng 7.274,04", true, false, false},
        {"Tổng công ty điện lực", false, false, false},
        {"totalled refund", true, false, false},
        {"Coffee", false, false, false},
    };
    for (const auto& [line, opens, firstWord, holdsWord] : cases) {
        SCOPED_TRACE(line);
        const LineWords words(line);
        EXPECT_EQ(words.opensAsTotal(), opens);
        EXPECT_EQ(words.firstWordIsTotal(), firstWord);
        EXPECT_EQ(words.holdsTotalWord(), holdsWord);
        EXPECT_EQ(words.isTotal(), opens || holdsWord);
    }
}

TEST(LineWords, BalancePhrasesBrokenOrWhole) {
    const LineWords broken("Ope ning Balance 308.39");
    EXPECT_TRUE(broken.balancePhrases().opening);
    EXPECT_FALSE(broken.balancePhrasesAsPrinted().opening);

    const LineWords carried("Balance C/F 1,200.00");
    EXPECT_TRUE(carried.balancePhrases().carriedForward);
    EXPECT_FALSE(carried.balancePhrases().closing);
    // The marks are words of their own for the stages that read them as printed.
    EXPECT_FALSE(carried.balancePhrasesAsPrinted().any());

    EXPECT_TRUE(LineWords("NOUVEAU SOLDE AU 29/02").balancePhrases().closing);
    EXPECT_TRUE(LineWords("Statement balance 4.00").printsCarryPhrase());
    EXPECT_FALSE(LineWords("Coffee shop").balancePhrases().any());
}

TEST(LineWords, MarkerSigns) {
    struct Case {
        const char* marker;
        std::optional<int> sign;
        std::optional<int> endSign;
    };
    const std::vector<Case> cases{
        {"CR", 1, 1},
        {"Cr.", 1, 1},
        {"C", 1, std::nullopt},
        {"Credit", 1, std::nullopt},
        {"DR", -1, -1},
        {"dr.", -1, -1},
        {"D", -1, std::nullopt},
        {"Debit", -1, std::nullopt},
        {"crdr", std::nullopt, std::nullopt},
        {"Dr..", std::nullopt, std::nullopt},
    };
    for (const auto& [marker, sign, endSign] : cases) {
        SCOPED_TRACE(marker);
        EXPECT_EQ(LineWords(marker).markerSign(), sign);
        EXPECT_EQ(LineWords(marker).endMarkerSign(), endSign);
    }
    // Soll and Haben are German markers only.
    EXPECT_EQ(LineWords("S").markerSign(), std::nullopt);
    EXPECT_EQ(LineWords("S").markerSign(Lexicon::Languages::only(Lexicon::Language::german)), -1);
}

// The end marker of an amount as each stage asks it: the one question reads it
// in any case, with the point of its abbreviation or without; the grid only
// as printed in capitals (or a capital first after a space); the template
// reading also reads the overdrawn mark, and the amount reader reads that mark
// only after a space and without a point.
TEST(LineWords, AmountMarkersAsEachStageAsks) {
    using Marker = std::optional<LineWords::AmountMarker>;
    const Marker none;
    const auto debit = [](std::size_t at) { return Marker(LineWords::AmountMarker{-1, at}); };
    const auto credit = [](std::size_t at) { return Marker(LineWords::AmountMarker{1, at}); };
    struct Case {
        const char* amount;
        Marker marker;
        Marker cell;
        Marker template_;
        Marker overdrawn;
    };
    const std::vector<Case> cases{
        {"12.00CR", credit(5), credit(5), credit(5), none},
        {"12.00 DR", debit(6), debit(6), debit(6), none},
        {"12.00 Dr", debit(6), debit(6), debit(6), none},
        {"12.00 Dr.", debit(6), debit(6), debit(6), none},
        {"1,234.56 CR.", credit(9), credit(9), credit(9), none},
        {"12.00DR.", debit(5), debit(5), debit(5), none},
        {"12.00Dr", debit(5), none, debit(5), none},
        {"12.00Cr.", credit(5), none, credit(5), none},
        {"12.00 cr", credit(6), none, credit(6), none},
        {"12.00 dR", debit(6), none, debit(6), none},
        {"12.00 OD", none, none, debit(6), debit(6)},
        {"12.00 od", none, none, debit(6), debit(6)},
        {"12.00  OD", none, none, debit(7), debit(7)},
        {"12.00OD", none, none, debit(5), none},
        {"12.00 OD.", none, none, debit(6), none},
        {"12.00od.", none, none, debit(5), none},
        {"12.00 Cr..", none, none, none, none},
        {"CR 12.00", none, none, none, none},
        {"12.00", none, none, none, none},
        {"R", none, none, none, none},
        {"OD", none, none, debit(0), none},
    };
    for (const auto& [amount, marker, cell, template_, overdrawn] : cases) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(LineWords::amountMarker(amount), marker);
        EXPECT_EQ(LineWords::cellAmountMarker(amount), cell);
        EXPECT_EQ(LineWords::templateAmountMarker(amount), template_);
        EXPECT_EQ(LineWords::spacedOverdrawnMarker(amount), overdrawn);
    }
    // For a stage that matches the amount glued to its marker.
    EXPECT_EQ(LineWords::amountMarkerAlternatives(), "dr|cr");
}

TEST(LineWords, Months) {
    EXPECT_EQ(LineWords("mär").monthNumber(), 3);
    EXPECT_EQ(LineWords("Sept").monthNumber(), 9);
    EXPECT_EQ(LineWords("Monday").monthNumber(), std::nullopt);
    EXPECT_EQ(LineWords::englishMonthAbbreviation("sep"), 9);
    EXPECT_EQ(LineWords::englishMonthAbbreviation("may"), 5);
    // Three letters of English only: not a longer name, not another language's.
    EXPECT_EQ(LineWords::englishMonthAbbreviation("sept"), std::nullopt);
    EXPECT_EQ(LineWords::englishMonthAbbreviation("mai"), std::nullopt);
    EXPECT_EQ(LineWords::englishMonthAbbreviations(),
              "jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec");
}

} // namespace
} // namespace vx
