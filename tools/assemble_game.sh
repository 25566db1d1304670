#!/usr/bin/env bash
# Assembles the runnable game folder: the content/ tree copied as it is, then
# every content step in tools/content.d/ (binary data made by our own tools).
#   assemble_game.sh CONTENT_DIR GAME_DIR TOOLS_BIN_DIR
set -euo pipefail
content=$1 game=$2 bin=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$game"
# The player's own files: settings, keys, records and save slots. Once the
# game has written one, it is the player's and no build writes over it. A
# copy of what was last shipped for each (in .shipped/) tells a file the
# player never changed, which follows content/ as the game's own data does.
player_files=(config.cfg Actions.cfg Data/scores.dat Data/Saves)
if [ -d "$content" ]; then
  excluded=()
  for f in "${player_files[@]}"; do
    excluded+=("--exclude=./$f")
  done
  tar -C "$content" --anchored "${excluded[@]}" -cf - . | tar -C "$game" -xf -
  for f in "${player_files[@]}"; do
    if [ -d "$content/$f" ]; then
      [ -e "$game/$f" ] || cp -a "$content/$f" "$game/$f"
    elif [ -f "$content/$f" ]; then
      shipped="$game/.shipped/$f"
      if [ ! -e "$game/$f" ] || cmp -s "$game/$f" "$content/$f" ||
         { [ -f "$shipped" ] && cmp -s "$game/$f" "$shipped"; }; then
        mkdir -p "$(dirname "$game/$f")" "$(dirname "$shipped")"
        cp "$content/$f" "$game/$f"
        cp "$content/$f" "$shipped"
      fi
    fi
  done
fi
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
