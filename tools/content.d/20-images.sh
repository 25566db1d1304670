#!/usr/bin/env bash
# The loading-screen images, made by our own tool.
set -euo pipefail
content=$1 game=$2 bin=$3
"$bin/makeimages" "$game/Data/Textures"
