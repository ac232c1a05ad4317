#!/usr/bin/env python3
"""Writes the seed records of the statement verification reader."""
import json
import pathlib

out = pathlib.Path(__file__).parent / "statement_verification"
out.mkdir(exist_ok=True)
full = {
    "verified": False, "transactions": 5, "chainChecked": 4, "chainConsistent": 3,
    "rows": [{"index": 1, "page": 2, "flags": ["balanceBreak", "missingBalance"]},
             {"index": 3, "flags": ["dateOutsidePeriod"]}],
    "statementFlags": ["lowConfidenceRole", "notReconciled"],
    "reasons": ["copied as printed from the PDF text (no OCR, no repair): x"],
    "accountStarts": [2], "verdict": "asPrinted",
}
safe = dict(full, verified=True, rows=[], statementFlags=[], reasons=[], accountStarts=[],
            verdict="safe")
seeds = {
    "full.json": json.dumps(full),
    "safe.json": json.dumps(safe),
    "missing-key.json": json.dumps({k: v for k, v in full.items() if k != "accountStarts"}),
    "bad-flag.json": json.dumps(dict(full, statementFlags=["Safe"])),
    "huge-index.json": json.dumps(dict(full, transactions=2**40)),
}
for name, text in seeds.items():
    (out / name).write_text(text)
