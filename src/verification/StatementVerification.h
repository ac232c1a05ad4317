#pragma once

// What the statement check reports: counts of balance links, per-row and
// statement flags, plain-language reasons, the rows where a new account starts
// and the import verdict. Also the switches that turn single checks of the
// verifier on and off, and two small records of its row passes.

#include <array>
#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/Json.h"
#include "core/Table.h"
#include "platform/base/Uuid.h"
#include "statement/StatementTransaction.h"

namespace vx {

// Declared in raw-index order; compared by strength, which is a different order:
// review < asPrinted < checkRows < safe.
enum class ImportVerdict { safe, asPrinted, checkRows, review };

template <> struct EnumTraits<ImportVerdict> {
    static constexpr std::array<EnumEntry<ImportVerdict>, 4> entries{{
        {ImportVerdict::safe, "safe"},
        {ImportVerdict::asPrinted, "asPrinted"},
        {ImportVerdict::checkRows, "checkRows"},
        {ImportVerdict::review, "review"},
    }};
};

constexpr int strength(ImportVerdict verdict) {
    switch (verdict) {
    case ImportVerdict::review:
        return 0;
    case ImportVerdict::asPrinted:
        return 1;
    case ImportVerdict::checkRows:
        return 2;
    case ImportVerdict::safe:
        return 3;
    }
    return 0;
}

// Every relational operator is spelled out so that none falls back to the
// built-in comparison of the declaration order (std::max and std::min use <).
constexpr std::strong_ordering operator<=>(ImportVerdict a, ImportVerdict b) {
    return strength(a) <=> strength(b);
}
constexpr bool operator<(ImportVerdict a, ImportVerdict b) {
    return strength(a) < strength(b);
}
constexpr bool operator<=(ImportVerdict a, ImportVerdict b) {
    return strength(a) <= strength(b);
}
constexpr bool operator>(ImportVerdict a, ImportVerdict b) {
    return strength(a) > strength(b);
}
constexpr bool operator>=(ImportVerdict a, ImportVerdict b) {
    return strength(a) >= strength(b);
}

struct StatementVerification {
    // Declaration order fixes the raw index used in tables of flags.
    enum class Flag {
        balanceBreak,
        missingBalance,
        missingDate,
        dateOutOfOrder,
        repairedByChain,
        unconfirmedRead,
        lowConfidenceRole,
        notReconciled,
        tooFewRows,
        unusedTransactionLine,
        dateOutsidePeriod,
        chainAgainstSigns,
        checkedAsGroup,
        firstRowUnchecked,
        dateUnproven,
        rowMisaligned,
        ambiguousReading,
        yearFromPeriod,
    };

    struct RowFlag {
        int index = 0; // into the summary's transactions
        std::optional<int> page;
        std::vector<Flag> flags; // no repeats, ascending by raw text

        friend bool operator==(const RowFlag&, const RowFlag&) = default;
    };

    bool verified = false; // true only with the verdict safe
    int transactions = 0;
    int chainChecked = 0;
    int chainConsistent = 0;
    std::vector<RowFlag> rows; // flagged rows only, ascending by index
    std::vector<Flag> statementFlags;
    std::vector<std::string> reasons; // the verdict's leading reason first
    std::vector<int> accountStarts;   // ascending transaction indices
    ImportVerdict verdict = ImportVerdict::review;

    friend bool operator==(const StatementVerification&, const StatementVerification&) = default;
};

template <> struct EnumTraits<StatementVerification::Flag> {
    using Flag = StatementVerification::Flag;
    static constexpr std::array<EnumEntry<Flag>, 18> entries{{
        {Flag::balanceBreak, "balanceBreak"},
        {Flag::missingBalance, "missingBalance"},
        {Flag::missingDate, "missingDate"},
        {Flag::dateOutOfOrder, "dateOutOfOrder"},
        {Flag::repairedByChain, "repairedByChain"},
        {Flag::unconfirmedRead, "unconfirmedRead"},
        {Flag::lowConfidenceRole, "lowConfidenceRole"},
        {Flag::notReconciled, "notReconciled"},
        {Flag::tooFewRows, "tooFewRows"},
        {Flag::unusedTransactionLine, "unusedTransactionLine"},
        {Flag::dateOutsidePeriod, "dateOutsidePeriod"},
        {Flag::chainAgainstSigns, "chainAgainstSigns"},
        {Flag::checkedAsGroup, "checkedAsGroup"},
        {Flag::firstRowUnchecked, "firstRowUnchecked"},
        {Flag::dateUnproven, "dateUnproven"},
        {Flag::rowMisaligned, "rowMisaligned"},
        {Flag::ambiguousReading, "ambiguousReading"},
        {Flag::yearFromPeriod, "yearFromPeriod"},
    }};
};

namespace StatementVerifier {

using Flag = StatementVerification::Flag;

// A row whose flags all lie here is not counted as flagged.
bool isHarmlessRowFlag(Flag flag);
// Flags that a statement copied as printed may still carry.
bool isPrintedTextFlag(Flag flag);
// Flags that still let a statement without a running balance be settled by its
// printed totals.
bool allowsTotalsCheck(Flag flag);

// Sorts by raw text and drops repeats, the form RowFlag.flags is kept in.
void sortFlags(std::vector<Flag>& flags);

// The table-and-page key of a table's row bands on one page.
struct TablePage {
    Uuid table;
    int page = 0;

    friend bool operator==(const TablePage&, const TablePage&) = default;
};

// The vertical extent of one row's text on a page, straightened by the page's
// slope; page fractions from the top.
struct Band {
    int page = 0;
    double lo = 0;
    double hi = 0;

    friend bool operator==(const Band&, const Band&) = default;
};

} // namespace StatementVerifier

struct VerifierRules {
    enum class EndOfDay { off, legacy, restricted };

    EndOfDay endOfDay = EndOfDay::restricted;
    bool datePlausibility = true;
    bool signsMatchChain = true;
    bool repairsAreNotSafe = true;
    bool firstRowNeedsOpening = true;
    bool ocrDatesNeedProof = true;
    bool rowAlignment = true;
    bool filledDatesUnproven = true;

    friend bool operator==(const VerifierRules&, const VerifierRules&) = default;
};

template <> struct EnumTraits<VerifierRules::EndOfDay> {
    using EndOfDay = VerifierRules::EndOfDay;
    static constexpr std::array<EnumEntry<EndOfDay>, 3> entries{{
        {EndOfDay::off, "off"},
        {EndOfDay::legacy, "legacy"},
        {EndOfDay::restricted, "restricted"},
    }};
};

// The rules as the calling task's rule switches set them. Build them right
// before each verification: switches bound for a task apply only inside it.
VerifierRules currentVerifierRules();

// Marks the rows on which another reading of the page balances as well with
// different values: each row in range gains the flag ambiguousReading, the
// reason counts them, and a safe verdict drops to checkRows. Rows outside the
// transactions are ignored; with none left nothing changes.
void alternativeReadingNote(StatementVerification& verification, const std::vector<int>& rows,
                            const std::vector<StatementTransaction>& transactions);

// The transactions whose date, description or other text cell (on their own
// row or the lines that continue it) holds a recognised word that a second
// recognition of the page read otherwise: nothing in the balance chain can
// settle such a word.
std::vector<int> rowsWithTextReadTwoWays(const std::vector<ExtractedTable>& tables,
                                         const std::vector<StatementTransaction>& transactions);
// Marks those rows as alternativeReadingNote does, with their own reason.
// Rule::ocrDisagreement.
void disagreeingReadingsNote(StatementVerification& verification,
                             const std::vector<ExtractedTable>& tables,
                             const std::vector<StatementTransaction>& transactions);

void to_json(Json& json, const StatementVerification::RowFlag& row);
void from_json(const Json& json, StatementVerification::RowFlag& row);
void to_json(Json& json, const StatementVerification& verification);
void from_json(const Json& json, StatementVerification& verification);

} // namespace vx

template <> struct std::hash<vx::StatementVerifier::TablePage> {
    std::size_t operator()(const vx::StatementVerifier::TablePage& key) const noexcept {
        return vx::Hasher().add(key.table).add(key.page).value();
    }
};
