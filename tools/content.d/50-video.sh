#!/usr/bin/env bash
# The demo video, made by our own tool.
set -euo pipefail
content=$1 game=$2 bin=$3
"$bin/makevideo" "$game/Data/Video"
