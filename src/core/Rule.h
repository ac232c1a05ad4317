#pragma once

// The typed names of the reading's heuristic rules, and sets of them. Every
// rule has one row in the rule catalogue (RuleCatalogue.h): its kebab-case
// name, the module that owns it, what kind of rule it is, the layout class it
// serves and the test that fails with it off. Code asks the switchboard
// (RuleSwitch.h) about a rule by its Rule, never by its name.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vx {

// In catalogue order: by owning module, in link order, then by name.
enum class Rule : std::uint8_t {
    // core
    brokenWords,
    dSuffix,
    gluedDayMonth,
    lostDecimalMark,
    odSuffix,
    shLetterDigit,
    shSuffix,
    softHyphenAmount,
    statementDateYear,
    yearInference,
    // ingest
    fontGapSplit,
    invisibleText,
    recognisedTextLayer,
    trackedTokenJoin,
    // ocr
    imageDeskew,
    imagePerspective,
    imageRectify,
    levelPrintInOutline,
    ocrBrokenFigures,
    ocrLanguageDetection,
    ocrWordSpaces,
    wordsPartedAtColumnGap,
    wrappedLineWithinItsColumn,
    // grid
    checkColumnGroups,
    columnsFromMultiSegmentRows,
    conflatedCellsEveryTable,
    dateDescriptionSplit,
    datedLineEndsHeader,
    emptyHeadedColumn,
    entryLinesUnderHeadings,
    exclusiveDebitCredit,
    foreignHeaders,
    headingApartFromHeader,
    postingDateMark,
    regionCoversPageTable,
    regionWideColumn,
    regularLineEndsBoldHeader,
    ruledHeaderApart,
    runningHeaderSplit,
    sectionTitleOverDates,
    sideBySideTables,
    splitTrailingMerged,
    summaryBesideTable,
    tornDataLines,
    undatedEntryUnderDatedRow,
    wrappedEntryMoneyColumn,
    wrappedEntryOccupancy,
    // columns
    headerLineAbove,
    loneAmountHeadingAbove,
    preserveAmountRoles,
    regridHeaderPriority,
    rowSplitByPageBreak,
    // statement
    accountNumberNotMoney,
    amountDescLead,
    amountDescTail,
    amountLineRecords,
    balanceAmountBelow,
    balanceLines,
    balancePairSplit,
    carriedForwardClosing,
    carryAbbreviationOpensLine,
    chainBalanceSign,
    chainDirections,
    chainRepair,
    chainSignFix,
    closingRowTotals,
    colonDecimalRepair,
    continuationBeforeLaterColumns,
    continuationLines,
    continuationNeedsMoney,
    crossFragmentChain,
    cutWordWraps,
    dateAnywhere,
    dateBalancePairs,
    dateCellRunOn,
    dateNotMoney,
    dateOrderFallback,
    datedRateTable,
    descriptionSideColumns,
    embeddedDate,
    embeddedDateSplit,
    figureOwnLabel,
    firstDateColumn,
    footerFontSplit,
    furnitureBlockPastBand,
    identifierNotMoney,
    inTableSectionSigns,
    indicatorColumn,
    instalmentPlanTables,
    labelledIdentifiers,
    loneMoneyColumn,
    mergedBalanceLine,
    ocrDateMarks,
    openingStartsAccount,
    paymentCodeOpensEntry,
    pageNumberAfterCode,
    paymentSlipTable,
    postRegridMerge,
    provedCarryLines,
    repairCandidates,
    repeatedHeaderStart,
    repeatedListing,
    scannedDatePoints,
    sectionHeadingSign,
    shortIndicatorColumn,
    standingBalanceLines,
    timeBeforeDate,
    totalsLine,
    transactionDateColumn,
    unstackRows,
    wrappedLineAtPageEdge,
    zeroDetailLine,
    // templates
    templateComponentArbitration,
    templateDehyphenateCredit,
    templateSummaryTotals,
    // verification
    cardSignsBySections,
    cardStatement,
    carriedDateOrder,
    chainSigns,
    datePeriod,
    datedBalanceTables,
    eodGaps,
    eodRestricted,
    figuresChooseReading,
    filledDatesUnproven,
    firstRowOpening,
    listApartHeading,
    ocrDates,
    ocrDisagreement,
    printedClosingEndsRows,
    repairsNotSafe,
    rowAlignment,
    statementsInOneFile,
    templateExtraction,
    userEditTextLayer,
    verifierSkew,
    verifierUnstack,
    wrappedRowAlignment,
    // pipeline
    balanceRowNotHeader,
    datedSectionTable,
    headedShortTransactionTable,
    orientationFromReading,
    selectiveCellRecovery,
    statementByRoles,
    statementByRolesOverride,
    count_ // not a rule: the number of rules
};

inline constexpr std::size_t ruleCount = static_cast<std::size_t>(Rule::count_);

// A set of rules, one bit per rule: asked at every step of the reading, so
// membership is a shift and a mask.
class RuleSet {
public:
    constexpr RuleSet() = default;
    constexpr RuleSet(std::initializer_list<Rule> rules) {
        for (const Rule rule : rules)
            insert(rule);
    }

    constexpr bool contains(Rule rule) const {
        const auto index = static_cast<std::size_t>(rule);
        return (words_[index / wordBits] >> (index % wordBits) & 1U) != 0;
    }
    constexpr void insert(Rule rule) {
        const auto index = static_cast<std::size_t>(rule);
        words_[index / wordBits] |= std::uint64_t{1} << (index % wordBits);
    }
    constexpr void erase(Rule rule) {
        const auto index = static_cast<std::size_t>(rule);
        words_[index / wordBits] &= ~(std::uint64_t{1} << (index % wordBits));
    }
    constexpr bool empty() const {
        for (const std::uint64_t word : words_)
            if (word != 0)
                return false;
        return true;
    }
    constexpr std::size_t size() const {
        std::size_t count = 0;
        for (const std::uint64_t word : words_)
            count += static_cast<std::size_t>(std::popcount(word));
        return count;
    }
    // The members in catalogue order.
    std::vector<Rule> members() const {
        std::vector<Rule> rules;
        for (std::size_t index = 0; index < ruleCount; ++index)
            if ((words_[index / wordBits] >> (index % wordBits) & 1U) != 0)
                rules.push_back(static_cast<Rule>(index));
        return rules;
    }

    friend constexpr bool operator==(const RuleSet&, const RuleSet&) = default;

private:
    static constexpr std::size_t wordBits = 64;
    std::array<std::uint64_t, (ruleCount + wordBits - 1) / wordBits> words_{};
};

} // namespace vx
