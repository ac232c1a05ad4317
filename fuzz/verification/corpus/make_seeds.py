#!/usr/bin/env python3
"""Writes the seed records of the statement verification reader."""
import json
import struct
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

# The template gate's pages: page records (fuzz/grid/PageRecords.h). This one prints a
# statement in the layout of a shipped template (us/lakeshore_checking.json), so that the
# matcher lets it through to the reader and the gate's later steps.
gate = pathlib.Path(__file__).parent / "template_gate"


def fragment(text, x, y, width, height=0.0107):
    def coordinate(value):
        return struct.pack("<H", int(round((value + 0.05) * 50000)))
    data = text.encode()
    return (b"F" + coordinate(x) + coordinate(y) + coordinate(width) + coordinate(height)
            + bytes([len(data)]) + data)


words = [("Lakeshore", 0.1405, 0.0465, 0.114, 0.0166), ("National", 0.261, 0.0465, 0.091, 0.0166),
         ("Bank", 0.358, 0.0465, 0.056, 0.0166), ("Date", 0.096, 0.222, 0.032),
         ("Description", 0.160, 0.222, 0.081), ("Amount", 0.704, 0.222, 0.056),
         ("Balance", 0.849, 0.222, 0.056)]
lines = [("10/01", "Beginning balance", None, "1,354.02"), ("10/01", "ACH DEBIT", "-94.18", "1,259.84"),
         ("10/02", "MOBILE DEPOSIT", "458.54", "1,718.38")]
for i, (day, description, amount, balance) in enumerate(lines):
    y = 0.243 + 0.02 * i
    words += [(day, 0.096, y, 0.037), (description, 0.160, y, 0.12), (balance, 0.848, y, 0.057)]
    if amount:
        words.append((amount, 0.715, y, 0.045))
(gate / "shipped_layout").write_bytes(b"".join(fragment(*w) for w in words))
