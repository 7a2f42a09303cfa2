#!/usr/bin/env bash
# The game played from a new game with real key events, as a person would:
# talk to the villager, buy at the item shop, open a chest, accept the
# guard's trial, win the battle and hear the guard's last words, leave the
# village for the field, walk across the field's western edge (the map wraps
# there and the view must show its other side, not black), walk until a
# random battle comes up and win it, and look through the camp menu. Every
# step keeps a frame as an artefact, and a contact sheet of them is written
# for people to look at. The run must end with exit code 0 and without an
# "ERROR" box, and the library's memory dump at shut-down must list no block.
#   game_playthrough_check.sh WINE_RUN WINE_STATE GAME_EXE PROBE_EXE DATA_DIR ARTIFACT_DIR WORK_DIR
set -euo pipefail
wine_run=$1 state=$2 game=$3 probe=$4 data=$5 artifacts=$6 work=$7
. "$(dirname "$0")/game_harness.sh"
game_prepare
# Members strong enough that every hit fells an enemy, with fast gauges, so
# the guard's battle ends within a few rounds.
sed -i -e 's/^PlayerATBSpeed=.*/PlayerATBSpeed=4/' \
  -e 's/^Player\([1-4]\)_Exp=.*/Player\1_Exp=2000000/' "$work/data/debug.ini"
frames=$artifacts/playthrough
rm -rf "$frames"
mkdir -p "$frames"
shots=0
# A numbered frame, so the contact sheet reads in the order of play.
step_shot() {
  shots=$((shots + 1))
  shot "$(printf '%s/%02d_%s.png' "$frames" "$shots" "$1")"
}
# The battle's windows are up: their white border line runs along y 171 and
# their body below it is the skin's blue (the field's sand is bright there
# too, but yellow, and its lake is pale). The body is read at the enemy
# window's lower left, which no menu covers: a member's command menu may
# already be open when the battle is first seen (on a busy machine it was,
# and its border then stood where the body was read).
in_battle() {
  local line body
  line=$(convert "$1" -crop 90x1+20+171 +repage -format '%[fx:int(255*min(mean.r,min(mean.g,mean.b)))]' info:)
  body=$(convert "$1" -format '%[fx:int(255*(p{8,225}.b-max(p{8,225}.r,p{8,225}.g)))]' info:)
  [ "$line" -gt 200 ] && [ "$body" -gt 60 ]
}
probe_shot=$work/probe.png
# X for every member's command and target and for the victory pages, until
# the battle's windows are gone.
fight() {
  for i in $(seq 1 200); do
    press x
    shot "$probe_shot"
    in_battle "$probe_shot" || return 0
  done
  fail "the battle did not end after 200 presses"
}
# Pure black pixels of the view below the frame counter and the cell text.
black_pixels() {
  convert "$1" -crop 320x216+0+24 +repage -fill white +opaque black -fill black -opaque black \
    -format '%[fx:int(w*h*(1-mean))]' info:
}
read_on() { for _ in $(seq 1 "$1"); do press x; sleep 0.4; done; }

game_start
game_wait_shown
step_shot village
# Long walks end where something stands in the way; single steps are taps.
# The village lies 10 columns and 7 rows into its woods. The villager at
# 19,12: up to the wall at row 11, right until the villager stands in the
# way, and talk (two pages).
go Up
go Right
press x
sleep 1
step_shot villager
read_on 2
# The item shop's keeper at 14,17 behind the counter at 14,18: one step back
# west, down the lane at column 17 to the barrel, west to the fence, one step
# up and one west, and talk across the counter.
step Left
go Down
go Left
step Up
step Left
go Up
press x
sleep 1
step_shot shop
press x    # "かう"
sleep 0.5
step_shot shop_goods
press x    # the first goods
sleep 0.5
press x    # one of them
sleep 1.5
step_shot shop_bought
press z
sleep 0.5
press z
sleep 1
# The chest at 32,23: east along the path of row 19 to the trees, south to
# the chest, and open it.
go Right
go Down
press x
sleep 1
step_shot chest
read_on 1
# The guard at 24,23: one step up, west along row 21 to the flower bed's
# fence, south to the village's edge, and face the guard.
step Up
go Left
go Down
go Right
press x
sleep 1
step_shot guard
press x    # "はい"
sleep 1
read_on 1
sleep 3
step_shot battle
fight
sleep 1
step_shot after_battle
# The battle's end resumes the guard's event: its last words are up.
shot "$probe_shot"
message_up "$probe_shot" || fail "the guard said nothing after the battle"
read_on 1
# Through the gate at 22,24 to the field, which it enters at 11,11, beside
# the village's tile. One tap: an arrow still held when the field appears
# walks on, off the road the walk below follows.
step Left
hold_key Down 0.1
sleep 3
step_shot field
# West along row 11 across the field's edge at column 0: the map wraps onto
# the bridge at 39,11, and the walk ends at the trees at 37,11. A random
# battle on the way is fought.
for _ in 1 2 3; do
  go Left
  shot "$probe_shot"
  in_battle "$probe_shot" || break
  fight
  sleep 1
done
step_shot field_seam
black=$(black_pixels "$frames/$(printf %02d "$shots")_field_seam.png")
[ "$black" -eq 0 ] || fail "the view across the field's edge shows $black black pixels"
# Back and forth along row 11 (the traveller stands at 15,11) until a random
# battle comes up: one comes within 39 steps.
met=""
for i in $(seq 1 60); do
  if [ $(((i - 1) / 12 % 2)) -eq 0 ]; then key=Right; else key=Left; fi
  hold_key "$key" 0.1
  sleep 0.4
  shot "$probe_shot"
  if in_battle "$probe_shot"; then met=1; break; fi
done
[ -n "$met" ] || fail "no random battle in 60 steps on the field"
sleep 1
step_shot random_battle
fight
sleep 1
step_shot after_random_battle
# The camp menu.
press s
sleep 1
step_shot camp
press x    # "アイテム"
sleep 1
step_shot camp_items
# Z leaves the list for the screen's menu, a second Z the screen.
press z
press z
sleep 1
press Down
press Down
press Down
press x    # "ステータス"
sleep 0.5
press x    # the first member
sleep 1
step_shot camp_status
press z
sleep 1
press z
sleep 1
step_shot back_on_field
game_stop
montage "$frames"/*.png -tile 4x -geometry 320x240+4+4 \
  "$artifacts/playthrough_contact_sheet.png"

out=$game_output
expect() { echo "$out" | grep -q "$1" || fail "$2"; }
[ "$(echo "$out" | grep -c '^lua_ShowMessage$')" -ge 2 ] || fail "the villager did not talk"
expect '^lua_OpenStore$' "the item shop did not open"
expect '^lua_GetTreasure$' "the chest was not opened"
expect '^lua_ShowYesNoMessage$' "the guard did not ask"
expect '^PushMode 4$' "no battle started"
expect '^BGM再生 \[4\] 巻き戻し\[1\]$' "the battle was not won"
expect '^PopMode 4 → 2$' "the battle did not end back in the guard's event"
# The guard's event goes on after its battle: its last words are shown and
# closed before the event ends.
echo "$out" | awk '/^PopMode 4 → 2$/ { battle = 1; next }
  battle && /^lua_ShowMessage$/ { said = 1; next }
  battle && said && /^lua_CloseMessage$/ { closed = 1; next }
  battle && /^PopMode 2 → 1$/ { exit !(said && closed) }
  END { if (!battle) exit 1 }' || fail "the guard's event did not go on after its battle"
expect '^エンカウント' "no random battle on the field"
expect '^PopMode 4 → 1$' "a battle did not end back on the field"
expect '^lua_ChangeMap$' "the village was not left"
expect '^PushMode 3$' "the camp did not open"
# The entry run here keeps the library's log: its memory dump at shut-down
# (the last one in the log) lists no block left behind.
[ -f "$work/bin/Log.txt" ] || fail "the library wrote no log"
dump=$(tr -d '\r' < "$work/bin/Log.txt" | iconv -f CP932 -t UTF-8 -c |
  awk '/Alloc memory dump$/ { text = ""; seen = 1 } seen { text = text $0 "\n" } END { printf "%s", text }')
[ -n "$dump" ] || fail "no memory dump at shut-down"
echo "$dump" | grep -q 'Total size:0(0.000kb)  Alloc num:0$' || { echo "$dump" | head -n 40; fail "blocks were left at shut-down"; }
echo "played through: $shots frames, contact sheet $artifacts/playthrough_contact_sheet.png"
