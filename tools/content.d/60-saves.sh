#!/usr/bin/env bash
# The empty folder the save slots are written into.
set -euo pipefail
content=$1 game=$2 bin=$3
mkdir -p "$game/Data/Saves"
