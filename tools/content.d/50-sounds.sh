#!/usr/bin/env bash
# The demo's sound effects, their table Sounds.dat and three music tracks, made by our own tool.
set -euo pipefail
content=$1 game=$2 bin=$3
"$bin/makesounds" "$game/Data"
