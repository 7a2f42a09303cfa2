#!/usr/bin/env bash
# The guard's battle lost in the running game, played with real key events:
# a lone member at half HP stands beside the guard, accepts his trial and,
# pressing nothing, is felled by the goblin's fast gauge; X on "全滅した"
# ends the battle, and the guard's event goes on with his last words. The
# camp's party window before and after shows the member's HP: half before,
# and after the battle the current HP reads as the max HP. The frames (the
# annihilation page, the guard's words after it, the camp before and after)
# are kept as artefacts.
#   game_battle_lost_check.sh WINE_RUN WINE_STATE GAME_EXE PROBE_EXE DATA_DIR ARTIFACT_DIR WORK_DIR
set -euo pipefail
wine_run=$1 state=$2 game=$3 probe=$4 data=$5 artifacts=$6 work=$7
. "$(dirname "$0")/game_harness.sh"
game_prepare
# One member at half its HP (19 of 38), beside the guard at 24,23 on the
# village (map 2); the goblin's gauge fills two points a frame and the
# member's one point every 10 frames, so the goblin's three blows of 7 fell
# the member before it gets its menu.
sed -i -e 's/^MapID=.*/MapID=2/' -e 's/^MapPosX=.*/MapPosX=23/' -e 's/^MapPosY=.*/MapPosY=23/' \
  -e 's/^PlayerCount=.*/PlayerCount=1/' -e 's/^PlayerHP=.*/PlayerHP=1/' \
  -e 's/^PlayerATBSpeed=.*/PlayerATBSpeed=1/' -e 's/^EnemyATBSpeed=.*/EnemyATBSpeed=4/' \
  "$work/data/debug.ini"
frames=$artifacts/battle_lost
rm -rf "$frames"
mkdir -p "$frames"
# The member's HP row in the camp's party window ("ＨＰ　%4d ／ %4d" at
# 110, 42), nine pixel rows high, from x 110 on.
hp_row() { convert "$1" -crop 100x9+110+42 +repage "$2"; }
# The HP row shows the current HP's digits (columns FIRST to LAST) again
# further right, as the max HP: the HP is full.
hp_is_max() {
  convert "$1" -crop "$(($3 - $2 + 1))x9+$2+0" +repage "$work/hp_digits.png"
  convert "$1" -crop "$((99 - $3))x9+$(($3 + 1))+0" +repage "$work/hp_rest.png"
  [ "$(compare -metric AE -subimage-search "$work/hp_rest.png" "$work/hp_digits.png" null: 2>&1 |
    sed 's/ .*//')" = 0 ]
}

game_start
game_wait_shown
press_on s blue $camp_at
shot "$frames/camp_before.png"
press_on s not-blue $camp_at
settle
# Face the guard (he stands in the way) and accept his trial.
face Right
press_on x blue $message_at
shot "$frames/guard_asks.png"
# The question closes at once on X; the guard's next words come up 10
# frames later.
press_on x $message_box    # "はい"
wait_for 20 "the guard's words after the answer" blue $message_at
press_on x $message_box    # "よし、　この　まものと　たたかえ！"
# The goblin strikes until the member falls: wait for the "全滅した" page.
start=$(date +%s)
wait_for 60 "the annihilation page" info
shot "$frames/annihilated.png"
took=$(($(date +%s) - start))
# X on the page ends the battle; the guard's event goes on.
press_on x $info_box
wait_for 20 "the guard's words after the lost battle" blue $message_at
shot "$frames/guard_after.png"
press_on x $message_box
wait_for 20 "the guard's window closing" not-blue $message_at
press_on s blue $camp_at
shot "$frames/camp_after.png"
press_on s not-blue $camp_at
game_stop

out=$game_output
grep -q '^BGM再生 \[4\] 巻き戻し\[1\]$' <<<"$out" && fail "the battle was won, not lost"
# In order: the guard asks, the battle starts, the blows fell the member
# (they add up to its 19 HP), the battle ends back in the guard's event, and
# the event shows and closes the guard's last words before it ends.
echo "$out" | awk '/^lua_ShowYesNoMessage$/ && step == 0 { step = 1; next }
  /^PushMode 4$/ && step == 1 { step = 2; next }
  /^\[ディノ\]に\[[0-9]*\]のダメージ$/ && step == 2 { gsub(/[^0-9]/, ""); dealt += $0; next }
  /^PopMode 4 → 2$/ && step == 2 && dealt >= 19 { step = 3; next }
  /^lua_ShowMessage$/ && step == 3 { step = 4; next }
  /^lua_CloseMessage$/ && step == 4 { step = 5; next }
  /^PopMode 2 → 1$/ && step == 5 { step = 6; next }
  END { exit step != 6 }' || fail "the trace does not show the guard's trial lost and his words after it"
dealt=$(echo "$out" | sed -n 's/^\[ディノ\]に\[\([0-9]*\)\]のダメージ$/\1/p' | awk '{ s += $1 } END { print s + 0 }')
# The party is restored: the camp's HP row changed where the current HP's
# digits stand, and those now read as the max HP, which they did not before.
hp_row "$frames/camp_before.png" "$work/hp_before.png"
hp_row "$frames/camp_after.png" "$work/hp_after.png"
read -r first last < <(convert "$work/hp_before.png" "$work/hp_after.png" -compose difference -composite \
  -threshold 10% -depth 8 txt:- |
  awk -F'[,: ]+' '!/^#/ && !/#000000/ { if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1 }
    END { print min, max }')
[ -n "${first:-}" ] || fail "the member's HP shows the same before and after the lost battle"
hp_is_max "$work/hp_after.png" "$first" "$last" || fail "after the lost battle the member's HP is not its max"
hp_is_max "$work/hp_before.png" "$first" "$last" && fail "before the battle the HP already read as its max"
echo "battle lost: the annihilation page $took s after the trial was accepted, $dealt damage taken;" \
  "the HP digits at x $((110 + first))-$((110 + last)) read as the max after it"
