#!/usr/bin/env bash
# By hand, not in CI: writes the sample workbook, has LibreOffice convert every
# sheet to CSV, and checks that every cell came back as written (texts exactly,
# typed numbers by value). Needs libreoffice-calc-nogui and a dev build:
#   cmake --build --preset dev --target export_workbook_sample
#   tests/export/libreoffice/check-with-libreoffice.sh build/dev
set -euo pipefail
build="${1:-build/dev}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/tests/export/export_workbook_sample" "$work/sample.xlsx" "$work/expected.json"
# Field separator ",", quote '"', UTF-8, raw cell values (not as shown), every sheet.
HOME="$work" soffice --headless --norestore \
  --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
  --outdir "$work" "$work/sample.xlsx" >/dev/null
python3 "$here/compare.py" "$work/expected.json" "$work"/sample-*.csv
