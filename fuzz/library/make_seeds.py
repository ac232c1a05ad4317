#!/usr/bin/env python3
"""Writes the seed corpora of the library's record fuzzers: record files in the
shapes the round-trip tests use (a fresh record, every optional field with
levelled page reports, favourite false, a null display name, a lower-case id,
escaped and plain slashes, older page reports, version 0) and folder-tree files
(empty, nested, a null parent)."""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DOCUMENT = json.load(open(os.path.join(HERE, "..", "core", "corpus", "document_json", "full.json")))
REPORT = {"page": 1, "route": "textLayer", "textLayerVerdict": "trustworthy", "imageCoverage": 0.125,
          "visionTables": 0, "gridBuilderTables": 1, "milliseconds": 41.5, "chosen": "grid",
          "recoveredCells": 0, "filteredInvisibleTokens": 0}
OLD_REPORT = {k: v for k, v in REPORT.items() if k not in ("chosen", "recoveredCells", "filteredInvisibleTokens")}
RECORD_ID = "1B4E28BA-2FA1-41D2-883F-0016D3CCA427"
FOLDER_ID = "7C9E6679-7425-40DE-944B-E07FC1F90AE7"


def record(**extra):
    item = {"id": RECORD_ID, "importedAt": 733000000.25, "sourceFileName": "2024/03 Statement.pdf",
            "document": DOCUMENT, "pageReports": [REPORT], "pendingQuestions": 0, "seconds": 1.5}
    item.update(extra)
    return item


def write(folder, name, value, escaped=True, ascii_only=False):
    text = json.dumps(value, separators=(",", ":"), ensure_ascii=ascii_only)
    if escaped:
        text = text.replace("/", "\\/")
    os.makedirs(os.path.join(HERE, "corpus", folder), exist_ok=True)
    with open(os.path.join(HERE, "corpus", folder, name), "w", encoding="utf-8") as out:
        out.write(text)


def envelope(item, version=1):
    return {"version": version, "item": item}


write("document_json", "fresh.json", envelope(record()))
write("document_json", "every_optional.json", envelope(record(
    folderID=FOLDER_ID, favorite=True, displayName="March / April", modifiedAt=733000100,
    lastOpenedAt=733000200, trashedAt=733000300, originalBookmark="AAEC+vv/Lys=",
    statementVerdict={"verdict": "checkRows", "flaggedRows": 2},
    pageReports=[REPORT, dict(REPORT, page=2, quarterTurns=3, rectification={
        "quad": [0.2, 0.9, 0.8, 0.95, 0.85, 0.1, 0.15, 0.05], "angle": 0}),
        dict(REPORT, page=3, rectification={"angle": -0.021})])))
write("document_json", "favorite_false.json", envelope(record(favorite=False, displayName="")))
write("document_json", "null_display_name.json", envelope(record(displayName=None, unknownKey=[1])))
write("document_json", "lower_case_id.json", envelope(record(id=RECORD_ID.lower())))
write("document_json", "plain_slashes.json", envelope(record()), escaped=False)
write("document_json", "older_reports.json", envelope(record(pageReports=[OLD_REPORT])))
write("document_json", "version_zero.json", envelope(record(), version=0))
# Every text beyond ASCII as \u escapes, one as a surrogate pair.
write("document_json", "unicode_escapes.json", envelope(record(
    displayName="M\u00e4rz \U0001F600\t\"Q\"\\", sourceFileName="\u00e9t\u00e9.pdf")), ascii_only=True)

write("folders_json", "empty.json", {"folders": []})
write("folders_json", "nested.json", {"folders": [
    {"id": FOLDER_ID, "name": "Taxes/2024", "order": 0},
    {"id": RECORD_ID, "name": "Receipts", "parentID": FOLDER_ID, "order": 3}]})
write("folders_json", "null_parent.json", {"folders": [
    {"id": FOLDER_ID.lower(), "name": "März", "parentID": None, "order": -2, "extra": True}]},
    escaped=False)
