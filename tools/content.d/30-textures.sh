#!/usr/bin/env bash
# The demo's small textures (error.tga and friends), made by our own tool.
set -euo pipefail
content=$1 game=$2 bin=$3
"$bin/maketextures" "$game/Data/Textures"
