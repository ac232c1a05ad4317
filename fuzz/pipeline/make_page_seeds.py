#!/usr/bin/env python3
"""Writes the seed corpus of the statement_pages fuzzer: a statement over three
pages (a header table, a continuation with two columns glued, a page whose
columns line up) and a ragged list with odd coordinates."""
import json
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "statement_pages")
XS = [0.05, 0.15, 0.50, 0.62, 0.76]


def fragment(text, x, y, page):
    return {"text": text, "provenance": {"page": page, "bbox": {"x": x, "y": y, "width": 0.006 * len(text), "height": 0.01}, "source": "textLayer", "confidence": 1.0}}


def cell(pieces, y, page):
    if not pieces:
        return {"fragments": []}
    return {"text": " ".join(p[0] for p in pieces), "fragments": [fragment(t, x, y, page) for t, x in pieces]}


def table(uuid, page, top, rows, header=0, roles=None, source="content"):
    out = {"id": uuid, "pages": [page], "rows": [[cell(c, top + 0.02 * r, page) for c in row] for r, row in enumerate(rows)],
           "headerRowCount": header, "needsReview": False}
    if roles:
        out["columnRoles"] = [{"role": r, "confidence": 0.9, "source": source} for r in roles]
    return out


def grid(texts):
    return [[[(t, XS[c])] if t else [] for c, t in enumerate(row)] for row in texts]


ROLES = ["date", "description", "debit", "credit", "balance"]
first = table("6F1C3A2B-1D2E-4F50-8A9B-0C1D2E3F4A51", 0, 0.2, grid([
    ["Date", "Description", "Paid out", "Paid in", "Balance"],
    ["01/04/2024", "Opening", "", "", "1,000.00"],
    ["02/04/2024", "Salary", "", "500.00", "1,500.00"],
    ["03/04/2024", "Rent", "400.00", "", "1,100.00"],
    ["04/04/2024", "Coffee", "12.50", "", "1,087.50"]]), 1, ROLES, "header")
second = table("6F1C3A2B-1D2E-4F50-8A9B-0C1D2E3F4A52", 1, 0.1, [
    [[("05/04/2024", 0.05)], [("Books", 0.15), ("20.00", 0.50)], [], [("1,067.50", 0.76)]],
    [[("06/04/2024", 0.05)], [("Refund", 0.15)], [("30.00", 0.62)], [("1,097.50", 0.76)]],
    [[("07/04/2024", 0.05)], [("Fuel", 0.15), ("40.00", 0.50)], [], [("1,057.50", 0.76)]]],
    0, ["date", "description", "credit", "balance"])
third = table("6F1C3A2B-1D2E-4F50-8A9B-0C1D2E3F4A53", 2, 0.3, grid([
    ["08/04/2024", "Gym", "25.00", "", "1,032.50"],
    ["10/04/2024", "Lunch", "9.50", "", "1,023.00"]]), 0, ["date", "description", "amount", "amount", "balance"])
ragged = table("6F1C3A2B-1D2E-4F50-8A9B-0C1D2E3F4A54", 1, -3.0, [
    [[("01/04/2024", 0.05)], [("x", 1e300)]],
    [[("1,000.00", -0.2)]],
    [], [[("Balance", 0.5)], [("Paid out", 0.5)], [("Date", 0.5)]]], 7, ["balance"], "header")

os.makedirs(HERE, exist_ok=True)
for name, value in (("statement.json", [first, second, third]), ("ragged.json", [ragged, first])):
    with open(os.path.join(HERE, name), "w") as out:
        json.dump(value, out)
