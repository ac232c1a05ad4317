#pragma once

// Dates of a statement read by its template: a printed date read by the
// template's date format, a row's date with the year it takes from the
// statement period or the row before, and the statement period itself.
//
// With Rule::templatePeriodDatedLine a whole header line may name the period,
// and with Rule::templateYearToDatePeriod a "Totals Year-to-Date" line gives a
// calendar-year period.

#include <optional>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/StatementDate.h"
#include "templates/StatementTemplate.h"

namespace vx::TemplateExtractor {

// The calendar check shared by every format: months 1...12, days 1...31 within
// the month; with a year, the year lies in 1900...2100 and February follows
// the leap-year rule; yearless, February takes up to 29 days.
std::optional<StatementDate::YMD> validatedTemplateDay(int month, int day, int year, bool yearless);

// A printed date read by one of the template date formats ("dd/MM/yy",
// "MMM d, yyyy" …); any other format reads the text as a statement date when
// it has as many words as the format.
std::optional<StatementDate::YMD> parseTemplateDate(std::string_view text, std::string_view format,
                                                    bool monthFirst);

// Whether a cell's text is a date by the template's format (with a year when
// the template's dates carry one).
bool isTemplateDateCell(std::string_view text, const StatementTemplate& statementTemplate);

// With dates embedded in descriptions: whether the first description cell
// starts with a date by the template's format, followed by more words.
bool descriptionStartsWithTemplateDate(const StatementTemplate& statementTemplate,
                                       const std::vector<TemplateColumn>& columns,
                                       const std::vector<Cell>& cells);

// The statement period of a document read by a template, with the text it was
// read from: the metadata's period, its header lines and the lines above the
// table band of every page must name one period between them.
std::optional<StatementDate::FoundPeriod>
templateStatementPeriod(const std::vector<std::vector<TextFragment>>& pages,
                        const StatementTemplate& statementTemplate,
                        const std::optional<DocumentMetadata>& metadata);

// The date fields of one transaction row.
struct TemplateRowDate {
    std::optional<std::string> date;
    std::optional<std::string> printedDate;
    std::optional<std::string> inferredDate;
    bool dateFilledDown = false;
    bool dateYearInferred = false;
    std::optional<std::string> periodSource;
};

// The date a row printed without one takes: the printed date of the
// transaction above (`carriedDate`) when the template carries dates down
// (`rowContinuation.carryForwardDates`), else none.
std::optional<std::string> carriedRowDate(const StatementTemplate& statementTemplate,
                                          const std::optional<std::string>& carriedDate);

// A row's date: the date cell's text, else a date that opens the description
// (which then loses those words), else the carried date when the template
// carries dates down. Nothing when the row has no date by the template's
// format. `previousDate` is the `date` of the transaction before.
std::optional<TemplateRowDate> readTemplateRowDate(
    const std::optional<std::string>& dateText, std::vector<std::string>& descriptionParts,
    const StatementTemplate& statementTemplate, const std::optional<std::string>& carriedDate,
    const std::optional<std::string>& previousDate,
    const std::optional<StatementDate::FoundPeriod>& period);

} // namespace vx::TemplateExtractor
