#!/usr/bin/env python3
"""Writes the seed tables of the header_roles fuzzer into corpus/header_roles."""

import json
import pathlib

HERE = pathlib.Path(__file__).parent / "header_roles"


def fragment(text, row, column, bold=None):
    out = {
        "text": text,
        "provenance": {
            "page": 0,
            "bbox": {"x": 0.1 + 0.15 * column, "y": 0.1 + 0.02 * row, "width": 0.1, "height": 0.01},
            "source": "textLayer",
            "confidence": 1.0,
        },
    }
    if bold is not None:
        out["style"] = {"bold": bold, "size": 9.0}
    return out


def table(grid, header_rows=0, bold_rows=(), spans=None, geometry=False):
    rows = []
    for r, texts in enumerate(grid):
        cells = []
        for c, text in enumerate(texts):
            if text:
                cells.append({"text": text, "fragments": [fragment(text, r, c, r in bold_rows)]})
            else:
                cells.append({"fragments": []})
        rows.append(cells)
    out = {
        "id": "6F1C3A2B-1D2E-4F50-8A9B-0C1D2E3F4A5B",
        "pages": [0],
        "rows": rows,
        "headerRowCount": header_rows,
        "needsReview": False,
    }
    if geometry:
        width = max(len(r) for r in grid)
        out["geometry"] = {
            "columns": [[0.1 + 0.15 * c, 0.2 + 0.15 * c] for c in range(width)],
            "rows": [[0.1 + 0.02 * r, 0.11 + 0.02 * r] for r in range(len(grid))],
            "skewRadians": 0.0,
            "aspectRatio": 0.7,
        }
    if spans is not None:
        out["spans"] = [{"row": r, "column": c, "rowSpan": rs, "columnSpan": cs} for r, c, rs, cs in spans]
    return out


NAMES = ["Date", "Details", "Paid out", "Paid in", "Balance"]
BODY = [
    ["01/05/2024", "Brought forward", "", "", "100.00"],
    ["02/05/2024", "Coffee", "25.00", "", "75.00"],
    ["03/05/2024", "Salary", "", "1,000.00", "1,075.00"],
    ["04/05/2024", "Rent", "500.00", "", "575.00"],
    ["05/05/2024", "Refund", "", "5.00", "580.00"],
]

SEEDS = {
    "statement": table([NAMES] + BODY, 1, geometry=True),
    "title_and_repeat": table(
        [["Account summary", "", "", "", ""], ["Paid in", "Details", "Date", "Paid out", "Balance"]]
        + BODY[:3] + [NAMES] + BODY[3:]
    ),
    "grouped_bold": table(
        [["Date", "Transaction", "Amount", "", "Balance"], ["", "", "Paid out", "Paid in", ""],
         ["(dd/mm)", "", "GBP", "GBP", "GBP"]] + BODY,
        bold_rows=(2,), spans=[(0, 2, 1, 2), (-1, 0, 1, 9)], geometry=True),
    "ragged": table([["Date", "Amount"], ["01/05/2024"], ["02/05/2024", "3.50", "extra"], []], 7),
}

HERE.mkdir(parents=True, exist_ok=True)
for name, seed in SEEDS.items():
    (HERE / f"{name}.json").write_text(json.dumps(seed, ensure_ascii=False) + "\n")
