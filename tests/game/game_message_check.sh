#!/usr/bin/env bash
# A message window over the running game's field, reached with real key
# events: the player starts below the village's first villager, turns up and
# talks with X; the villager's two pages are read and closed, and the game is
# back on the field. The field before and the first page over it are kept as
# artefacts. Then the game's pace is checked from outside: a key held for a
# second walks four cells (a step takes 16 frames at 60 frames a second, so
# ten steps take 2.7 s), read from the cell text before and after.
#   game_message_check.sh WINE_RUN WINE_STATE GAME_EXE PROBE_EXE DATA_DIR ARTIFACT_DIR WORK_DIR
set -euo pipefail
wine_run=$1 state=$2 game=$3 probe=$4 data=$5 artifacts=$6 work=$7
. "$(dirname "$0")/game_harness.sh"
game_prepare
# The villager stands at 19,12 on the village; start right below it.
sed -i -e 's/^MapPosX=.*/MapPosX=19/' -e 's/^MapPosY=.*/MapPosY=13/' "$work/data/debug.ini"
game_start
# The village shown; the player turns up to the villager, who stands in the
# way.
game_wait_shown
face Up
shot "$artifacts/game_field_before_message.png"
press_on x blue $message_at
shot "$artifacts/game_message_over_field.png"
press_on x $message_box
shot "$artifacts/game_message_second_page.png"
press_on x $message_box
wait_for 20 "the villager's window closing" not-blue $message_at
shot "$artifacts/game_message_closed.png"
# East along the row below the villager, open for 13 cells.
step Right
cell
from=$cell_x
# One process holds the key, so that no start-up of another on a busy machine
# lengthens the second; the last step is waited out.
timeout -k 5 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
timeout -k 5 10 xdotool keydown --window "$window" Right sleep 1.0 keyup --window "$window" Right ||
  fail "holding Right: xdotool did not end within 10 s"
settle
cell
walked=$((cell_x - from))
game_stop
[ "$walked" -ge 3 ] && [ "$walked" -le 5 ] || fail "a key held for a second walked $walked cells, not 4"

pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:; }
# Pixels of the window's rectangle (20, 5, 280 x 72) that the message changed.
changed=$(compare -metric AE -extract 280x72+20+5 "$artifacts/game_field_before_message.png" \
  "$artifacts/game_message_over_field.png" null: 2>&1 || true)
[ "${changed%%.*}" -gt 10000 ] || fail "the message window covers only $changed of 20160 pixels"
# The window's body is the skin's blue gradient, under the field elsewhere.
read -r r g b <<<"$(pixel "$artifacts/game_message_over_field.png" 24 60)"
[ "$b" -gt $((r + 60)) ] && [ "$b" -gt $((g + 60)) ] || fail "the window body at (24, 60) is $r,$g,$b, not blue"
outside=$(compare -metric AE -extract 320x150+0+90 "$artifacts/game_field_before_message.png" \
  "$artifacts/game_message_over_field.png" null: 2>&1 || true)
out=$game_output
[ "$(echo "$out" | grep -c '^lua_ShowMessage$')" -eq 2 ] || fail "the villager did not show two pages"
grep -q '^lua_CloseMessage$' <<<"$out" || fail "the message was not closed"
grep -q '^PopMode 2 → 1$' <<<"$out" || fail "the event did not end back on the field"
echo "message shown over the field: $changed window pixels changed, $outside outside it;" \
  "a second's walk went $walked cells"
