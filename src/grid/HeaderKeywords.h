#pragma once

// How a header text names what its column holds: the lexicon's header
// keywords by language (English, and the others while Rule::foreignHeaders is
// on), the word splitting of header texts and the lookup with one typing
// error allowed.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Lexicon.h"
#include "core/Table.h"

namespace vx::HeaderKeywords {

// Roles in lookup order, each with its keywords in lookup order, folded as
// the lexicon holds them.
using KeywordTable = std::vector<std::pair<ColumnRole, std::vector<std::string>>>;

const KeywordTable& englishHeaderKeywords();
// Consulted only while the Rule::foreignHeaders is on.
const KeywordTable& foreignHeaderKeywords();
// English then foreign keywords per role, whatever the rule switches say.
const KeywordTable& combinedHeaderKeywords();

// Lower-cased words of a header text; everything but letters, numbers, ".",
// "#" and "%" separates words.
std::vector<std::string> headerWords(std::string_view text);

// The role the header's keywords name, English first; short keywords (three
// characters or fewer) count only in short headers or for references.
std::optional<ColumnRole> keywordRole(std::string_view text);

// keywordRole, refined: nothing for a header naming debit and credit together,
// and amount for a date, description or reference header holding an amount word.
std::optional<ColumnRole> roleForHeaderText(std::string_view text);

// Whether a header names both sides of a two-sided money column in one of
// the languages (Dr/Cr, Soll/Haben, Débit/Crédit, Ghi nợ/Có, ...): `words` are
// its header words.
bool namesDebitAndCredit(const std::unordered_set<std::string>& words, std::string_view text,
                         Lexicon::Languages languages);

// namesDebitAndCredit in the languages other than English; always false while
// Rule::foreignHeaders is off.
bool isDebitCreditPairHeader(const std::unordered_set<std::string>& words, std::string_view text);

// A word one edit away from a keyword names the keyword's column only when
// both have at least this many characters: shorter words lie one edit away
// from too many others. Reason for the value not recorded.
inline constexpr int shortestMistypedWord = 6;

// Whether one insertion, deletion or substitution of a character turns one
// text into the other; identical texts are not one edit apart.
bool isOneEditApart(std::string_view a, std::string_view b);

} // namespace vx::HeaderKeywords
