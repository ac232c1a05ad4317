"""Compares LibreOffice's CSV of each sheet with the expected cells."""
import csv
import json
import sys

expected = json.load(open(sys.argv[1], encoding="utf-8"))
files = sys.argv[2:]
names = ["Current account", "Girokonto", "Wide"]
failures = 0
cells = 0
for index, name in enumerate(names):
    path = next(f for f in files if f.endswith("-" + name + ".csv"))
    with open(path, encoding="utf-8", newline="") as handle:
        got = list(csv.reader(handle))
    for r, row in enumerate(expected[index]):
        for c, cell in enumerate(row):
            cells += 1
            value = got[r][c] if r < len(got) and c < len(got[r]) else ""
            if cell is None:
                ok = value == ""
                want = "(empty)"
            elif "n" in cell:
                want = cell["n"]
                try:
                    ok = float(value) == float(want)
                except ValueError:
                    ok = False
            else:
                want = cell["t"]
                ok = value == want
            if not ok:
                failures += 1
                print(f"{name}!R{r + 1}C{c + 1}: expected {want!r}, LibreOffice read {value!r}")
print(f"{cells} cells in {len(names)} sheets, {failures} differ")
sys.exit(1 if failures else 0)
