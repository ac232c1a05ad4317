#pragma once

// Settles the header rows and first column-role guesses of every table of a
// reading, asking the decision cascade where the header detector is unsure
// and, without a column-role classifier, about weak columns; then drops body
// rows that repeat the header.
//
// A row that names a balance and holds an amount ("Alter Kontostand vom
// 31.03.2024  1.934,58 H", also with its words garbled by a poor scan) prints
// a figure, never column names: the header ends above it, however many
// header words the balance label holds.

#include <map>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "pipeline/AssemblyQuestions.h"
#include "pipeline/ExtractionPipeline.h"

namespace vx::HeaderRowStage {

// Whether a row, given its cell texts, names a balance and holds an amount;
// false while Rule::balanceRowNotHeader is off.
bool isBalanceRowWithAmount(const std::vector<std::string>& cells);

// Updates every table of `pages` in place; hands out the "headers" trace record
// when the options carry a callback. Throws Cancelled between pages and tables.
void detectHeaderRows(std::vector<Page>& pages,
                      const std::map<int, ExtractionPipeline::DeferredGrid>& deferredGrids,
                      const ExtractionPipeline& pipeline, AssemblyQuestions::State& state,
                      std::stop_token stop = {});

// The ruling lines the header detector sees on page `pageIndex`: the deferred
// grid's rulings when the page has an unturned deferred grid, else none.
std::vector<RulingLine>
headerRulings(const std::map<int, ExtractionPipeline::DeferredGrid>& deferredGrids, int pageIndex);

} // namespace vx::HeaderRowStage
