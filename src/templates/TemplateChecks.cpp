/*
 * Weighs a template reading against the figures the statement prints about itself. The summary box
 * gives balances and totals by label, the balance chain counts the running-balance links that
 * hold, and the reconciliation compares section sums, credit and debit totals and the net
 * movement, answering true, false or nothing. The component confirmation is a separate, stricter
 * path that also weighs interest and clipped amount cells and answers only yes or no. Transactions
 * and section names are parallel lists joined by index, so both must keep the same order.
 */
#include "templates/TemplateChecks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "core/RuleSwitch.h"
#include "platform/text/Text.h"
#include "statement/SummaryCompletion.h"

namespace vx::TemplateExtractor {

namespace {

// Turns an amount into its effect on the printed balance: from 100, an amount of -30 leads an
// asset balance to 70 and a liability balance to 130.
double directionSign(BalanceDirection direction) {
    return direction == BalanceDirection::liability ? -1.0 : 1.0;
}

// The signed test of a section with an amount role: no amount of the wrong
// sign, and the amounts add up to the printed total (negated for debits).
bool signedSectionSumHolds(const std::vector<StatementTransaction>& transactions,
                           const std::vector<std::string>& sectionNames,
                           const SectionTotalCheck& check, ColumnRole role) {
    double sum = 0;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        if (sectionNameAt(sectionNames, i) != check.sectionName)
            continue;
        const double amount = transactions[i].amount;
        // One amount of the wrong sign fails the section even where the sum would agree; a zero
        // passes for either role.
        if ((role == ColumnRole::credit && amount < 0) || (role == ColumnRole::debit && amount > 0))
            return false;
        sum += amount;
    }
    // A debit section printed as 80.00 must hold amounts adding up to -80.00. A section without
    // rows sums to 0.
    return amountsAgree(sum, role == ColumnRole::debit ? -check.printedTotal : check.printedTotal);
}

// Looks each label up by itself and gives nothing as soon as one has no amount, so a partial sum
// cannot pass for the whole. A list that is present but empty gives 0.
std::optional<double> labelsSum(const std::optional<std::vector<std::string>>& labels,
                                const std::vector<std::string>& lines) {
    if (!labels)
        return std::nullopt;
    double sum = 0;
    for (const auto& label : *labels) {
        const auto amount = StatementExtractor::findLabelledAmount({label}, lines);
        if (!amount)
            return std::nullopt;
        sum += *amount;
    }
    return sum;
}

// One amount cell as the comparison needs it: its trimmed length in graphemes and the width of its
// fragment's box.
struct HiddenEntry {
    int characters = 0;
    double width = 0;
};

// An amount cell hides characters when one amount holds at least this many
// characters more than another and is no wider (within sameWidth, page
// widths). Reasons for the values not recorded.
constexpr int clippedCharacters = 2;
constexpr double sameWidth = 0.001;

// Two cells of one money column on one page, each a single text-layer
// fragment: the one printed two or more characters longer must be wider. A
// width that does not grow with the text means characters that do not show.
bool amountCellsShowAllCharacters(const TemplateExtractionResult& reading) {
    const auto& transactions = reading.summary.transactions;
    // Keyed by table and row. When several transactions share a row, try_emplace keeps the lowest
    // index.
    std::map<std::pair<Uuid, int>, int> firstTransaction;
    for (std::size_t i = 0; i < transactions.size(); ++i)
        firstTransaction.try_emplace({transactions[i].table, transactions[i].row},
                                     static_cast<int>(i));
    for (const auto& table : reading.tables) {
        if (!table.columnRoles)
            continue;
        const auto& roles = *table.columnRoles;
        // The clamp keeps a header count below 0 or above the row count from giving an invalid
        // start; a count that is too high leaves no rows to compare.
        const int start = std::clamp(table.headerRowCount, 0, table.rowCount());
        for (const int page : table.pages) {
            for (std::size_t c = 0; c < roles.size(); ++c) {
                const auto role = roles[c].role;
                if (role != ColumnRole::debit && role != ColumnRole::credit &&
                    role != ColumnRole::amount)
                    continue;
                std::vector<HiddenEntry> entries;
                for (int r = start; r < table.rowCount(); ++r) {
                    // A row whose first transaction was dehyphenated takes no part, neither as the
                    // longer cell nor as the shorter one.
                    const auto found = firstTransaction.find({table.id, r});
                    if (found != firstTransaction.end() &&
                        reading.dehyphenatedRowIndices.contains(found->second))
                        continue;
                    const auto& row = table.rows[static_cast<std::size_t>(r)];
                    if (c >= row.size())
                        continue;
                    const auto& cell = row[c];
                    // The width is read from one fragment's box, so a cell joined from several has
                    // no single width to compare.
                    if (!cell.text || cell.fragments.size() != 1)
                        continue;
                    const auto& fragment = cell.fragments.front();
                    // A table can span pages; rows printed on another page are passed over here
                    // and compared in that page's turn.
                    if (fragment.provenance.source != TextSource::textLayer ||
                        fragment.provenance.page != page)
                        continue;
                    const std::string_view text = text::trimWhitespace(fragment.text);
                    if (text.empty())
                        continue;
                    entries.push_back({text::graphemeCount(text), fragment.provenance.bbox.width});
                }
                // Ordered pairs are tried, so either cell can be the longer one. With 8 characters
                // at width 0.050 beside 5 characters at 0.0495, 8 >= 5 + 2 and 0.050 <= 0.0505, so
                // the check fails.
                for (const auto& a : entries)
                    for (const auto& b : entries)
                        if (a.characters >= b.characters + clippedCharacters &&
                            a.width <= b.width + sameWidth)
                            return false;
            }
        }
    }
    return true;
}

} // namespace

TemplateMoneySums templateMoneySums(const std::vector<StatementTransaction>& transactions) {
    const auto sums = StatementExtractor::moneySums(transactions);
    return {sums.in, sums.out, StatementExtractor::amountSum(transactions)};
}

const std::string& sectionNameAt(const std::vector<std::string>& sectionNames, std::size_t index) {
    // The function returns a reference, so the fallback has to outlive the call.
    static const std::string none;
    return index < sectionNames.size() ? sectionNames[index] : none;
}

// The pointer reaches into the template and is valid only as long as its section list stays
// unchanged; an unknown name gives null.
const TemplateSectionConfig* sectionNamed(const StatementTemplate& statementTemplate,
                                          const std::string& name) {
    if (!statementTemplate.sections)
        return nullptr;
    for (const auto& section : *statementTemplate.sections)
        if (section.name == name)
            return &section;
    return nullptr;
}

// A name that matches no section falls back on the template's columns too, while a section's own
// list wins even when it is empty.
const std::vector<TemplateColumn>& effectiveColumns(const StatementTemplate& statementTemplate,
                                                    const std::string& sectionName) {
    const auto* section = sectionNamed(statementTemplate, sectionName);
    return section && section->columns ? *section->columns : statementTemplate.columns;
}

// A signed amount column does not count, so a layout with nothing else needs another source for
// the direction of its amounts.
bool hasDebitOrCreditColumn(const std::vector<TemplateColumn>& columns) {
    for (const auto& column : columns)
        if (column.role == ColumnRole::debit || column.role == ColumnRole::credit)
            return true;
    return false;
}

namespace {

// A summary box holds the fragments whose centres lie within this of it
// (page fractions). Reason for the value not recorded.
constexpr double summaryBoxSlack = 0.02;

} // namespace

// Gathers the lines of all pages first and then looks the labels up in the joined list, so a
// figure may come from any page. Without a box the whole of each page is searched.
SummaryBoxReading readTemplateSummaryBox(const std::vector<std::vector<TextFragment>>& pages,
                                         const TemplateSummaryConfig& summary) {
    SummaryBoxReading reading;
    for (const auto& fragments : pages) {
        std::vector<TextFragment> kept;
        for (const auto& fragment : fragments) {
            if (fragment.role == TextRole::watermark)
                continue;
            if (summary.bbox) {
                const auto& box = *summary.bbox;
                // The centre decides, not the edges: with maxX at 0.50, a centre at 0.515 is kept
                // and one at 0.53 is dropped.
                const double cx = fragment.provenance.bbox.midX();
                const double cy = fragment.provenance.bbox.midY();
                if (cx < box.minX - summaryBoxSlack || cx > box.maxX + summaryBoxSlack ||
                    cy < box.minY - summaryBoxSlack || cy > box.maxY + summaryBoxSlack)
                    continue;
            }
            kept.push_back(fragment);
        }
        // Lines are formed page by page, so fragments at the same height on two pages do not join.
        for (auto& line : groupedLineTexts(kept))
            reading.lines.push_back(std::move(line));
    }
    const auto find = [&](const std::vector<std::string>& labels) -> std::optional<double> {
        if (labels.empty())
            return std::nullopt;
        return StatementExtractor::findLabelledAmount(labels, reading.lines);
    };
    reading.opening = find(summary.openingBalanceLabels);
    reading.closing = find(summary.closingBalanceLabels);
    reading.credits = find(summary.creditTotalLabels);
    reading.debits = find(summary.debitTotalLabels);
    // With the rule off both component figures stay unset, which is not the same as a sum of 0.
    if (RuleSwitch::isRuleEnabled(Rule::templateComponentArbitration)) {
        reading.componentCredits = labelsSum(summary.creditComponentLabels, reading.lines);
        reading.componentDebits = labelsSum(summary.debitComponentLabels, reading.lines);
    }
    return reading;
}

// Counts links and passes no verdict. A link needs a known balance at both ends, so a missing
// balance lowers the checkable count instead of adding a failure.
BalanceChainCounts checkTemplateBalanceChain(const std::vector<StatementTransaction>& rows,
                                             std::optional<double> openingBalance, BalanceMode mode,
                                             BalanceOrder order, BalanceDirection direction) {
    const double s = directionSign(direction);
    BalanceChainCounts counts;
    const auto link = [&](double expected, double printed) {
        ++counts.checkable;
        if (amountsAgree(expected, printed))
            ++counts.consistent;
    };
    if (rows.empty())
        return counts;
    // Here a printed balance closes a group of rows. From an asset opening of 100, rows of +50 and
    // -20 with 130 printed on the second make one link: 100 + 30 = 130.
    if (mode == BalanceMode::endOfDay) {
        std::optional<double> previous = openingBalance;
        double group = 0;
        for (const auto& row : rows) {
            group += row.amount;
            if (!row.balance)
                continue;
            // Without an opening balance the first printed balance goes unchecked and only serves
            // as the start of the next group.
            if (previous)
                link(*previous + s * group, *row.balance);
            previous = row.balance;
            group = 0;
        }
        // Amounts after the last printed balance are left in the group and take part in no link.
        return counts;
    }
    // Oldest row first: each balance is the one before it changed by the row's own amount, and the
    // opening balance leads to the first row.
    if (order == BalanceOrder::ascending) {
        if (openingBalance && rows.front().balance)
            link(*openingBalance + s * rows.front().amount, *rows.front().balance);
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (rows[i - 1].balance && rows[i].balance)
                link(*rows[i - 1].balance + s * rows[i].amount, *rows[i].balance);
    } else {
        // Newest row first: the last row is the oldest, so it is the one that follows the opening
        // balance.
        if (openingBalance && rows.back().balance)
            link(*openingBalance + s * rows.back().amount, *rows.back().balance);
        // The amount applied belongs to the upper row. On an asset account, an upper row of +30
        // with balance 130 above a balance of 100 holds, as 100 + 30 = 130.
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (rows[i - 1].balance && rows[i].balance)
                link(*rows[i].balance + s * rows[i - 1].amount, *rows[i - 1].balance);
    }
    return counts;
}

// Tests the section totals first, then the credit and debit totals, then the movement. A
// contradiction in the first two returns false before a missing balance can turn the answer into
// nothing.
std::optional<bool> reconcileTemplateSummaryTotals(
    const std::vector<StatementTransaction>& transactions,
    const std::vector<std::string>& sectionNames, const StatementTemplate& statementTemplate,
    const PrintedTotals& totals, const std::vector<SectionTotalCheck>& sectionTotalChecks) {
    if (!RuleSwitch::isRuleEnabled(Rule::templateSummaryBox))
        return std::nullopt;
    for (const auto& check : sectionTotalChecks) {
        if (check.printedTotal < 0)
            return false;
        if (std::fabs(check.printedTotal) < moneyTolerance && !check.matches &&
            check.extractedSum > 0)
            return false;
        const auto* section = sectionNamed(statementTemplate, check.sectionName);
        // A role lets the signs be tested as well as the sum. A continuing section takes this path
        // only while the dehyphenating rule is on; otherwise it goes on to the column test below.
        if (section && section->amountRole &&
            (section->continuesTable != true ||
             RuleSwitch::isRuleEnabled(Rule::templateDehyphenateCredit))) {
            if (!signedSectionSumHolds(transactions, sectionNames, check, *section->amountRole))
                return false;
            continue;
        }
        if (!hasDebitOrCreditColumn(effectiveColumns(statementTemplate, check.sectionName)))
            return false;
        double sum = 0;
        // Magnitudes are added, so +30 and -20 in one section make 50, not 10.
        for (std::size_t i = 0; i < transactions.size(); ++i)
            if (sectionNameAt(sectionNames, i) == check.sectionName)
                sum += std::fabs(transactions[i].amount);
        if (!amountsAgree(sum, check.printedTotal))
            return false;
    }
    const auto sums = templateMoneySums(transactions);
    if (totals.credits && !amountsAgree(*totals.credits, sums.credits))
        return false;
    if (totals.debits && !amountsAgree(*totals.debits, sums.debits))
        return false;
    // With neither balance, the answer is true only if both totals or at least one section check
    // gave something to compare, all of it passed above. A closing balance alone gives no movement
    // to test.
    if (!totals.opening) {
        if (totals.closing)
            return std::nullopt;
        if ((!totals.credits || !totals.debits) && sectionTotalChecks.empty())
            return std::nullopt;
        return true;
    }
    if (!totals.closing)
        return std::nullopt;
    const bool liability = statementTemplate.balanceConfig.direction == BalanceDirection::liability;
    const double movement = *totals.closing - *totals.opening;
    // Credits lower a liability, so the net changes sign: credits of 50 and debits of 80 net to
    // -30, which raises the balance by 30, from 200 to 230.
    const double net = liability ? -sums.net : sums.net;
    if (!totals.credits || !totals.debits)
        return amountsAgree(net, movement);
    // With both totals known the printed figures must agree among themselves before the rows' net
    // is held against the movement.
    const double expected = liability ? *totals.opening - *totals.credits + *totals.debits
                                      : *totals.opening + *totals.credits - *totals.debits;
    if (!amountsAgree(expected, *totals.closing))
        return false;
    return amountsAgree(net, movement);
}

// Each figure is chosen by presence, not value, so a printed 0 in `first` is kept and the result
// may mix both sources.
PrintedTotals mergedTotals(const PrintedTotals& first, const PrintedTotals& fallback) {
    return {first.opening ? first.opening : fallback.opening,
            first.closing ? first.closing : fallback.closing,
            first.credits ? first.credits : fallback.credits,
            first.debits ? first.debits : fallback.debits};
}

std::optional<bool> reconcileWithSummaryBalances(const StatementSummary& summary,
                                                 const TemplateExtractionResult& reading,
                                                 const StatementTemplate& statementTemplate,
                                                 PrintedTotals totals) {
    // `totals` is a copy, so filling its gaps does not reach the caller; a figure already given
    // wins over the summary's.
    if (!totals.opening)
        totals.opening = summary.openingBalance;
    if (!totals.closing)
        totals.closing = summary.closingBalance;
    return reconcileTemplateSummaryTotals(summary.transactions, reading.transactionSectionNames,
                                          statementTemplate, totals, reading.sectionTotalChecks);
}

// A row of vetoes comes first: sign convention, section totals, a sign source for every row,
// clipped cells, interest. What survives needs one of three proofs: matched sections and interest
// where no balance is expected, printed totals that carry opening to closing, or component totals
// that do. Missing evidence counts as no.
bool confirmTemplateComponentTotals(const TemplateExtractionResult& reading,
                                    const StatementTemplate& statementTemplate,
                                    const PrintedTotals& totals) {
    if (!RuleSwitch::isRuleEnabled(Rule::templateComponentArbitration))
        return false;
    const auto direction = statementTemplate.balanceConfig.direction;
    const auto convention = statementTemplate.numberConfig.signConvention;
    // Both refused pairings put the minus on amounts that raise the balance: debits on a
    // liability, credits on an asset.
    if (direction == BalanceDirection::liability &&
        convention == NumberSignConvention::debitNegative)
        return false;
    if (direction == BalanceDirection::asset && convention == NumberSignConvention::creditNegative)
        return false;
    const bool dehyphenate = RuleSwitch::isRuleEnabled(Rule::templateDehyphenateCredit);
    const auto& transactions = reading.summary.transactions;
    const auto& names = reading.transactionSectionNames;

    for (const auto& check : reading.sectionTotalChecks) {
        if (check.printedTotal < 0 || !check.matches)
            return false;
        const auto* section = sectionNamed(statementTemplate, check.sectionName);
        // The skip spares a continuing section only the sign test; its match was already required
        // above.
        if (section && section->continuesTable == true && !dehyphenate)
            continue;
        if (section && section->amountRole &&
            !signedSectionSumHolds(transactions, names, check, *section->amountRole))
            return false;
    }

    // Each row needs a source for its sign: a debit or credit column, a section with such a role,
    // or the one combination of settings tested last. A single row without one refuses the
    // reading.
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        const auto& name = sectionNameAt(names, i);
        if (hasDebitOrCreditColumn(effectiveColumns(statementTemplate, name)))
            continue;
        const auto* section = sectionNamed(statementTemplate, name);
        if (section &&
            (section->amountRole == ColumnRole::debit || section->amountRole == ColumnRole::credit))
            continue;
        if (!(direction == BalanceDirection::liability && dehyphenate &&
              convention == NumberSignConvention::creditNegative &&
              statementTemplate.numberConfig.trailingMinus))
            return false;
    }

    const auto& printed = reading.printedTotals;
    const bool creditsKnown = totals.credits || printed.credits;
    const bool debitsKnown = totals.debits || printed.debits;
    // Without section checks this starts false; otherwise the loop stops at the first row whose
    // section has no check.
    bool everyRowCovered = !reading.sectionTotalChecks.empty();
    for (std::size_t i = 0; i < transactions.size() && everyRowCovered; ++i) {
        const auto& name = sectionNameAt(names, i);
        everyRowCovered =
            std::any_of(reading.sectionTotalChecks.begin(), reading.sectionTotalChecks.end(),
                        [&](const auto& check) { return check.sectionName == name; });
    }
    // Cells are measured only if some row lies outside the checked sections and the credit or
    // debit total is unknown. In the other cases there are no rows, or printed totals cover them.
    const bool skipHidden =
        transactions.empty() || everyRowCovered || (creditsKnown && debitsKnown);
    if (!skipHidden && !amountCellsShowAllCharacters(reading))
        return false;

    const double excluded = reading.excludedInterestSum;
    const auto& interest = reading.printedInterestTotal;
    // Excluded and printed interest must come together: 12.50 left out needs a printed total that
    // agrees with it, and a printed total with nothing left out is refused. From here on
    // `interest` is set only when it agrees with a positive excluded sum.
    if (excluded > 0 ? !(interest && amountsAgree(*interest, excluded)) : interest.has_value())
        return false;

    const auto firstOf = [](std::initializer_list<std::optional<double>> sources) {
        for (const auto& source : sources)
            if (source)
                return source;
        return std::optional<double>();
    };
    // The order is the precedence: the caller's figure, the reading's printed one, then the
    // summary's balance. Credits and debits have no third source.
    const auto opening = firstOf({totals.opening, printed.opening, reading.summary.openingBalance});
    const auto closing = firstOf({totals.closing, printed.closing, reading.summary.closingBalance});
    const auto credits = firstOf({totals.credits, printed.credits});
    const auto debits = firstOf({totals.debits, printed.debits});
    const auto sums = templateMoneySums(transactions);
    const bool liability = direction == BalanceDirection::liability;

    // An absent opening balance is accepted only when the template names no balance labels and no
    // other balance or total was found, so a figure that was expected but not read cannot pass as
    // absent.
    if (!opening) {
        const auto& summary = statementTemplate.summary;
        const bool noBalanceLabels = !summary || (summary->openingBalanceLabels.empty() &&
                                                  summary->closingBalanceLabels.empty());
        return !closing && !credits && !debits && !reading.componentCredits &&
               !reading.componentDebits && noBalanceLabels && !reading.sectionTotalChecks.empty() &&
               interest && amountsAgree(*interest, excluded);
    }
    if (!closing)
        return false;
    if (credits && debits && amountsAgree(sums.credits, *credits) &&
        amountsAgree(sums.debits, *debits) &&
        amountsAgree(liability ? *opening - *credits + *debits : *opening + *credits - *debits,
                     *closing))
        return true;
    if (!reading.componentCredits || !reading.componentDebits)
        return false;
    const double i = interest.value_or(0);
    if (credits && !amountsAgree(*credits, sums.credits))
        return false;
    // The printed debit total may leave out the interest or include it: rows of 80 with interest
    // of 5 agree with 80 and with 85.
    if (debits && !amountsAgree(*debits, sums.debits) && !amountsAgree(*debits, sums.debits + i))
        return false;
    std::set<std::string> sectionNames;
    // A row without a section enters as "", which then needs a matched total like any other name.
    for (std::size_t k = 0; k < transactions.size(); ++k)
        sectionNames.insert(sectionNameAt(names, k));
    if (!allSectionsHaveMatchedTotals(sectionNames, reading))
        return false;
    if (!amountsAgree(sums.credits, *reading.componentCredits) ||
        !amountsAgree(sums.debits, *reading.componentDebits))
        return false;
    // The rows leave the interest out, so it is added back as a debit: on a liability, 200 - 50 +
    // 80 + 5 expects a closing balance of 235.
    const double expected =
        liability ? *opening - *reading.componentCredits + *reading.componentDebits + i
                  : *opening + *reading.componentCredits - *reading.componentDebits - i;
    return amountsAgree(expected, *closing);
}

// An empty set gives true. One matched check with a total of 0 or more is enough for a name, even
// if another check of that name fails.
bool allSectionsHaveMatchedTotals(const std::set<std::string>& sectionNames,
                                  const TemplateExtractionResult& reading) {
    for (const auto& name : sectionNames) {
        const bool matched = std::any_of(reading.sectionTotalChecks.begin(),
                                         reading.sectionTotalChecks.end(), [&](const auto& check) {
                                             return check.sectionName == name && check.matches &&
                                                    check.printedTotal >= 0;
                                         });
        if (!matched)
            return false;
    }
    return true;
}

} // namespace vx::TemplateExtractor
