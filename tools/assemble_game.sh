#!/usr/bin/env bash
# Assembles the runnable game folder: the content/ tree copied as it is, then
# every content step in tools/content.d/ (binary data made by our own tools).
#   assemble_game.sh CONTENT_DIR GAME_DIR TOOLS_BIN_DIR
set -euo pipefail
content=$1 game=$2 bin=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$game"
[ -d "$content" ] && cp -a "$content"/. "$game"/
# The program itself sits in the game folder so that it starts there.
if [ -x "$bin/../kovrant" ]; then
  ln -sf "$(cd "$bin/.." && pwd)/kovrant" "$game/kovrant"
fi
if [ -d "$here/content.d" ]; then
  for step in "$here"/content.d/*.sh; do
    [ -f "$step" ] || continue
    bash "$step" "$content" "$game" "$bin"
  done
fi
