#!/usr/bin/env bash
# Runs the game's executable under Wine as a player would: from a folder
# beside the data folder. Finds its window by title, checks the client size
# for two window scales and the icon, captures it into the artefact folder,
# closes it and checks the exit code and the traces, also on the debug
# console; then an executable without a version resource must show the error
# box and end with -1.
#   game_window_check.sh WINE_RUN WINE_STATE GAME_EXE NO_VERSION_EXE PROBE_EXE DATA_DIR ARTIFACT_DIR WORK_DIR ICON_FILE
set -euo pipefail
wine_run=$1 state=$2 game=$3 noversion=$4 probe=$5 data=$6 artifacts=$7 work=$8 icon=$9
. "$(dirname "$0")/game_harness.sh"
bounded 120 "$wine_run" --state "$state" -- cmd /c exit 0 >/dev/null 2>&1 || true
if [ -z "${DISPLAY:-}" ]; then
  DISPLAY=$(cat "$state/xvfb.display")
fi
export DISPLAY

rm -rf "$work"
mkdir -p "$work/bin" "$artifacts"
cp -r "$data" "$work/data"
# The copy's chip and character sheets are black, so the field stays dark
# under the rate text whatever the map shows.
for picture in char/char01.png char/char02.png \
    $(tail -n +3 "$work/data/map/MapChipInfo.csv" | cut -d, -f2 | tr -d '\r' | sed 's|^|map/|'); do
  mkdir -p "$(dirname "$work/data/$picture")"
  convert -size 256x288 xc:black "PNG24:$work/data/$picture"
done
cp "$game" "$noversion" "$(dirname "$game")"/*.dll "$work/bin/"
# One run at a window scale setting: client width and height expected.
run_game() {
  local rate=$1 client_w=$2 client_h=$3 shot=$4
  sed -i "s/^WindowSizeExtendRate=.*/WindowSizeExtendRate=$rate/" "$work/data/debug.ini"
  game_launch ./Moonlitcairn.exe
  game_find_window "$title"
  # The X window holds the client and the frame: equal edges left, right and
  # below, and the caption above. The window may be sized after it appears:
  # its size is read until it holds the client, for at most 30 s.
  local geometry width height border_x border_y edge caption started=$SECONDS limit
  limit=$(within 30)
  while :; do
    geometry=$(xdotool getwindowgeometry "$window")
    width=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x[0-9]*.*/\1/p')
    height=$(echo "$geometry" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
    border_x=$((width - client_w)) border_y=$((height - client_h))
    edge=$((border_x / 2)) caption=$((border_y - border_x))
    if [ "$border_x" -ge 0 ] && [ "$border_x" -le 16 ] && [ $((border_x % 2)) -eq 0 ] &&
       [ "$caption" -ge 0 ] && [ "$caption" -le 40 ]; then
      break
    fi
    [ $((SECONDS - started)) -lt "$limit" ] ||
      fail "setting $rate: window ${width}x${height} does not hold a ${client_w}x${client_h} client" \
        "within $(said 30)"
    sleep 0.2
  done
  # The frame loop ran: the rate text is white in the top left corner, the
  # empty field below it black. The game loads its pictures before the first
  # frame, which takes many seconds on a busy machine: captured until it
  # shows, for as long as the other waits on the game allow for loading.
  local text_max="" rest_max=""
  started=$SECONDS
  limit=$(within 90)
  while [ $((SECONDS - started)) -lt "$limit" ]; do
    bounded 30 import -window "$window" -crop "${client_w}x${client_h}+${edge}+$((caption + edge))" \
      +repage "$artifacts/$shot" || fail "setting $rate: the window was not captured within $(said 30)"
    text_max=$(convert "$artifacts/$shot" -crop "$((client_w / 8))x$((client_h / 20))+0+0" \
      -format '%[fx:maxima]' info:)
    rest_max=$(convert "$artifacts/$shot" -crop "${client_w}x$((client_h / 2))+0+$((client_h / 2))" \
      -format '%[fx:maxima]' info:)
    [ "$text_max" = "1" ] && [ "$rest_max" = "0" ] && break
    sleep 0.5
  done
  [ "$text_max" = "1" ] && [ "$rest_max" = "0" ] ||
    fail "setting $rate: no rate text over a black screen within $(said 90)" \
      "(text $text_max, rest $rest_max)"
  # The 32 x 32 icon that Wine gives the X window (ARGB words after its
  # width and height) is the 32 x 32 image of the icon file, pixel by pixel.
  xprop -id "$window" -notype 32x _NET_WM_ICON | sed 's/^[^=]*= //' | tr -d ' ' | tr ',' '\n' |
    sed -n '1,1026p' > icon_shown.txt
  { echo 0x20; echo 0x20
    convert "$icon[0]" -depth 8 txt:- |
      sed -n 's/.*#\([0-9A-Fa-f]\{6\}\)\([0-9A-Fa-f]\{2\}\).*/0x\2\1/p' | tr 'A-F' 'a-f'
  } > icon_file.txt
  cmp -s icon_shown.txt icon_file.txt || fail "setting $rate: the window does not show the game's icon"
  game_stop
  for line in "program version is 1.00" "PushMode 1" "program finished"; do
    grep -q "$line" <<<"$game_output" || fail "setting $rate: no trace '$line'"
  done
  echo "setting $rate: ${client_w}x${client_h} client, icon 102, closed with exit code 0"
}

run_game 0 640 480 game_window_scale2.png
run_game 1 320 240 game_window_scale1.png

# With the debug console: the traces from start to end are on it. The
# console opens before the window. The map's own pictures are put back, so
# that the end of the fade-in shows: the view is lit and stays equally
# bright.
cp "$data"/map/*.png "$work/data/map/"
cp "$data"/char/char0[12].png "$work/data/char/"
sed -i "s/^DebugLogWindow=.*/DebugLogWindow=1/" "$work/data/debug.ini"
game_launch ./Moonlitcairn.exe
game_find_window "$title"
"$wine_run" --state "$state" --capture -- "$probe" --console-text "$title" > console.txt 2>&1 &
console_pid=$!
geometry=$(xdotool getwindowgeometry "$window")
width=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x[0-9]*.*/\1/p')
height=$(echo "$geometry" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
edge=$(((width - 320) / 2))
caption=$((height - 240 - 2 * edge))
game_wait_shown
game_stop
# The probe prints the console's lines once the game has ended.
wait_gone "$console_pid" 30 || fail "the console's text was not read within $(said 30) of the game's end"
console_status=0
wait "$console_pid" || console_status=$?
# What the probe printed is checked next.
[ "$console_status" -eq 0 ] || killed_after_its_end "$console_status" ||
  { cat console.txt; fail "the console's text was not read (status $console_status)"; }
# The village's InitProc runs as the map loads, in event mode: its music and
# a fade-in, after which the script ends. PopMode's line holds a
# code-page-932 arrow that Wine's console gives back as an empty line.
expected=$(printf 'program start\nprogram version is 1.00\nPushMode 1\nPushMode 2\nlua_LoadSoundFile\nlua_PlayBGM\nlua_StartFadein\nCScriptManager::ExecNext\nprogram finished')
if [ "$(tr -d '\r' < console.txt | sed '/^$/d')" != "$expected" ]; then
  echo "console text:"
  cat console.txt
  exit 1
fi
echo "with the console: the traces from 'program start' to 'program finished'"
sed -i "s/^DebugLogWindow=.*/DebugLogWindow=0/" "$work/data/debug.ini"

# Without a version resource: the error box, no game window, exit code -1.
game_launch ./"$(basename "$noversion")"
# The box is modal and the program waits in it: no window of the game's can
# come up while it stands.
game_find_window ERROR
if xdotool search --name "^Moonlitcairn" >/dev/null 2>&1; then
  fail "a game window opened without a version"
fi
game_end ERROR --end-box
[ "$box_text" = "バージョン番号取得失敗" ] || fail "error box text '$box_text'"
[ "$exit_code" -eq -1 ] || fail "exit code $exit_code without a version, expected -1"
echo "without a version: the error box, exit code -1"
