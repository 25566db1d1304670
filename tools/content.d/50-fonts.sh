#!/usr/bin/env bash
# The bitmap fonts (glyph pages, cell tables and the font list), rasterised
# by our own tool from the DejaVu fonts.
set -euo pipefail
content=$1 game=$2 bin=$3
"$bin/makefonts" "$game"
