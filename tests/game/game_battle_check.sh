#!/usr/bin/env bash
# A battle in the running game, played with real key events: on the village
# the debug key A starts the mosaic and a battle against a random party, X
# presses choose "たたかう" and a target for every member until the battle is
# won and its pages are read, and the village's music plays again, not from
# its start. Frames of the battle (at its start, after the first press) and of
# the field after it are kept as artefacts.
#   game_battle_check.sh WINE_RUN WINE_STATE GAME_EXE PROBE_EXE DATA_DIR ARTIFACT_DIR WORK_DIR
set -euo pipefail
wine_run=$1 state=$2 game=$3 probe=$4 data=$5 artifacts=$6 work=$7
. "$(dirname "$0")/game_harness.sh"
game_prepare
# Fast gauges, and members strong enough that every hit fells an enemy, so the
# battle ends within a few rounds whatever party is drawn.
sed -i -e 's/^PlayerATBSpeed=.*/PlayerATBSpeed=4/' \
  -e 's/^Player\([1-4]\)_Exp=.*/Player\1_Exp=2000000/' "$work/data/debug.ini"
game_start
# The village shown, then the debug battle: A held until the mosaic begins
# (the upper view, where no walker goes, changes), and the battle waited on.
game_wait_shown
press_on a 48 24 272 120
wait_for 60 "the battle" battle
shot "$artifacts/game_battle_command.png"
# Every member's menu: X for "たたかう", X for the target, until the battle is
# won, then X for each of its pages.
press x
shot "$artifacts/game_battle_after_first_press.png"
fight
wait_for 30 "the village after the battle" no-battle
game_wait_shown
shot "$artifacts/game_battle_back_on_field.png"
game_stop
out=$game_output
grep -q '^PushMode 4$' <<<"$out" || fail "no battle started"
grep -q '^BGM再生 \[3\] 巻き戻し\[1\]$' <<<"$out" || fail "no battle music"
grep -q 'コマンド入力' <<<"$out" || fail "no member got the command menu"
grep -q '攻撃実行' <<<"$out" || fail "no attack was chosen"
grep -q '^BGM再生 \[4\] 巻き戻し\[1\]$' <<<"$out" || fail "no victory (its music never played)"
grep -q '^PopMode 4 → 1$' <<<"$out" || fail "the battle did not end back on the field"
# After the battle the map's music goes on where it stopped (no rewind).
sed -n '/^BGM再生 \[4\] 巻き戻し\[1\]$/,$p' <<<"$out" | grep '巻き戻し\[0\]' >/dev/null ||
  fail "the map's music was not resumed after the battle"
echo "battle won: $(echo "$out" | grep -c '攻撃実行') attacks chosen, $(echo "$out" | grep -c 'のダメージ') hits; the map's music resumed"
