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

# The statement check's readings: two option bytes, then per transaction its
# bits (table, balance printed, balance slipped, date, month), amount, slip and day.
checks = pathlib.Path(__file__).parent / "statement_verifier"
checks.mkdir(exist_ok=True)


def statement(options, switches, rows):
    return bytes([options, switches]) + b"".join(bytes(row) for row in rows)


clean = [(0x1A, 0xCE, 0, d) for d in range(2, 8)]
readings = {
    "clean.bin": statement(0x07, 0xFC, clean),
    "no-opening.bin": statement(0x06, 0xFC, clean),
    "broken-ocr.bin": statement(0x27, 0xFC, clean[:3] + [(0x1E, 0xCE, 9, 8)] + clean[3:]),
    "two-accounts.bin": statement(0x83, 0xFD, clean[:3] + [(0x1B, 0x10, 0, d) for d in (9, 10)]),
    "day-groups.bin": statement(0x07, 0x01, [(0x1A, 0xF0, 0, 4), (0x18, 0xF6, 0, 4),
                                             (0x1A, 0xFB, 0, 4), (0x1A, 0x05, 0, 9)]),
    "totals-only.bin": statement(0x10, 0x10, [(0x08, 0x0A, 0, 3), (0x08, 0xEC, 0x80, 4),
                                              (0x08, 0x00, 0, 5)]),
    "empty.bin": statement(0xFF, 0xFF, []),
}
for name, data in readings.items():
    (checks / name).write_bytes(data)
