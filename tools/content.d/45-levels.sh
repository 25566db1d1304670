#!/usr/bin/env bash
# The demo levels (level files, drawn and collision meshes, minimaps), made by
# our own tool from their centre lines.
set -euo pipefail
content=$1 game=$2 bin=$3
"$bin/makelevels" "$game"
