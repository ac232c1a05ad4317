/*
 * Writes page reports and their rectification plans as keyed JSON objects and reads them back. A
 * report's plan is nested under its own key and goes through the plan's own pair of functions.
 * Writer and reader spell the keys separately, so a key added or renamed on one side must be
 * changed on the other.
 */
#include "core/PageReport.h"

#include <cmath>

namespace vx {

bool RectificationPlan::isIdentity() const {
    // Any quad counts as a change, even one whose corners are those of the whole picture. The
    // angle is compared with a tiny tolerance, so rounding left over from a computed angle of zero
    // still counts as none.
    return !quad && std::abs(angle) < 1e-9;
}

void to_json(Json& json, const RectificationPlan& plan) {
    json = Json::object();
    json::putOptional(json, "quad", plan.quad);
    json::put(json, "angle", plan.angle);
}

void from_json(const Json& json, RectificationPlan& plan) {
    json::expectObject(json, "a rectification plan");
    plan.quad = json::optional<std::vector<double>>(json, "quad");
    plan.angle = json::required<double>(json, "angle");
}

void to_json(Json& json, const PageReport& report) {
    json = Json::object();
    json::put(json, "page", report.page);
    json::put(json, "route", report.route);
    json::put(json, "textLayerVerdict", report.textLayerVerdict);
    json::put(json, "imageCoverage", report.imageCoverage);
    json::putOptional(json, "agreementWithOCR", report.agreementWithOCR);
    json::put(json, "visionTables", report.visionTables);
    json::put(json, "gridBuilderTables", report.gridBuilderTables);
    json::put(json, "milliseconds", report.milliseconds);
    json::put(json, "chosen", report.chosen);
    json::putOptional(json, "skewDegrees", report.skewDegrees);
    json::put(json, "recoveredCells", report.recoveredCells);
    json::put(json, "filteredInvisibleTokens", report.filteredInvisibleTokens);
    // Zero is left out, and the reader's default of 0 restores it, so a report comes back equal.
    if (report.quarterTurns != 0)
        json::put(json, "quarterTurns", report.quarterTurns);
    json::putOptional(json, "rectification", report.rectification);
}

void from_json(const Json& json, PageReport& report) {
    json::expectObject(json, "page report");
    // Filled apart and moved over at the end, so an exception partway leaves the caller's report
    // as it was.
    PageReport decoded;
    decoded.page = json::required<int>(json, "page");
    decoded.route = json::required<std::string>(json, "route");
    decoded.textLayerVerdict = json::required<std::string>(json, "textLayerVerdict");
    decoded.imageCoverage = json::required<double>(json, "imageCoverage");
    decoded.agreementWithOCR = json::optional<double>(json, "agreementWithOCR");
    decoded.visionTables = json::required<int>(json, "visionTables");
    decoded.gridBuilderTables = json::required<int>(json, "gridBuilderTables");
    decoded.milliseconds = json::required<double>(json, "milliseconds");
    // The same default as the field's own in PageReport; a record without the key reads as "grid".
    // Change both together.
    decoded.chosen = json::orDefault<std::string>(json, "chosen", "grid");
    decoded.skewDegrees = json::optional<double>(json, "skewDegrees");
    decoded.recoveredCells = json::orDefault<int>(json, "recoveredCells", 0);
    decoded.filteredInvisibleTokens = json::orDefault<int>(json, "filteredInvisibleTokens", 0);
    decoded.quarterTurns = json::orDefault<int>(json, "quarterTurns", 0);
    decoded.rectification = json::optional<RectificationPlan>(json, "rectification");
    report = std::move(decoded);
}

} // namespace vx
