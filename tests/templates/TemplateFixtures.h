/*
 * Supplies statement templates in two forms, as JSON documents and as StatementTemplate values,
 * along with text fragments to lay on a page. The minimal template is written out twice by hand,
 * once as JSON and once field by field, so a test can hold the decoder's result against a value
 * the decoder had no part in. The full template is written only as JSON, and its value comes from
 * decoding that text. Each call builds a new object, so a test may change what it gets without
 * affecting another test. PrintTo stands in vx rather than in fixtures because GoogleTest finds it
 * by argument-dependent lookup.
 */
#pragma once

// Templates the template tests start from: the smallest document that reads,
// and a full one that also passes validation, with every part of the format.

#include <ostream>
#include <string>

#include "core/Geometry.h"
#include "core/Json.h"
#include "templates/StatementTemplate.h"

namespace vx {

// Failures print a template as its JSON text.
inline void PrintTo(const StatementTemplate& statementTemplate, std::ostream* out) {
    *out << statementTemplateJSON(statementTemplate).dump(2);
}

namespace fixtures {

// A fragment of page 0 with full confidence.
inline TextFragment fragment(std::string text, double x, double y, double width = 0.05,
                             double height = 0.01, TextSource source = TextSource::textLayer) {
    TextFragment f;
    f.text = std::move(text);
    // The box is an origin and a size, not two corners: x 0.25 with width 0.05 covers 0.25 to
    // 0.30.
    f.provenance = Provenance(0, {x, y, width, height}, source, 1.0);
    return f;
}

// Every required key and nothing else.
inline Json minimalTemplateJSON() {
    // Any change here needs the same change in minimalTemplate, which repeats these values by
    // hand. The column ranges touch without overlapping: each starts where the one before it ends,
    // at 0.2 and at 0.6.
    return Json::parse(R"({
      "id": "first_bank",
      "bank": "First Bank",
      "country": "GB",
      "matching": {
        "anchors": [{"text": "First Bank", "bbox": [0.05, 0.02, 0.4, 0.06]}],
        "headerSignature": ["Date", "Description", "Amount"]
      },
      "columns": [
        {"role": "date", "name": "Date", "xRange": [0.05, 0.2]},
        {"role": "description", "name": "Description", "xRange": [0.2, 0.6]},
        {"role": "amount", "name": "Amount", "xRange": [0.6, 0.8]}
      ],
      "dateConfig": {"format": "dd/MM/yyyy", "hasYear": true}
    })");
}

// The minimal document as read: every default filled in.
inline StatementTemplate minimalTemplate() {
    StatementTemplate t;
    t.id = "first_bank";
    t.bank = "First Bank";
    t.country = "GB";
    // The four values after the box stand for keys the JSON anchor leaves out: a tolerance of
    // 0.02, both flags off and page index 0. If the decoder's defaults change, these must follow.
    t.matching.anchors = {{"First Bank", {0.05, 0.02, 0.4, 0.06}, 0.02, false, false, 0}};
    t.matching.headerSignature = {"Date", "Description", "Amount"};
    // The JSON columns name no alignment, and that absence is kept as nullopt instead of being
    // turned into a side.
    t.columns = {{ColumnRole::date, "Date", {0.05, 0.2}, std::nullopt},
                 {ColumnRole::description, "Description", {0.2, 0.6}, std::nullopt},
                 {ColumnRole::amount, "Amount", {0.6, 0.8}, std::nullopt}};
    // The arguments follow the key order of dateConfig in the full document: format, locale,
    // hasYear, yearEnrichment, embeddedInDescription. The two nullopt values are the keys the
    // minimal document omits.
    t.dateConfig = TemplateDateConfig("dd/MM/yyyy", std::nullopt, true, std::nullopt, false);
    return t;
}

// A valid template that sets every key of the format.
inline Json fullTemplateJSON() {
    // The anchors use three spellings of a box: an array, an origin with a size, and minimum and
    // maximum corners. In the second, x 0.6 and width 0.3 put the right edge at 0.9. The raw
    // string keeps both backslashes of "\\d+", and JSON parsing reduces them to the pattern \d+.
    // The date format "d MMM" carries no year, which is why hasYear is false and yearEnrichment is
    // set.
    return Json::parse(R"({
      "$schema": "https://example.org/statement-template.json",
      "id": "full_bank_current",
      "bank": "Full Bank",
      "country": "GB",
      "accountType": "current",
      "version": 3,
      "matching": {
        "pageGeometry": {"aspectRatio": 1.4142, "tolerance": 0.02, "pageSize": "a4"},
        "anchors": [
          {"text": "Full Bank", "bbox": [0.05, 0.02, 0.3, 0.06], "tolerance": 0.01,
           "caseSensitive": true, "isRegex": false, "pageIndex": 0},
          {"text": "Statement \\d+", "bbox": {"x": 0.6, "y": 0.02, "width": 0.3, "height": 0.04},
           "isRegex": true},
          {"text": "Continued", "bbox": {"minX": 0.4, "minY": 0.9, "maxX": 0.6, "maxY": 0.95},
           "pageIndex": 1}
        ],
        "headerSignature": ["Date", "Details", "Paid out", "Paid in", "Balance"],
        "rulingSignature": {"minHorizontalRulings": 2, "minVerticalRulings": 0,
                            "hasHeaderRule": true}
      },
      "columns": [
        {"role": "date", "name": "Date", "xRange": [0.05, 0.15], "alignment": "left"},
        {"role": "description", "name": "Details", "xRange": [0.15, 0.55]},
        {"role": "debit", "name": "Paid out", "xRange": [0.55, 0.7], "alignment": "right"},
        {"role": "credit", "name": "Paid in", "xRange": [0.7, 0.82], "alignment": "right"},
        {"role": "balance", "name": "Balance", "xRange": [0.82, 0.95], "alignment": "right"}
      ],
      "dateConfig": {"format": "d MMM", "locale": "en_GB", "hasYear": false,
                     "yearEnrichment": "previousRow", "embeddedInDescription": false},
      "numberConfig": {"decimalSeparator": ".", "groupingSeparator": ",", "trailingMinus": true,
                       "filterInvisibleGlyphs": false, "signConvention": "crDrSuffix",
                       "softHyphenFusedCredit": {"columnName": "Paid in",
                                                 "minRightEdgeExtension": 0.002}},
      "balanceConfig": {"mode": "endOfDay", "order": "descending", "direction": "liability",
                        "openingBalanceLabels": ["Balance brought forward"],
                        "closingBalanceLabels": ["Balance carried forward"]},
      "rowContinuation": {"rule": "indentation", "separator": " / ", "carryForwardDates": true},
      "furniture": {"headerTop": 0.2, "footerBottom": 0.9, "skipPhrases": ["Page total"]},
      "sections": [
        {"name": "Payments", "headingKeywords": ["Payments"], "signOverride": "signedAmount",
         "amountRole": "debit",
         "columns": [{"role": "description", "name": "Payee", "xRange": [0.1, 0.6]},
                     {"role": "amount", "name": "Amount", "xRange": [0.6, 0.9]}],
         "totalLabels": ["Total payments"], "continuesTable": false,
         "summaryComponentLabels": ["Payments"]}
      ],
      "summary": {"bbox": [0.5, 0.1, 0.95, 0.2],
                  "openingBalanceLabels": ["Opening balance"],
                  "closingBalanceLabels": ["Closing balance"],
                  "creditTotalLabels": ["Money in"], "debitTotalLabels": ["Money out"],
                  "feeTotalLabels": ["Fees"], "interestTotalLabels": ["Interest"],
                  "creditComponentLabels": ["Deposits"], "debitComponentLabels": ["Payments"]},
      "multiPage": {"headerRepeats": false, "inheritCoordinates": false, "pageHeaderTop": 0.1},
      "schema": {"tolerated": true}
    })");
}

// Dumps the document to text and decodes it again, since decodeStatementTemplate starts from text.
// The value therefore reflects whatever the decoder does, and a key the decoder stops accepting
// affects each test that calls this.
inline StatementTemplate fullTemplate() {
    return decodeStatementTemplate(fullTemplateJSON().dump());
}

} // namespace fixtures
} // namespace vx
