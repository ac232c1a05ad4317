#pragma once

// Lists a statement prints beside its transactions whose rows are dated and
// priced but are none of them: purchases in instalments still to be billed
// ("Next invoices", "Parcelas futuras", "Prochaines échéances"), worked
// examples and illustrations ("For example", "Beispiel"), reward points. A
// table whose title, right above it or in its header rows, names such a list
// may be one; whether it is, only the statement's figures tell
// (verification/AsideListProof.h).
//
// Rules read: "aside-list-tables".

#include <string_view>
#include <vector>

#include "core/Document.h"
#include "platform/base/Uuid.h"

namespace vx::AsideLists {

inline constexpr std::string_view ruleName = "aside-list-tables";

// Whether a lower-cased title names a list beside the transactions: one of
// the phrases above as whole words, accents left out.
bool namesAsideList(std::string_view lowered);

// The tables, in the document's order, whose title names such a list; none
// while the rule is off.
std::vector<Uuid> asideListTables(const Document& document);

} // namespace vx::AsideLists
