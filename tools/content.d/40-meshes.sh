#!/usr/bin/env bash
# The demo models' mesh, animated model and part-animation files, made by our own tool.
set -euo pipefail
content=$1 game=$2 bin=$3
"$bin/makemeshes" "$game/Data"
