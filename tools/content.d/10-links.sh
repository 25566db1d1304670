#!/usr/bin/env bash
# "data\links.txt" is stored scrambled with the archives' key.
set -euo pipefail
content=$1 game=$2 bin=$3
if [ -f "$game/Data/links.txt" ]; then
  "$bin/kpack" scramble "$game/Data/links.txt" "$game/Data/links.txt.tmp"
  mv "$game/Data/links.txt.tmp" "$game/Data/links.txt"
fi
