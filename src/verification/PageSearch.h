#pragma once

// A statement composed page by page from several readings of one document.
// Starting from one reading, every doubtful page is tried as each other
// reading read it and with either of two repair rules switched off on that
// page's tables; a change is kept only when the whole statement then checks out
// strictly better and no equally good alternative reads the transactions
// differently. Rows on which equally good alternatives disagree are marked as
// ambiguous. The alternatives of one page are evaluated in parallel.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Rule.h"
#include "verification/CandidateScore.h"
#include "verification/StatementAnalysis.h"
#include "verification/StatementVerification.h"

namespace vx::PageSearch {

// Which reading a page is taken from, with a rule switched off for every table
// of the page.
struct Choice {
    int reading = 0;
    std::optional<Rule> ruleOff;

    friend bool operator==(const Choice&, const Choice&) = default;
};

struct Outcome {
    Document document; // with ambiguousRows set when the search found any
    StatementAnalysis analysis;
    std::vector<Choice> choices; // one per page of the base reading
    CandidateScore score;
    std::vector<int> ambiguousRows; // ascending transaction indices
    int searchedPages = 0;
    int evaluated = 0; // compositions scored, the starting one included
    std::vector<std::string> log;
};

// The repair rules the search switches off per page, in the order it tries them.
const std::vector<Rule>& ruleSwitches();

// Flags that make a transaction row doubtful; a page without such a row, a
// repair or an unconfirmed read is settled and not searched.
const std::set<StatementVerification::Flag>& doubtfulRowFlags();

// Every table that lies on several pages cut into one table per page, by the
// page of each data row's first fragment, so that pages can be exchanged
// independently. The first piece keeps the table's id.
Document perPageCut(const Document& document);

// The base reading with page g taken whole from the reading choices[g] names,
// a switched-off rule appended to the rulesOff of every table of that page.
// The document-level fields are the base reading's; ambiguousRows is absent.
Document composeDocument(const std::vector<Choice>& choices, const std::vector<Document>& readings,
                         int base, int pageCount);

// Two pages with equal hashes count as read identically: the cell texts of
// every table and the names of its column roles.
std::size_t pageTablesHash(int reading, int page, const std::vector<Document>& readings);

bool pageIsSettled(const StatementAnalysis& analysis, int page);

// "reading 1", or "reading 1 without unstack-rows".
std::string describeChoice(const Choice& choice);

// `readings` not empty, `base` a valid index, `passes` not negative. Only pages
// in `pages` are searched (every page when absent). Without `monthFirst` the
// base reading's analysis settles the date order. Never fails.
Outcome searchPages(const std::vector<Document>& readings, int base, std::optional<bool> monthFirst,
                    const std::vector<Rule>& rules, const std::optional<std::set<int>>& pages,
                    int passes);

} // namespace vx::PageSearch
