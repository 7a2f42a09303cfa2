#!/usr/bin/env bash
# The game played from a new game with real key events, as a person would:
# talk to the villager, buy at the item shop, open a chest, accept the
# guard's trial, win the battle and hear the guard's last words, leave the
# village for the field, walk across the field's western edge (the map wraps
# there and the view must show its other side, not black), walk until a
# random battle comes up and win it, and look through the camp menu. Every
# step keeps a frame as an artefact, and a contact sheet of them is written
# for people to look at. The run must end with exit code 0 and without an
# "ERROR" box. With "memory-dump", the game given keeps the library's log (the
# game as it ships writes none), and the memory dump written at shut-down must
# list no block.
#   game_playthrough_check.sh WINE_RUN WINE_STATE GAME_EXE PROBE_EXE DATA_DIR ARTIFACT_DIR WORK_DIR [memory-dump]
set -euo pipefail
wine_run=$1 state=$2 game=$3 probe=$4 data=$5 artifacts=$6 work=$7 memory_dump=${8:-}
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
# The shop's clerk window, whose line changes with every step of a purchase.
clerk_box="70 0 250 28"
# The shop's menu window's body, right of "でる".
shop_at="150,42"
# The item screen's menu and the camp's menu, where the cursor moves.
item_menu_box="70 0 250 28"
camp_menu_box="250 50 70 120"
# Pure black pixels of the view below the frame counter and the cell text.
black_pixels() {
  convert "$1" -crop 320x216+0+24 +repage -fill white +opaque black -fill black -opaque black \
    -format '%[fx:int(w*h*(1-mean))]' info:
}
# X for each page of a script window, held until the window shows the next
# page or closes.
read_on() { for _ in $(seq 1 "$1"); do press_on x $message_box; done; }

game_start
game_wait_shown
step_shot village
# Every walk ends on the cell the cell text must show, most of them where
# something stands in the way. New games start at 17,14 facing up. The
# villager at 19,12: up to the wall at row 11, right until the villager
# stands in the way, and talk (two pages).
walk Up 17 12
walk Right 18 12
press_on x blue $message_at
wait_for 20 "the villager's words" blue $message_at
step_shot villager
read_on 2
wait_for 20 "the villager's window closing" not-blue $message_at
# The item shop's keeper at 14,17 behind the counter at 14,18: one step back
# west, down the lane at column 17 to the barrel, west to the fence, one step
# up and one west, and talk across the counter.
step Left
walk Down 17 20
walk Left 15 20
step Up
step Left
face Up
press_on x blue $shop_at
wait_for 20 "the item shop" blue $shop_at
step_shot shop
press_on x $clerk_box    # "かう"
step_shot shop_goods
key_step save "$edge" "$(client_top)" $clerk_box "$work/asking.raw"
press_on x $clerk_box    # the first goods
press_on x $clerk_box    # one of them: "まいど どーも！"
step_shot shop_bought
# The keys do nothing while the clerk's thanks stand; then the clerk asks
# again what to buy, in the words shown when the goods were first listed.
wait_for 20 "the clerk asking again what to buy" same $clerk_box "$work/asking.raw"
press_on z $clerk_box    # back at the menu
press_on z $clerk_box    # out of the shop
wait_for 20 "the village after the shop" not-blue $shop_at
# The chest at 32,23: east along the path of row 19 to the trees, south to
# the chest, and open it.
walk Right 32 19
walk Down 32 22
press_on x blue $message_at
wait_for 20 "the chest's message" blue $message_at
step_shot chest
read_on 1
wait_for 20 "the chest's message closing" not-blue $message_at
# The guard at 24,23: one step up, west along row 21 to the flower bed's
# fence, south to the village's edge, and face the guard.
step Up
walk Left 23 21
walk Down 23 23
face Right
press_on x blue $message_at
wait_for 20 "the guard's question" blue $message_at
step_shot guard
# The question closes at once on X; the guard's next words come up 10
# frames later.
press_on x $message_box    # "はい"
wait_for 20 "the guard's words after the answer" blue $message_at
read_on 1
wait_for 60 "the guard's battle" battle
step_shot battle
fight
# The battle's end resumes the guard's event: its last words are up.
wait_for 20 "the guard's words after the battle" blue $message_at
step_shot after_battle
read_on 1
wait_for 20 "the guard's window closing" not-blue $message_at
# Through the gate at 22,24 to the field, which it enters at 11,11, beside
# the village's tile. The key is let go as the step onto the gate begins: an
# arrow still held when the field appears walks on.
step Left
walk_onto Down 22 24
wait_cell 11 11 60
game_wait_shown
step_shot field
# West along row 11 across the field's edge at column 0: the map wraps onto
# the bridge at 39,11, and the walk ends before the trees at 37,11. A random
# battle on the way is fought.
arrived=""
for _ in 1 2 3 4; do
  if walk_or_meet Left 38 11; then arrived=1; break; fi
  wait_for 60 "the random battle" battle
  fight
  wait_for 30 "the field after the battle" no-battle
  game_wait_shown
done
[ -n "$arrived" ] || fail "the walk west along row 11 met a battle four times"
step_shot field_seam
black=$(black_pixels "$frames/$(printf %02d "$shots")_field_seam.png")
[ "$black" -eq 0 ] || fail "the view across the field's edge shows $black black pixels"
# Back and forth along row 11 (the traveller stands at 15,11, the trees at
# 37,11) one cell at a time until a random battle comes up: one comes
# within 39 steps.
met=""
x=38
for i in $(seq 1 60); do
  if [ $(((i - 1) / 12 % 2)) -eq 0 ]; then
    key=Right x=$(((x + 1) % 40))
  else
    key=Left x=$(((x + 39) % 40))
  fi
  if ! walk_or_meet "$key" "$x" 11; then met=1; break; fi
done
[ -n "$met" ] || fail "no random battle in 60 steps on the field"
wait_for 60 "the random battle" battle
step_shot random_battle
fight
wait_for 30 "the field after the random battle" no-battle
game_wait_shown
step_shot after_random_battle
# The camp menu.
press_on s blue $camp_at
wait_for 20 "the camp" blue $camp_at
step_shot camp
press_on x $screen_box    # "アイテム"
step_shot camp_items
# Z leaves the list for the screen's menu, a second Z the screen.
press_on z $item_menu_box
press_on z $screen_box
wait_for 20 "the camp again" blue $camp_at
press_on Down $camp_menu_box
press_on Down $camp_menu_box
press_on Down $camp_menu_box
press_on x $screen_box    # "ステータス"
press_on x $screen_box    # the first member
step_shot camp_status
press_on z $screen_box
wait_for 20 "the camp after the status" blue $camp_at
press_on z not-blue $camp_at
wait_for 20 "the field after the camp" not-blue $camp_at
step_shot back_on_field
game_stop
montage "$frames"/*.png -tile 4x -geometry 320x240+4+4 \
  "$artifacts/playthrough_contact_sheet.png"

out=$game_output
expect() { grep -q "$1" <<<"$out" || fail "$2"; }
[ "$(echo "$out" | grep -c '^lua_ShowMessage$')" -ge 2 ] || fail "the villager did not talk"
expect '^lua_OpenStore$' "the item shop did not open"
expect '^lua_GetTreasure$' "the chest was not opened"
expect '^lua_ShowYesNoMessage$' "the guard did not ask"
expect '^PushMode 4$' "no battle started"
expect '^BGM再生 \[4\] 巻き戻し\[1\]$' "the battle was not won"
expect '^PopMode 4 → 2$' "the battle did not end back in the guard's event"
# The guard's event goes on after its battle: its last words are shown and
# closed before the event ends.
awk '/^PopMode 4 → 2$/ { battle = 1; next }
  battle && /^lua_ShowMessage$/ { said = 1; next }
  battle && said && /^lua_CloseMessage$/ { closed = 1; next }
  battle && /^PopMode 2 → 1$/ { exit !(said && closed) }
  END { if (!battle) exit 1 }' <<<"$out" || fail "the guard's event did not go on after its battle"
expect '^エンカウント' "no random battle on the field"
expect '^PopMode 4 → 1$' "a battle did not end back on the field"
expect '^lua_ChangeMap$' "the village was not left"
expect '^PushMode 3$' "the camp did not open"
if [ "$memory_dump" = memory-dump ]; then
  # The memory dump at shut-down (the last one in the log) lists no block
  # left behind.
  [ -f "$work/bin/Log.txt" ] || fail "the library wrote no log"
  dump=$(tr -d '\r' < "$work/bin/Log.txt" | iconv -f CP932 -t UTF-8 -c |
    awk '/Alloc memory dump$/ { text = ""; seen = 1 } seen { text = text $0 "\n" } END { printf "%s", text }')
  [ -n "$dump" ] || fail "no memory dump at shut-down"
  grep -q 'Total size:0(0.000kb)  Alloc num:0$' <<<"$dump" || { head -n 40 <<<"$dump"; fail "blocks were left at shut-down"; }
  echo "the memory dump at shut-down lists no block"
else
  # The game as it ships keeps no log.
  [ ! -e "$work/bin/Log.txt" ] || fail "the game wrote a log"
fi
echo "played through: $shots frames, contact sheet $artifacts/playthrough_contact_sheet.png"
