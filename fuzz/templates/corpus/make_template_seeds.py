#!/usr/bin/env python3
"""Writes the seed corpus of the statement template fuzzer into statement_template/.

Full valid templates (one of them matches the fuzzer's fixed page), one-fault
variants of them (unknown keys, bad boxes, values validation refuses, patterns
that do not compile or are trivial, a pattern that backtracks without end) and
bytes that are no template at all.
"""
import copy
import json
import os


def full():
    return {
        "$schema": "https://example.org/statement-template.json",
        "id": "first_bank",
        "bank": "First Bank",
        "country": "GB",
        "accountType": "credit_card",
        "version": 2,
        "matching": {
            "pageGeometry": {"aspectRatio": 1.2941, "tolerance": 0.01, "pageSize": "letter"},
            "anchors": [
                {"text": "First Bank", "bbox": [0.05, 0.02, 0.4, 0.06]},
                {"text": "Statement \\d+", "bbox": {"x": 0.55, "y": 0.02, "width": 0.2,
                                                    "height": 0.04}, "isRegex": True},
                {"text": "Continued", "bbox": {"minX": 0.35, "minY": 0.88, "maxX": 0.55,
                                               "maxY": 0.92}, "pageIndex": 1,
                 "caseSensitive": True},
            ],
            "headerSignature": ["Date", "Description", "Amount"],
            "rulingSignature": {"minHorizontalRulings": 1, "minVerticalRulings": 1,
                                "hasHeaderRule": True},
        },
        "columns": [
            {"role": "date", "name": "Date", "xRange": [0.05, 0.2], "alignment": "left"},
            {"role": "description", "name": "Description", "xRange": [0.2, 0.6]},
            {"role": "amount", "name": "Amount", "xRange": [0.6, 0.8], "alignment": "right"},
            {"role": "balance", "name": "Balance", "xRange": [0.8, 0.95], "alignment": "right"},
        ],
        "dateConfig": {"format": "dd MMM", "locale": "en_GB", "hasYear": False},
        "numberConfig": {"trailingMinus": True, "signConvention": "crDrSuffix",
                         "softHyphenFusedCredit": {"columnName": "Amount"}},
        "balanceConfig": {"mode": "endOfDay", "order": "descending", "direction": "liability",
                          "openingBalanceLabels": ["Previous balance"]},
        "rowContinuation": {"rule": "indentation", "separator": "", "carryForwardDates": True},
        "furniture": {"headerTop": 0.18, "footerBottom": 0.95, "skipPhrases": ["Page total"]},
        "sections": [
            {"name": "Fees", "headingKeywords": ["Fees"], "signOverride": "signedAmount",
             "amountRole": "debit", "totalLabels": [], "continuesTable": True,
             "summaryComponentLabels": ["Fees"]},
        ],
        "summary": {"bbox": {"x": 0.5, "y": 0.1, "width": 0.4, "height": 0.1},
                    "creditComponentLabels": ["Payments"], "feeTotalLabels": ["Fees"]},
        "multiPage": {"headerRepeats": False, "pageHeaderTop": 0.1},
        "schema": ["tolerated"],
    }


def minimal():
    value = full()
    for key in ("$schema", "accountType", "version", "numberConfig", "balanceConfig",
                "rowContinuation", "furniture", "sections", "summary", "multiPage", "schema"):
        del value[key]
    value["matching"] = {"anchors": [value["matching"]["anchors"][0]],
                         "headerSignature": ["Date", "Description", "Amount"]}
    return value


def variant(change):
    value = full()
    change(value)
    return value


def anchor(value, index=0):
    return value["matching"]["anchors"][index]


def setter(target, key, new):
    def change(value):
        target(value)[key] = new
    return change


VARIANTS = {
    "unknown_key.json": lambda v: v.update({"Zeta": 1, "alpha": 2}),
    "anchor_unknown_key.json": setter(lambda v: anchor(v, 2), "tolerence", 0.1),
    "box_three_numbers.json": setter(anchor, "bbox", [0.1, 0.2, 0.3]),
    "box_half_form.json": setter(anchor, "bbox", {"minX": 0.1, "minY": 0.2, "maxX": 0.3}),
    "box_huge_sides.json": setter(anchor, "bbox", {"x": 1e308, "y": 0, "width": 1e308,
                                                   "height": 1}),
    "whole_page_box.json": setter(anchor, "bbox", [0, 0, 1, 1]),
    "bad_country.json": lambda v: v.update({"country": "gb", "columns": []}),
    "bad_role.json": lambda v: v["columns"][0].update({"role": "value_date"}),
    "overlap.json": lambda v: v["columns"][0].update({"xRange": [0.05, 0.3]}),
    "trivial_pattern.json": lambda v: anchor(v).update({"text": " .* ", "isRegex": True}),
    "unbalanced_pattern.json": lambda v: anchor(v).update({"text": "First (Bank",
                                                           "isRegex": True}),
    "backtracking_pattern.json": lambda v: v["matching"]["anchors"].insert(
        0, {"text": "(a+)+$", "bbox": [0.05, 0.08, 0.45, 0.12], "isRegex": True}),
    "nested_backtracking.json": lambda v: v["matching"]["anchors"].insert(
        0, {"text": "((a|aa|aaa)*)*b", "bbox": [0.05, 0.08, 0.45, 0.12], "isRegex": True}),
    "version_fraction.json": lambda v: v.update({"version": 2.5}),
    "version_whole_double.json": lambda v: v.update({"version": 3.0}),
    "soft_hyphen_debit.json": lambda v: v["numberConfig"]["softHyphenFusedCredit"].update(
        {"columnName": "Date"}),
    "section_empty_columns.json": lambda v: v["sections"][0].update({"columns": []}),
    "summary_box_off_page.json": lambda v: v["summary"].update({"bbox": [0, 0, 1.2, 0.3]}),
    "null_required.json": lambda v: v.update({"dateConfig": None}),
}

SEEDS = {
    "identity.json": b'{"id": "first_bank", "bank": "First", "country": "GB", "version": 1}',
    "missing_country.json": b'{"id": "first_bank"}',
    "wrong_type.json": b'{"id": 7, "country": "GB"}',
    "not_object.json": b'["first_bank"]',
    "bad_utf8.json": b'{"id": "caf\xc3", "country": "FR"}',
    "deep.json": b'{"id": "a", "country": "GB", "x": ' + b"[" * 300 + b"]" * 300 + b"}",
    "truncated.json": b'{"id": "a", "coun',
    "full.json": json.dumps(full(), indent=2).encode(),
    "minimal.json": json.dumps(minimal()).encode(),
}
for name, change in VARIANTS.items():
    SEEDS[name] = json.dumps(variant(change)).encode()

os.makedirs("statement_template", exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join("statement_template", name), "wb") as handle:
        handle.write(data)
