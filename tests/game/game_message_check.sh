#!/usr/bin/env bash
# A message window over the running game's field, reached with real key
# events: the player starts below the village's first villager, turns up and
# talks with X; the villager's two pages are read and closed, and the game is
# back on the field. The field before and the first page over it are kept as
# artefacts. Then the game's pace is checked from outside, by the game's own
# frame count: a step takes 16 frames, the first on the key's first frame, so
# a key held for a second's worth of frames (60) walks four cells, one pixel
# a frame.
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
# East along the row below the villager, open for 13 cells, with the
# village's pond in view: its animated chip shows the field's frame count
# (see key_step.py), cut here from the chip sheet the map tables name for the
# first animated chip.
step Right
read -r chip_set chip_value <<<"$(awk -F, 'NR == 3 { sub(/\r$/, ""); print $1, $2; exit }' \
  "$data/map/AniChipInfo.csv")"
sheet=$(awk -F, -v id="$chip_set" 'NR > 2 && $1 == id { sub(/\r$/, ""); print $2; exit }' \
  "$data/map/MapChipInfo.csv")
chip=$work/animated_chip.rgb
convert "$data/map/$sheet" -crop "16x16+$((chip_value % 256 * 16))+$((chip_value / 256 * 16))" \
  +repage -depth 8 "rgb:$chip"
second=60
out=$(key_step pace Right "$edge" "$(client_top)" "$work/glyphs.txt" "$chip" $second 2>&1) ||
  fail "holding Right for $second frames: $out"
read -r walked first last held pictures <<<"$out"
game_stop
# The steps begun by the frames held, and one more begun while letting go
# reached the game.
least=$(((first + 15) / 16)) most=$(((last + 15) / 16 + 1))
[ "$walked" -ge "$least" ] && [ "$walked" -le "$most" ] ||
  fail "a key held for $first..$last frames walked $walked cells, not $least..$most"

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
  "a second's worth of frames ($first..$last by the game's count, $pictures pictures," \
  "one pixel a frame, the key held $held ms) walked $walked cells"
