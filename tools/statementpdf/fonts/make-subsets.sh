#!/usr/bin/env bash
# Makes the two fonts the statement writer embeds for text beyond printable
# ASCII: DejaVu Sans and DejaVu Sans Bold cut down to Latin, Latin-1, Latin
# Extended-A and Vietnamese letters, the narrow no-break space and the euro and
# rupee signs (licence in LICENSE beside this script).
# Needs fontTools (Debian: python3-fonttools) and the DejaVu fonts
# (fonts-dejavu-core).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=/usr/share/fonts/truetype/dejavu
letters="U+0020-007E,U+00A0-017F,U+01A0-01B0,U+0300-0303,U+0309,U+0323,U+1EA0-1EF9"
letters+=",U+2013,U+2014,U+2018,U+2019,U+201C,U+201D,U+202F,U+20AC,U+20B9"
for face in "DejaVuSans SansRegular" "DejaVuSans-Bold SansBold"; do
  set -- $face
  /usr/bin/python3 -m fontTools.subset "$source/$1.ttf" --unicodes="$letters" --no-hinting \
    --layout-features='' --drop-tables+=GSUB,GPOS,GDEF,kern,FFTM --output-file="$here/$2.ttf"
done
