/*
 * Reads the transactions of a statement through a template's columns, sections and furniture, then
 * weighs them against the printed balances and totals. Each call builds one TemplateReading, feeds
 * it the pages in order and closes it with finish, which moves the collected state out and so must
 * come last. The current section, the open table and the balances carry over from page to page,
 * while the link to the row above does not. A line is tried as column header, balance, skip
 * phrase, heading, total and continuation before it is read as a transaction. One line that cannot
 * be placed in the columns ends the whole reading without a result.
 */
#include "templates/TemplateExtractor.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/AmountParser.h"
#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "platform/text/Regex.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"
#include "statement/PrintedTotals.h"
#include "templates/TemplateAmounts.h"
#include "templates/TemplateChecks.h"
#include "templates/TemplateDates.h"
#include "templates/TemplateRowKinds.h"

namespace vx::TemplateExtractor {

namespace {

// A line lies in the template's furniture when its centre lies within
// furnitureSlack of it; a line continues the transaction above when its centre
// lies within continuationReach of the last one (page heights). Reasons for
// the values not recorded.
constexpr double furnitureSlack = 0.005;
constexpr double continuationReach = 0.035;

bool ruleOn(Rule rule) {
    return RuleSwitch::isRuleEnabled(rule);
}

// The caller passes the line already lower-cased; the phrases are lowered here. A phrase matches
// anywhere, even inside a word, and an empty one would match every line.
bool containsLowered(std::string_view lower, const std::vector<std::string>& phrases) {
    for (const auto& phrase : phrases) {
        const std::string wanted = text::lowercased(phrase);
        if (lower.find(wanted) != std::string_view::npos)
            return true;
    }
    return false;
}

// The first label in list order wins, wherever it stands in the line. The pointer refers into the
// caller's list and is valid as long as that list is.
const std::string* firstLoweredIn(std::string_view lower, const std::vector<std::string>& labels) {
    for (const auto& label : labels)
        if (lower.find(text::lowercased(label)) != std::string_view::npos)
            return &label;
    return nullptr;
}

// A keyword as a literal pattern: every ASCII character other than a letter
// or digit is escaped.
std::string literalPattern(std::string_view keyword) {
    // "b/f" becomes "b\/f". Bytes from 0x80 up pass through unescaped, so multi-byte UTF-8 letters
    // stay whole.
    std::string pattern;
    for (const char c : keyword) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 &&
            !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Whether one of the marks ("b/f") stands in the lower-cased line as a word of its own.
bool standsAsWord(std::string_view lower, Lexicon::Term mark) {
    // Built once, on the first call, for these two terms; at() below throws for any other term, so
    // a new mark has to be added to this list first. The plain find before the regex spares the
    // pattern search on lines without the letters.
    static const auto patterns = [] {
        std::map<Lexicon::Term, std::vector<std::pair<std::string, text::Regex>>> made;
        for (const auto term :
             {Lexicon::Term::broughtForwardMark, Lexicon::Term::carriedForwardMark})
            for (const auto& phrase : Lexicon::phrases(term))
                made[term].emplace_back(phrase.folded,
                                        text::Regex("\\b" + literalPattern(phrase.folded) + "\\b"));
        return made;
    }();
    for (const auto& [phrase, pattern] : patterns.at(mark))
        if (lower.find(phrase) != std::string_view::npos && pattern.contains(lower))
            return true;
    return false;
}

// Whether one of the marks follows a balance word ("balance b/f", "bal c/f"):
// a label of the balance line, moving or not.
bool markAfterBalanceWord(std::string_view lower, Lexicon::Term mark) {
    // The two words must be parted by exactly one space, which is how lineText joins neighbouring
    // fragments.
    for (const auto& balance : Lexicon::phrases(Lexicon::Term::balanceWord))
        for (const auto& phrase : Lexicon::phrases(mark))
            if (lower.find(balance.folded + " " + phrase.folded) != std::string_view::npos)
                return true;
    return false;
}

// An index past the end of the row counts as an empty cell, so callers may loop over the columns
// without checking the row's length.
bool cellHasText(const std::vector<Cell>& cells, std::size_t index) {
    return index < cells.size() && cells[index].text && !cells[index].text->empty();
}

// The magnitude of the first money cell, in column order, that reads.
std::optional<double> firstReadableMoney(const std::vector<Cell>& cells,
                                         const std::vector<TemplateColumn>& columns,
                                         const TemplateNumberConfig& numbers) {
    // A money cell that does not read is passed over and the next column tried. The sign is
    // dropped because the callers compare or add magnitudes.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!isMoneyRole(columns[i].role) || !cellHasText(cells, i))
            continue;
        if (const auto value = templateMoneyValue(*cells[i].text, numbers, false))
            return std::fabs(*value);
    }
    return std::nullopt;
}

// The state of one reading; created afresh for each call.
class TemplateReading {
public:
    TemplateReading(const StatementTemplate& statementTemplate,
                    std::optional<StatementDate::FoundPeriod> period)
        : template_(statementTemplate)
        , period_(std::move(period)) {
        if (template_.sections) {
            for (const auto& section : *template_.sections) {
                // One entry per section, in the template's order, because sectionForHeading pairs
                // them by index. A keyword that gives no regex stays as an empty entry, which
                // keeps its section from matching on the remaining keywords alone.
                std::vector<std::optional<text::Regex>> patterns;
                for (const auto& keyword : section.headingKeywords)
                    patterns.push_back(
                        text::Regex::compileBounded(
                            "\\b" + literalPattern(text::lowercased(keyword)) + "\\b")
                            .regex);
                headingPatterns_.push_back(std::move(patterns));
            }
            // The first section without heading keywords is in force from the start. No heading
            // can lead to it later, since sectionForHeading skips sections without patterns.
            for (const auto& section : *template_.sections) {
                if (section.headingKeywords.empty()) {
                    section_ = &section;
                    break;
                }
            }
        }
        columns_ = section_ && section_->columns ? *section_->columns : template_.columns;
    }

    // False when a line cannot be placed in the columns: the reading then has no result.
    bool readPage(const std::vector<TextFragment>& fragments, int position) {
        const auto& furniture = template_.furniture;
        // The first page uses the furniture's header edge; later pages use their own edge when the
        // template gives one, else the same. With no edges set the whole page height, 0 to 1, is
        // read.
        double top = furniture.headerTop.value_or(0);
        if (position > 0 && template_.multiPage.pageHeaderTop)
            top = *template_.multiPage.pageHeaderTop;
        const double bottom = furniture.footerBottom.value_or(1);
        std::vector<TextFragment> kept;
        for (const auto& fragment : fragments) {
            // A fragment without a role is treated as body text.
            if (fragment.role && *fragment.role != TextRole::body)
                continue;
            const double centre = fragment.provenance.bbox.midY();
            if (centre >= top - furnitureSlack && centre <= bottom + furnitureSlack)
                kept.push_back(fragment);
        }
        // Holds the repairs of the current page alone, so it is emptied even when the repair below
        // does not run.
        made_.clear();
        const auto& fused = template_.numberConfig.softHyphenFusedCredit;
        if (ruleOn(Rule::templateDehyphenateCredit) && fused) {
            // The repair has to come before the lines are grouped and placed in columns, so that
            // the split fragments land in their own cells. The new fragments are remembered for
            // addTransaction, which marks the rows that hold them.
            auto split = splitCurrencyGluedAmounts(kept, fused->columnName, template_,
                                                   fused->minRightEdgeExtension);
            kept = std::move(split.fragments);
            made_ = std::move(split.made);
        }
        page_ = position;
        // Neither a continuation nor a carried date crosses a page break; the section and the open
        // table do.
        resetRow();
        for (const auto& line : groupFragmentsIntoLines(kept))
            if (!readLine(line))
                return false;
        return true;
    }

    std::optional<TemplateExtractionResult>
    finish(const std::vector<std::vector<TextFragment>>& allFragments) {
        // The last table is still open at this point, so it must be closed before tables_ is
        // tested for emptiness.
        finishTable();
        if (transactions_.empty() || tables_.empty())
            return std::nullopt;
        TemplateExtractionResult result;
        if (period_)
            checkPeriod();
        SummaryBoxReading box;
        bool boxRead = false;
        if (ruleOn(Rule::templateSummaryBox) && template_.summary) {
            box = readTemplateSummaryBox(allFragments, *template_.summary);
            boxRead = true;
            // A balance found on a line of the statement keeps its place, and the box fills the
            // gaps. For the reconciliation further down the preference is the other way round.
            if (!opening_)
                opening_ = box.opening;
            if (!closing_)
                closing_ = box.closing;
            result.printedTotals = {box.opening, box.closing, box.credits, box.debits};
            result.componentCredits = box.componentCredits;
            result.componentDebits = box.componentDebits;
            // Without labels there is nothing to find; without a box, the
            // box's lines are already every page's lines.
            const auto& interestLabels = template_.summary->interestTotalLabels;
            // An interest total met on a total line during reading takes precedence over this
            // search.
            if (!printedInterest_ && !interestLabels.empty())
                printedInterest_ = StatementExtractor::findLabelledAmount(
                    interestLabels, template_.summary->bbox ? textLines(allFragments) : box.lines);
        }
        const auto& balance = template_.balanceConfig;
        // Runs after the box has had its chance to supply the opening balance.
        const auto counts = checkTemplateBalanceChain(transactions_, opening_, balance.mode,
                                                      balance.order, balance.direction);
        // Both steps add to checks_, which must be complete before reconcileTemplateSummaryTotals
        // is given it.
        addMissingSectionTotals();
        addComponentChecks(box.lines);

        auto& summary = result.summary;
        if (ruleOn(Rule::templateSummaryBox)) {
            PrintedTotals totals{boxRead && box.opening ? box.opening : opening_,
                                 boxRead && box.closing ? box.closing : closing_, box.credits,
                                 box.debits};
            summary.reconciles = reconcileTemplateSummaryTotals(transactions_, sectionNames_,
                                                                template_, totals, checks_);
        } else if (opening_ && closing_) {
            // With opening 100 and closing 150, transactions adding up to 50 reconcile. For a
            // liability the sign is turned: there the same balances need a sum of -50.
            double sum = 0;
            for (const auto& transaction : transactions_)
                sum += transaction.amount;
            const double s = balance.direction == BalanceDirection::liability ? -1.0 : 1.0;
            summary.reconciles = std::fabs(s * sum - (*closing_ - *opening_)) < moneyTolerance;
        }
        // A dated row with money was kept in the table but gave no transaction, so the totals
        // cannot be vouched for. If nothing is marked unconfirmed yet, the last transaction is;
        // the early return above guarantees there is one. This needs the size of transactions_ and
        // so must precede the move below.
        if (failedDatedRow_) {
            summary.reconciles = false;
            if (unconfirmed_.empty())
                unconfirmed_.insert(static_cast<int>(transactions_.size()) - 1);
        }
        // From here on the members are emptied into the result; nothing after this may read
        // transactions_, checks_ or sectionNames_.
        summary.transactions = std::move(transactions_);
        summary.openingBalance = opening_;
        summary.closingBalance = closing_;
        summary.balanceCheckable = counts.checkable;
        summary.balanceConsistent = counts.consistent;
        summary.unconfirmed.assign(unconfirmed_.begin(), unconfirmed_.end());
        result.tables = std::move(tables_);
        result.statementTemplate = template_;
        result.sectionTotalChecks = std::move(checks_);
        result.excludedInterestSum = ruleOn(Rule::templateSummaryBox) ? excludedInterest_ : 0;
        if (ruleOn(Rule::templateSummaryBox) && template_.summary)
            result.printedInterestTotal = printedInterest_;
        if (ruleOn(Rule::templateSectionStarts))
            result.sectionStartIndices = std::move(sectionStarts_);
        result.transactionSectionNames = std::move(sectionNames_);
        if (period_)
            result.statementPeriod = period_->period;
        result.dehyphenatedRowIndices = std::move(dehyphenated_);
        return result;
    }

private:
    // The id is fixed when the table is opened, so transactions can refer to a table that is not
    // finished yet. The set keeps the page numbers sorted and free of duplicates.
    struct CurrentTable {
        Uuid id = Uuid::random();
        std::optional<std::vector<Cell>> header;
        std::vector<std::vector<Cell>> rows;
        std::set<int> pages;
    };

    // Cuts the link to the row above: the next line can neither continue it nor take its date.
    // Called for each line that is claimed as something other than a transaction or a
    // continuation.
    void resetRow() {
        afterTransaction_ = false;
        carriedDate_.reset();
        lastCentre_ = 0;
    }

    // The first test that accepts a line claims it, so the order matters: a balance line that also
    // holds a skip phrase still gives its balance, and a total line is not merged into the
    // description above.
    bool readLine(const std::vector<TextFragment>& line) {
        const double centre = meanVerticalCentre(line);
        const std::string lower = text::lowercased(lineText(line));

        if (isTemplateColumnHeaderLine(line, template_, columns_)) {
            // The first header line is kept for the open table; repeats, such as those on later
            // pages, are dropped.
            if (!table_.header)
                table_.header = templateRowCells(line, columns_, true);
            resetRow();
            return true;
        }
        if (readBalanceLine(line, lower)) {
            resetRow();
            return true;
        }
        if (containsLowered(lower, template_.furniture.skipPhrases)) {
            resetRow();
            return true;
        }
        // A heading must carry no amount, so a transaction whose description happens to hold a
        // section's keywords stays a row.
        if (template_.sections && !rowHasAmount(line, columns_, template_)) {
            if (const auto* heading = sectionForHeading(lower)) {
                enterSection(*heading);
                resetRow();
                return true;
            }
        }
        const auto placed = templateRowCells(line, columns_, true);
        if (!placed)
            return false;
        const auto& cells = *placed;
        // A line with no text in any column leaves the row state alone, so a continuation may
        // still follow it.
        if (std::none_of(cells.begin(), cells.end(), [](const Cell& cell) { return cell.text; }))
            return true;

        const auto dateColumn = firstColumnOfRole(columns_, ColumnRole::date);
        // Known before the total test because a date keeps a line from being taken for a total
        // merely for holding a total word.
        const bool dated = dateColumn && cellHasText(cells, *dateColumn) &&
                           isTemplateDateCell(*cells[*dateColumn].text, template_);
        if (readTotalLine(cells, lower, dated)) {
            resetRow();
            return true;
        }
        if (readContinuation(line, cells, centre))
            return true;
        readTransactionRow(cells, centre, dated);
        return true;
    }

    // True for a balance line, which is never a row.
    bool readBalanceLine(const std::vector<TextFragment>& line, const std::string& lower) {
        using Lexicon::Term;
        const auto& balance = template_.balanceConfig;
        const auto printed = LineWords(lower).balancePhrasesAsPrinted();
        // Kept apart from the closing labels because a carried-forward phrase decides the line by
        // itself, whatever money moves on it.
        const bool carriedForward = printed.carriedForward;
        const bool openingLabel = containsLowered(lower, balance.openingBalanceLabels) ||
                                  printed.opening ||
                                  markAfterBalanceWord(lower, Term::broughtForwardMark);
        const bool closingLabel = containsLowered(lower, balance.closingBalanceLabels) ||
                                  printed.closing || carriedForward ||
                                  markAfterBalanceWord(lower, Term::carriedForwardMark);
        // The marks are searched for only where their letters stand.
        const bool bfMark = standsAsWord(lower, Term::broughtForwardMark);
        const bool cfMark = standsAsWord(lower, Term::carriedForwardMark);
        // Without a label or a mark the line is no balance line, moving or not.
        if (!openingLabel && !closingLabel && !bfMark && !cfMark && !carriedForward)
            return false;
        const auto cells = templateRowCells(line, columns_, false);
        // Whether the line has a debit or credit other than zero. If so it may be a real
        // transaction that merely mentions a mark, so a bare mark is not enough: "b/f" beside a
        // debit of 25.00 does not make a balance line, while a full opening label does.
        const bool moving = rowHasNonZeroDebitOrCredit(cells, template_, columns_);
        const bool openingLike = openingLabel || (bfMark && !moving);
        bool isBalance = false;
        bool closingLike = false;
        bool provisional = false;
        // A provisional closing balance is one that may just end a page. A carried-forward phrase
        // gives one in each case, and a bare closing mark gives one when no money moves; other
        // closing labels give a firm balance.
        if (carriedForward) {
            isBalance = closingLike = provisional = true;
        } else if (moving) {
            isBalance = closingLabel || openingLike;
            closingLike = closingLabel;
        } else {
            isBalance = closingLabel || openingLike || cfMark;
            closingLike = cfMark || closingLabel;
            provisional = cfMark;
        }
        if (!isBalance)
            return false;
        // The line is still claimed when its balance does not read, so it cannot turn into a
        // transaction.
        const auto value = rowBalanceValue(cells, columns_, template_.numberConfig);
        if (!value)
            return true;
        // The first opening balance wins. Once transactions have been read a new one is accepted
        // only in descending order, where the opening balance stands below the rows.
        if (openingLike && !opening_ &&
            (balance.order == BalanceOrder::descending || transactions_.empty()))
            opening_ = value;
        // A firm closing balance is not replaced by a provisional one; otherwise the latest wins.
        // Provisional 500, firm 620, provisional 610 leaves 620.
        if (closingLike && !(closing_ && !closingProvisional_ && provisional)) {
            closing_ = value;
            closingProvisional_ = provisional;
        }
        return true;
    }

    // Each keyword of the section must occur as a word of its own, in any order, and the first
    // section in template order wins. The caller must have checked that the template has sections.
    const TemplateSectionConfig* sectionForHeading(const std::string& lower) const {
        const auto& sections = *template_.sections;
        for (std::size_t s = 0; s < sections.size(); ++s) {
            const auto& patterns = headingPatterns_[s];
            // Without this test a section with no keywords would match every line, since all_of is
            // true for an empty list.
            if (patterns.empty())
                continue;
            const bool all = std::all_of(patterns.begin(), patterns.end(),
                                         [&](const auto& p) { return p && p->contains(lower); });
            if (all)
                return &sections[s];
        }
        return nullptr;
    }

    void enterSection(const TemplateSectionConfig& section) {
        // Records the index the next transaction will get: after 12 transactions the new section
        // starts at 12. A heading repeated for the section already in force records nothing, nor
        // does one before the first transaction.
        if (ruleOn(Rule::templateSectionStarts) && !transactions_.empty() &&
            (!section_ || section_->name != section.name))
            sectionStarts_.insert(static_cast<int>(transactions_.size()));
        const auto& columns = section.columns ? *section.columns : template_.columns;
        // With no section in force yet, the role counts as unchanged when the new section has none
        // either.
        const bool sameRole =
            section_ ? section.amountRole == section_->amountRole : !section.amountRole;
        // The open table goes on when the section is declared to continue it and has no columns of
        // its own, or when neither the columns nor the amount role change.
        const bool keepsTable = (ruleOn(Rule::templateDehyphenateCredit) && !section.columns &&
                                 section.continuesTable == true) ||
                                (columns == columns_ && sameRole);
        // Must come before section_ and columns_ change, because finishTable takes the column
        // roles from them.
        if (!keepsTable)
            finishTable();
        section_ = &section;
        columns_ = columns;
    }

    // True for a total line, which is never a row.
    bool readTotalLine(const std::vector<Cell>& cells, const std::string& lower, bool dated) {
        std::string firstText;
        // The date column is skipped so that a total line with a date in front is still judged by
        // its wording.
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i].role != ColumnRole::date && cellHasText(cells, i)) {
                firstText = text::lowercased(text::trimWhitespace(*cells[i].text));
                break;
            }
        }
        const auto balance = rowBalanceValue(cells, columns_, template_.numberConfig);
        // A line whose first text opens as a total counts even with a date or a balance. A total
        // word elsewhere in the line counts only when both are absent, which leaves such words
        // usable in ordinary descriptions.
        const bool total = LineWords(firstText).opensAsTotal() ||
                           (!balance && !dated && LineWords(lower).holdsTotalWord());
        if (!total)
            return false;
        // With the rule off the line is still kept out of the rows, but its figure is not weighed.
        if (!ruleOn(Rule::templateSummaryBox))
            return true;
        const auto printed = firstReadableMoney(cells, columns_, template_.numberConfig);
        if (!printed)
            return true;
        if (section_ && section_->totalLabels) {
            if (const auto* label = firstLoweredIn(lower, *section_->totalLabels)) {
                // The sum covers the transactions read so far in the section, as magnitudes, to
                // suit the unsigned printed figure. An amount with the wrong sign fails the check
                // even when the sums agree, since magnitudes would hide it.
                const double sum = sectionSum(section_->name);
                checks_.push_back({section_->name, *label, *printed, sum,
                                   amountsAgree(*printed, sum) && !flagged(section_->name)});
            }
        }
        // A later interest total replaces an earlier one.
        if (template_.summary && firstLoweredIn(lower, template_.summary->interestTotalLabels))
            printedInterest_ = *printed;
        return true;
    }

    // True when the line was taken as a continuation (merged or dropped).
    bool readContinuation(const std::vector<TextFragment>& /*line*/, const std::vector<Cell>& cells,
                          double centre) {
        const auto description = firstColumnOfRole(columns_, ColumnRole::description);
        // The left edge of the description in the table's last row, lines already merged into it
        // included. It stays unset without a transaction, a row or a description fragment to
        // measure.
        std::optional<double> indent;
        if (!transactions_.empty() && !table_.rows.empty() && description) {
            const auto& last = table_.rows.back();
            if (*description < last.size() && !last[*description].fragments.empty()) {
                double least = last[*description].fragments.front().provenance.bbox.x;
                for (const auto& fragment : last[*description].fragments)
                    least = std::min(least, fragment.provenance.bbox.x);
                indent = least;
            }
        }
        if (!isTemplateContinuationRow(cells, columns_, template_.rowContinuation.rule, indent))
            return false;
        // A line shaped like a continuation but without a transaction directly above, or too far
        // below it, is dropped instead of being read as a row. With the last line at 0.400, one at
        // 0.440 is dropped, as 0.040 exceeds the reach.
        if (!afterTransaction_ || std::fabs(centre - lastCentre_) > continuationReach)
            return true;
        if (description && cellHasText(cells, *description) && !transactions_.empty()) {
            // The transaction's text and its table cell are extended together. afterTransaction_
            // ensures that the last transaction and the last table row are the same row.
            auto& last = transactions_.back();
            last.description += template_.rowContinuation.separator + *cells[*description].text;
            if (!table_.rows.empty()) {
                auto& cell = table_.rows.back()[*description];
                // The cell is rebuilt from a copy holding both sets of fragments, so the measured
                // left edge takes in the new line too.
                auto fragments = cell.fragments;
                fragments.insert(fragments.end(), cells[*description].fragments.begin(),
                                 cells[*description].fragments.end());
                cell = cellFromFragments(std::move(fragments));
            }
        }
        // Moving the centre on lets a description wrap over several lines, each measured from the
        // one before.
        lastCentre_ = centre;
        return true;
    }

    void readTransactionRow(const std::vector<Cell>& cells, double centre, bool lineDated) {
        // The header is row 0 of the finished table, so with a header and three rows already there
        // this row gets index 4.
        const int rowIndex = static_cast<int>(table_.rows.size()) + (table_.header ? 1 : 0);
        // This is the `date` of the transaction above, whereas carriedDate_ holds its date as
        // printed.
        const std::optional<std::string> previousDate =
            transactions_.empty() ? std::nullopt : transactions_.back().date;
        auto money = readTemplateRowMoney(cells, columns_, template_, section_);
        // May take a leading date out of descriptionParts, so it must run before the description
        // is joined below.
        const auto date = readTemplateRowDate(money.dateText, money.descriptionParts, template_,
                                              carriedDate_, previousDate, period_);
        // An amount of zero is still an amount; a row is turned down only when the date or the
        // amount is absent.
        if (date && money.amount) {
            StatementTransaction transaction;
            transaction.date = date->date;
            transaction.printedDate = date->printedDate;
            transaction.inferredDate = date->inferredDate;
            std::string description;
            for (const auto& part : money.descriptionParts) {
                if (!description.empty())
                    description += ' ';
                description += part;
            }
            transaction.description = std::string(text::trimWhitespace(description));
            transaction.amount = *money.amount;
            transaction.debit = money.debit;
            transaction.credit = money.credit;
            transaction.balance = money.balance;
            transaction.table = table_.id;
            transaction.row = rowIndex;
            transaction.page = page_;
            transaction.dateFilledDown = date->dateFilledDown;
            transaction.dateYearInferred = date->dateYearInferred;
            transaction.periodSource = date->periodSource;
            addTransaction(std::move(transaction), cells, money.unreadableMoney, centre);
            return;
        }
        // The date is looked for more widely here than in the date cell: a carried date or one
        // opening the description also counts.
        const bool dated = lineDated || carriedRowDate(template_, carriedDate_).has_value() ||
                           descriptionStartsWithTemplateDate(template_, columns_, cells);
        bool carriesMoney = false;
        // Text in a money column is enough, even when it does not read as an amount.
        for (std::size_t i = 0; i < columns_.size(); ++i)
            carriesMoney = carriesMoney || (isMoneyRole(columns_[i].role) && cellHasText(cells, i));
        // A dated row with money that gave no transaction stays visible in the table and makes
        // finish refuse to reconcile. Money without a date is added to the excluded sum instead
        // and gets no table row.
        if (dated && carriesMoney) {
            table_.rows.push_back(cells);
            table_.pages.insert(page_);
            failedDatedRow_ = true;
        } else if (carriesMoney && ruleOn(Rule::templateSummaryBox)) {
            if (const auto value = firstReadableMoney(cells, columns_, template_.numberConfig))
                excludedInterest_ += *value;
        }
        resetRow();
    }

    void addTransaction(StatementTransaction transaction, const std::vector<Cell>& cells,
                        bool unreadable, double centre) {
        // A transaction after a provisional closing balance shows that it was not the last one. If
        // a page ends with 500 carried forward and rows follow, the 500 is forgotten; if none
        // follow, it stands.
        if (closingProvisional_) {
            closing_.reset();
            closingProvisional_ = false;
        }
        // The position this transaction is about to take, so it must be read before the push
        // below. The unconfirmed and dehyphenated sets use the same numbering.
        const int index = static_cast<int>(transactions_.size());
        if (unreadable)
            unconfirmed_.insert(index);
        if (!made_.empty()) {
            // A row counts as repaired when any of its cells holds a fragment equal to one the
            // page's repair made.
            const bool repaired = std::any_of(cells.begin(), cells.end(), [&](const Cell& cell) {
                return std::any_of(
                    cell.fragments.begin(), cell.fragments.end(), [&](const auto& f) {
                        return std::find(made_.begin(), made_.end(), f) != made_.end();
                    });
            });
            if (repaired)
                dehyphenated_.insert(index);
        }
        const std::string name = section_ ? section_->name : std::string();
        // The amount and the printed date are taken out before the transaction is moved away.
        const double amount = transaction.amount;
        carriedDate_ = transaction.printedDate;
        transactions_.push_back(std::move(transaction));
        // Grows in step with transactions_, so one index serves both lists.
        sectionNames_.push_back(name);
        if (ruleOn(Rule::templateSummaryBox)) {
            // Magnitudes are summed because printed section totals are compared without sign; a
            // wrong sign is remembered separately. Transactions outside any section gather under
            // the empty name.
            sectionSums_[name] += std::fabs(amount);
            if (breaksSectionSign(amount))
                sectionFlags_[name] = true;
        }
        table_.rows.push_back(cells);
        table_.pages.insert(page_);
        afterTransaction_ = true;
        lastCentre_ = centre;
    }

    // Whether an amount makes its section's total unfit to match. In a debit section 40 does and
    // -40 does not; in a credit section it is the reverse, and zero passes in both. Without a role
    // to go by, an amount is flagged when the columns have no debit or credit column to settle its
    // sign.
    bool breaksSectionSign(double amount) const {
        const bool noDebitOrCredit = !hasDebitOrCreditColumn(columns_);
        if (!section_ || !section_->amountRole)
            return noDebitOrCredit;
        // With the rule off, a section that continues the table is treated as if it had no role.
        if (section_->continuesTable == true && !ruleOn(Rule::templateDehyphenateCredit))
            return noDebitOrCredit;
        if (*section_->amountRole == ColumnRole::debit)
            return amount > 0;
        if (*section_->amountRole == ColumnRole::credit)
            return amount < 0;
        return false;
    }

    // Gives 0 for a section without transactions, so a printed total above zero fails against it.
    double sectionSum(const std::string& name) const {
        const auto found = sectionSums_.find(name);
        return found == sectionSums_.end() ? 0 : found->second;
    }

    bool flagged(const std::string& name) const {
        const auto found = sectionFlags_.find(name);
        return found != sectionFlags_.end() && found->second;
    }

    void finishTable() {
        // Without rows nothing is closed, and the open table keeps its id and any header.
        if (table_.rows.empty())
            return;
        std::optional<BoundingBox> box;
        std::vector<std::vector<Cell>> rows;
        if (table_.header)
            rows.push_back(*table_.header);
        rows.insert(rows.end(), table_.rows.begin(), table_.rows.end());
        // The table's box is the union of all its fragments, header included, and stays unset when
        // there are none.
        for (const auto& row : rows)
            for (const auto& cell : row)
                for (const auto& fragment : cell.fragments)
                    box = box ? BoundingBox::unionOf(*box, fragment.provenance.bbox)
                              : fragment.provenance.bbox;
        auto table =
            makeExtractedTable(table_.id, {table_.pages.begin(), table_.pages.end()}, box,
                               std::move(rows), table_.header ? 1 : 0, false, std::nullopt);
        std::vector<ColumnRoleGuess> roles;
        for (const auto& column : columns_) {
            // In a section with an amount role, the money columns take that role: a plain amount
            // column in a debit section is labelled debit. A section that continues a table is
            // left out, since its table may hold rows of other sections.
            ColumnRole role = column.role;
            if ((role == ColumnRole::debit || role == ColumnRole::credit ||
                 role == ColumnRole::amount) &&
                section_ && section_->amountRole && section_->continuesTable != true)
                role = *section_->amountRole;
            roles.push_back(ColumnRoleGuess{role, 1.0, "template"});
        }
        table.columnRoles = std::move(roles);
        tables_.push_back(std::move(table));
        // The next table starts with a new id and without header, rows or pages.
        table_ = CurrentTable{};
    }

    // Years taken from a period that the printed days do not fit are dropped.
    void checkPeriod() {
        // Printed days that do not read are left out of the test. The caller must have checked
        // that there is a period.
        std::vector<StatementDate::YMD> days;
        for (const auto& transaction : transactions_) {
            if (!transaction.printedDate)
                continue;
            if (const auto day =
                    parseTemplateDate(*transaction.printedDate, template_.dateConfig.format,
                                      template_.isMonthFirst()))
                days.push_back(*day);
        }
        if (StatementDate::datesFitPeriod(period_->period, days))
            return;
        // The period is rejected as a whole, but only rows that record it as their source are
        // rolled back to the printed text; other inferred years stay.
        for (auto& transaction : transactions_) {
            if (!transaction.dateYearInferred || !transaction.periodSource)
                continue;
            transaction.date = transaction.printedDate;
            transaction.inferredDate.reset();
            transaction.dateYearInferred = false;
            transaction.periodSource.reset();
        }
    }

    void addMissingSectionTotals() {
        if (!ruleOn(Rule::templateSummaryBox) || !template_.sections)
            return;
        for (const auto& section : *template_.sections) {
            if (!section.totalLabels || section.totalLabels->empty())
                continue;
            // A section whose amounts add up to nothing has no total to miss.
            const auto sum = sectionSums_.find(section.name);
            if (sum == sectionSums_.end() || sum->second <= 0)
                continue;
            // This must run before addComponentChecks, whose entries carry the same section names
            // and would make a missing total line look checked.
            const bool checked = std::any_of(checks_.begin(), checks_.end(), [&](const auto& c) {
                return c.sectionName == section.name;
            });
            if (!checked)
                checks_.push_back(
                    {section.name, section.totalLabels->front(), 0, sum->second, false});
        }
    }

    void addComponentChecks(const std::vector<std::string>& boxLines) {
        if (!ruleOn(Rule::templateComponentArbitration) || !template_.sections)
            return;
        for (const auto& section : *template_.sections) {
            if (!section.summaryComponentLabels || section.summaryComponentLabels->empty())
                continue;
            std::string joined;
            // Labels printed with 120 and 30 give 150, which is weighed against the section's own
            // sum. One label without an amount fails the whole check with -1, but the loop goes on
            // so that the joined text still names all labels.
            double printed = 0;
            bool found = true;
            for (const auto& label : *section.summaryComponentLabels) {
                if (!joined.empty())
                    joined += " + ";
                joined += label;
                if (!found)
                    continue;
                const auto amount = StatementExtractor::findLabelledAmount({label}, boxLines);
                if (amount)
                    printed += *amount;
                else
                    found = false;
            }
            const double sum = sectionSum(section.name);
            if (found)
                checks_.push_back({section.name, joined, printed, sum,
                                   amountsAgree(printed, sum) && !flagged(section.name)});
            else
                checks_.push_back({section.name, joined, -1, sum, false});
        }
    }

    // Leaves out watermarks alone; text in headers and footers, which readPage drops, is kept here
    // because totals are searched over whole pages.
    static std::vector<std::string> textLines(const std::vector<std::vector<TextFragment>>& pages) {
        std::vector<std::string> lines;
        for (const auto& fragments : pages) {
            std::vector<TextFragment> visible;
            for (const auto& fragment : fragments)
                if (fragment.role != TextRole::watermark)
                    visible.push_back(fragment);
            for (auto& line : groupedLineTexts(visible))
                lines.push_back(std::move(line));
        }
        return lines;
    }

    // Held by reference, so the template must outlive the reading; section_ points into it as
    // well.
    const StatementTemplate& template_;
    // Fixed before the first line is read, because rows may take their year from it.
    const std::optional<StatementDate::FoundPeriod> period_;
    std::vector<std::vector<std::optional<text::Regex>>> headingPatterns_;
    std::vector<TemplateColumn> columns_;
    const TemplateSectionConfig* section_ = nullptr;
    CurrentTable table_;
    std::vector<ExtractedTable> tables_;
    std::vector<StatementTransaction> transactions_;
    std::vector<std::string> sectionNames_;
    std::set<int> unconfirmed_;
    std::set<int> sectionStarts_;
    std::set<int> dehyphenated_;
    std::vector<SectionTotalCheck> checks_;
    // Keyed by section name, so sections that share a name share one sum and one flag.
    std::map<std::string, double> sectionSums_;
    std::map<std::string, bool> sectionFlags_;
    std::optional<double> opening_;
    std::optional<double> closing_;
    // True while closing_ holds a balance that the next transaction would discard.
    bool closingProvisional_ = false;
    std::optional<double> printedInterest_;
    double excludedInterest_ = 0;
    bool failedDatedRow_ = false;
    std::vector<TextFragment> made_; // the fragments the page's repair made
    int page_ = 0;
    // True while the last line taken was a transaction or a continuation merged into one; together
    // with lastCentre_ it decides whether a further line may join.
    bool afterTransaction_ = false;
    std::optional<std::string> carriedDate_;
    double lastCentre_ = 0;
};

} // namespace

std::optional<TemplateExtractionResult>
extractWithTemplate(const std::vector<Page>& pages, const StatementTemplate& statementTemplate,
                    const std::optional<DocumentMetadata>& metadata) noexcept {
    if (pages.empty())
        return std::nullopt;
    try {
        // Copied out because the fragments are needed three times: for the period, page by page,
        // and again for the summary box.
        std::vector<std::vector<TextFragment>> fragments;
        fragments.reserve(pages.size());
        for (const auto& page : pages)
            fragments.push_back(page.fragments);
        // The period is settled over the whole document first, since a page's rows may depend on a
        // period printed on another page.
        TemplateReading reading(statementTemplate,
                                templateStatementPeriod(fragments, statementTemplate, metadata));
        // The index tells readPage whether this is the first page and becomes the page number of
        // its transactions, counted from 0.
        for (std::size_t p = 0; p < pages.size(); ++p)
            if (!reading.readPage(fragments[p], static_cast<int>(p)))
                return std::nullopt;
        return reading.finish(fragments);
    } catch (...) {
        // Only a want of memory can end up here; no reading is the answer.
        return std::nullopt;
    }
}

std::optional<TemplateExtractionResult>
extractDocumentWithTemplate(const Document& document,
                            const StatementTemplate& statementTemplate) noexcept {
    return extractWithTemplate(document.pages, statementTemplate, document.metadata);
}

} // namespace vx::TemplateExtractor
