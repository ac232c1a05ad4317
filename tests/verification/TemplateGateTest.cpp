/*
 * Checks when a reading made with a statement template may replace the generic analysis of the
 * same document, and which reason is given when it may not. The early refusals go through
 * evaluateTemplateGate with small in-memory documents and registries. The arbitration tests start
 * from a fixture in which both readings hold equal rows and equal verdicts, then alter copies of
 * it to see which way the decision tips. In those tests an empty result means that arbitration
 * raises no objection to the template reading, while a string is the reason for falling back.
 */
#include "verification/TemplateGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/RuleSwitch.h"
#include "templates/TemplateFixtures.h"
#include "templates/TemplateRegistry.h"

namespace vx {
namespace {

StatementTemplate templateOf(std::string id) {
    auto statementTemplate = fixtures::minimalTemplate();
    statementTemplate.id = std::move(id);
    return statementTemplate;
}

Page textLayerPage(TextSource source = TextSource::textLayer) {
    return makePage(0, source, {}, {}, PageRole::unknown, {}, {});
}

// The fallback, or one whose reason says the reading was accepted.
TemplateGate::TemplateGateFallback refusalOf(const TemplateGate::TemplateGateOutcome& outcome) {
    if (const auto* fallback = outcome.fallback())
        return *fallback;
    return {"(accepted)", {}, {}, {}};
}

TEST(TemplateGate, RefusesBeforeAnyReading) {
    const Document noPages;
    Document statement;
    statement.pages = {textLayerPage(), textLayerPage()};
    Document scanned;
    // One OCR page next to a text layer page is enough for the refusal.
    scanned.pages = {textLayerPage(), textLayerPage(TextSource::ocr)};
    TemplateRegistry empty;
    TemplateRegistry filled;
    filled.registerTemplate(templateOf("some_bank"), true);
    const std::vector<StatementTemplate> none;
    // The cases hold references, so the documents and registries above must outlive the loop.
    const struct {
        std::string_view name;
        const Document& document;
        // No value means that the registry supplies the templates. An empty list is a choice of
        // its own and does not fall back to the registry, as the last case shows with a filled
        // one.
        std::optional<std::vector<StatementTemplate>> templates;
        const TemplateRegistry& registry;
        std::string reason;
    } cases[] = {
        {"no pages", noPages, std::nullopt, filled, "not_text_layer"},
        {"a page from OCR", scanned, std::nullopt, filled, "not_text_layer"},
        {"an empty registry", statement, std::nullopt, empty, "no_templates_available"},
        {"an empty list, whatever the registry holds", statement, none, filled,
         "no_templates_available"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto outcome = TemplateGate::evaluateTemplateGate(
            testCase.document, testCase.templates, std::nullopt, std::nullopt, testCase.registry);
        EXPECT_EQ(refusalOf(outcome),
                  (TemplateGate::TemplateGateFallback{testCase.reason, {}, {}, {}}));
    }
    // The same statement and filled registry as above, so the switched-off rule alone explains the
    // refusal. withRulesOff hands back what the callback returns.
    const auto off = RuleSwitch::withRulesOff(RuleSet{Rule::templateExtraction}, [&] {
        return TemplateGate::evaluateTemplateGate(statement, std::nullopt, std::nullopt,
                                                  std::nullopt, filled);
    });
    EXPECT_EQ(refusalOf(off).reason, "rule_off");
}

// Together the three comparisons fix the order review < asPrinted < checkRows < safe, so verdicts
// can be compared with the relational operators. Reordering the enumerators would change those
// comparisons.
TEST(TemplateGate, VerdictsRankByStrength) {
    EXPECT_GT(ImportVerdict::checkRows, ImportVerdict::asPrinted);
    EXPECT_GT(ImportVerdict::safe, ImportVerdict::checkRows);
    EXPECT_LT(ImportVerdict::review, ImportVerdict::asPrinted);
}

StatementTransaction datedTransaction(std::string date, double amount, int row,
                                      std::string description = "Payment") {
    StatementTransaction t;
    // Copied here because the next line moves the string away; swapping the two lines would leave
    // this field with a moved-from value.
    t.date = date;
    t.printedDate = std::move(date);
    t.amount = amount;
    t.row = row;
    t.page = 0;
    t.description = std::move(description);
    return t;
}

TEST(TemplateGate, DatedKeys) {
    const auto key = [](StatementTransaction t, int factor = 1) {
        return TemplateGate::datedKey(t, false, std::nullopt, factor);
    };
    // The date is read day first, as 5 March. The amount is -1234.5 cents, and the half cent is
    // rounded away from zero to -1235.
    EXPECT_EQ(key(datedTransaction("05/03/2024", -12.345, 0)),
              (TemplateGate::DatedKey{0, 2024, 3, 5, -1235}));
    // The factor flips the sign before the key is formed: 12.5 times -1 gives -1250 cents.
    EXPECT_EQ(key(datedTransaction("05/03/2024", 12.5, 0), -1)->amountCents, -1250);
    auto printedOnly = datedTransaction("05/03/2024", 1, 0);
    printedOnly.date = "2024-04-01"; // the printed date is the key's date
    EXPECT_EQ(key(printedOnly)->month, 3);
    EXPECT_FALSE(key(datedTransaction("someday", 1, 0)));
    // No key for an amount that is not a finite number of cents within 64 bits.
    EXPECT_FALSE(key(datedTransaction("05/03/2024", std::nan(""), 0)));
    // 1e17 is finite, but as cents it would be 1e19, above the 64-bit signed maximum of about
    // 9.22e18.
    EXPECT_FALSE(key(datedTransaction("05/03/2024", 1e17, 0)));
}

// A reading with a summary box in full, and the generic analysis of the same rows.
struct ArbitrationFixture {
    StatementTemplate statementTemplate;
    TemplateExtractor::TemplateExtractionResult reading;
    StatementAnalysis generic;
    StatementVerification verification;
    // These figures agree with the two rows set up below: 100 + 70 - 20 = 150. A case that changes
    // an amount or a total breaks that balance on purpose.
    PrintedTotals totals{100.0, 150.0, 70.0, 20.0};

    ArbitrationFixture() {
        statementTemplate = fixtures::minimalTemplate();
        statementTemplate.columns[2] = {ColumnRole::debit, "Out", {0.6, 0.7}, std::nullopt};
        statementTemplate.columns.push_back({ColumnRole::credit, "In", {0.7, 0.8}, std::nullopt});
        // The furniture case in ComponentArbitration relies on this phrase, which begins its
        // "Continued on next page" row.
        statementTemplate.furniture.skipPhrases = {"Continued"};
        reading.summary.transactions = {datedTransaction("02/01/2024", 70, 1),
                                        datedTransaction("03/01/2024", -20, 2)};
        reading.transactionSectionNames = {"", ""};
        // Both sides start with identical rows, so a difference in outcome comes from what a test
        // changes afterwards.
        generic.summary.transactions = reading.summary.transactions;
        // Equals the verdict that run() passes for the other side; with unequal verdicts there
        // would be no tie to arbitrate.
        verification.verdict = ImportVerdict::checkRows;
    }

    // Arbitrates with equal default scores and no unused lines unless told otherwise. No value
    // means no objection; a returned outcome is read as a fallback and reduced to its reason.
    std::optional<std::string> run(CandidateScore templateScore = {},
                                   CandidateScore genericScore = {}, int unused = 0) const {
        const auto outcome = TemplateGate::arbitrateTemplateVerdict(
            reading, generic, statementTemplate, verification, ImportVerdict::checkRows, false,
            unused, totals, templateScore, genericScore);
        if (!outcome)
            return std::nullopt;
        return outcome->fallback()->reason;
    }
};

TEST(TemplateGate, ExactArbitration) {
    // With component arbitration off, only the exact comparison of the two readings can settle the
    // tie.
    RuleSwitch::withRulesOff(RuleSet{Rule::templateComponentArbitration}, [] {
        ArbitrationFixture f;
        EXPECT_EQ(f.run(), "verdict_tie");
        EXPECT_EQ(f.run({0, 1, 0, 0}), std::nullopt); // a better score
        // Changes go into a copy, so that f stays the undisturbed tie for the later cases.
        auto noDescriptions = f;
        for (auto& t : noDescriptions.generic.summary.transactions)
            t.description.clear();
        EXPECT_EQ(noDescriptions.run(), std::nullopt); // the descriptions gained
        auto sameRow = f;
        // Both template rows now claim source row 1, which is refused although dates and amounts
        // still match.
        sameRow.reading.summary.transactions[1].row = 1;
        EXPECT_EQ(sameRow.run(), "weaker_verdict");
        auto fewer = f;
        fewer.generic.summary.transactions.pop_back();
        EXPECT_EQ(fewer.run(), "weaker_verdict");
        auto noClosing = f;
        // Without a printed closing balance the sum 100 + 70 - 20 has nothing to be checked
        // against.
        noClosing.totals.closing.reset();
        EXPECT_EQ(noClosing.run(), "weaker_verdict");
        EXPECT_EQ(f.run({}, {}, 1), "weaker_verdict"); // unused transaction lines
        auto infinite = f;
        infinite.reading.summary.transactions[0].amount = std::numeric_limits<double>::infinity();
        EXPECT_EQ(infinite.run(), "weaker_verdict");
    });
}

TEST(TemplateGate, ComponentArbitration) {
    ArbitrationFixture f;
    // The component sums repeat the printed totals of 70 and 20. Agreement alone is still a tie:
    // the template reading wins below only when the generic one carries a row that can be
    // explained away.
    f.reading.componentCredits = 70;
    f.reading.componentDebits = 20;
    f.reading.sectionTotalChecks = {{"", "total", 90, 90, true}};
    EXPECT_EQ(f.run(), "verdict_tie");

    // Furniture rows of the generic reading are tolerated; others are not.
    auto furniture = f;
    auto row = datedTransaction("", 0, 5, "Continued on next page");
    // Dates are removed rather than left as empty strings, so the row counts as undated.
    row.date.reset();
    row.printedDate.reset();
    furniture.generic.summary.transactions.push_back(row);
    EXPECT_EQ(furniture.run(), std::nullopt);
    furniture.generic.summary.transactions.back().description = "Something else";
    EXPECT_EQ(furniture.run(), "weaker_verdict");

    // Undated interest lines that add up to the printed interest total.
    auto interest = f;
    auto charge = datedTransaction("", -1.5, 6, "Interest");
    charge.date.reset();
    charge.printedDate.reset();
    interest.generic.summary.transactions.push_back(charge);
    EXPECT_EQ(interest.run(), "weaker_verdict"); // no printed interest total
    // The printed total and the excluded sum are positive, while the generic row carries the
    // charge as -1.5, so the match is on magnitude.
    interest.reading.printedInterestTotal = 1.5;
    interest.reading.excludedInterestSum = 1.5;
    EXPECT_EQ(interest.run(), std::nullopt);

    // A zero generic row dated like a repaired template row is dropped.
    auto repaired = f;
    // Index 1 is the template row of 03/01/2024 with -20. The generic row of that date now holds
    // 0, and would count as a mismatch if it were not dropped.
    repaired.reading.dehyphenatedRowIndices = {1};
    repaired.generic.summary.transactions[1].amount = 0;
    repaired.reading.summary.transactions[1].amount = -20;
    auto generic0 = repaired.generic.summary.transactions;
    repaired.generic.summary.transactions = {generic0[0], generic0[1]};
    EXPECT_EQ(repaired.run(), std::nullopt);

    // Matching components do not excuse two template rows that share one source row.
    auto sameRow = f;
    sameRow.reading.summary.transactions[1].row = 1;
    EXPECT_EQ(sameRow.run(), "weaker_verdict");
}

TEST(TemplateGate, DatesOutOfOrderStartOverAtSections) {
    TemplateExtractor::TemplateExtractionResult reading;
    reading.summary.transactions = {datedTransaction("05/01/2024", 1, 1),
                                    datedTransaction("02/01/2024", 1, 2)};
    EXPECT_TRUE(TemplateGate::templateDatesOutOfOrder(reading, false, std::nullopt));
    // The second transaction now opens a section, so 2 January is no longer compared with 5
    // January before it.
    reading.sectionStartIndices = {1};
    EXPECT_FALSE(TemplateGate::templateDatesOutOfOrder(reading, false, std::nullopt));
    // Cleared so that the dates are out of order again and the false result below can come only
    // from the switched-off rule.
    reading.sectionStartIndices.clear();
    EXPECT_FALSE(RuleSwitch::withRulesOff(RuleSet{Rule::templateDatesInOrder}, [&] {
        return TemplateGate::templateDatesOutOfOrder(reading, false, std::nullopt);
    }));
}

} // namespace
} // namespace vx
