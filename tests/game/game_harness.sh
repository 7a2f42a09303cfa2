# Drives the real game under Wine with real key events; sourced by the game's
# end-to-end checks. The caller sets wine_run, state, game, probe, data,
# artifacts and work, edits "$work/data/debug.ini" after game_prepare, then
# calls game_start, press, shot and game_stop; game_output holds the game's
# standard output (UTF-8) afterwards.
title="Moonlitcairn ver 1.00"
harness_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
game_pid=""

# Copies the data and the executable with its libraries into the work folder.
game_prepare() {
  "$wine_run" --state "$state" -- cmd /c exit 0 >/dev/null 2>&1 || true
  if [ -z "${DISPLAY:-}" ]; then
    DISPLAY=$(cat "$state/xvfb.display")
  fi
  export DISPLAY
  rm -rf "$work"
  mkdir -p "$work/bin" "$artifacts"
  cp -r "$data" "$work/data"
  sed -i -e 's/^WindowSizeExtendRate=.*/WindowSizeExtendRate=1/' "$work/data/debug.ini"
  cp "$game" "$work/bin/Moonlitcairn.exe"
  cp "$(dirname "$game")"/*.dll "$work/bin/"
}

game_cleanup() { [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true; }

# Starts the game and waits for its window; sets window and the client
# rectangle's offsets used by shot.
game_start() {
  cd "$work/bin"
  trap game_cleanup EXIT
  "$wine_run" --state "$state" --capture -- ./Moonlitcairn.exe > game_out.txt 2>&1 &
  game_pid=$!
  window=""
  for _ in $(seq 1 300); do
    window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || { echo "the game ended before its window appeared"; exit 1; }
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no game window"; exit 1; }
  local geometry width height
  geometry=$(xdotool getwindowgeometry "$window")
  width=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x[0-9]*.*/\1/p')
  height=$(echo "$geometry" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
  edge=$(((width - 320) / 2))
  caption=$((height - 240 - 2 * edge))
}

# The game's 320 x 240 client area, saved as a picture.
shot() { import -window "$window" -crop "320x240+${edge}+$((caption + edge))" +repage "$1"; }

# Keys are pressed as a person presses them: the game runs at the display's
# 60 frames a second, so a 100 ms press is seen by 6 frames and repeats only
# when held for 30.
hold_key() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window" || true
  xdotool keydown --window "$window" "$1"
  sleep "$2"
  xdotool keyup --window "$window" "$1"
}
press() {
  hold_key "$1" 0.1
  sleep 0.25
}
# Waits until the map is shown and its fade-in has ended, when the game takes
# keys: the view below the counters is no longer black and is equally bright
# in three frames a third of a second apart (a fade brightens the whole view
# every frame; the walkers change it by a few thousandths). On a busy machine
# the game can take many seconds to load, and keys pressed before are lost.
game_wait_shown() {
  local level last=-100 change steady=0 started=$SECONDS
  while [ $((SECONDS - started)) -lt 90 ]; do
    shot "$work/shown.png"
    level=$(convert "$work/shown.png" -crop 320x216+0+24 -format '%[fx:round(1000*mean)]' info:)
    change=$((level - last))
    if [ "$level" -gt 50 ] && [ "${change#-}" -le 3 ]; then
      steady=$((steady + 1))
      if [ "$steady" -ge 2 ]; then
        echo "the map shown $((SECONDS - started)) s after the window"
        return 0
      fi
    else
      steady=0
    fi
    last=$level
    sleep 0.33
  done
  fail "the map was not shown within 90 s (view brightness ${level:-none}/1000)"
}
# Whether FRAME shows a script window: its blue body at (24, 60).
message_up() {
  local rgb
  rgb=$(convert "$1" -format '%[fx:int(255*p{24,60}.r)] %[fx:int(255*p{24,60}.g)] %[fx:int(255*p{24,60}.b)]' info:)
  set -- $rgb
  [ "$3" -gt $(($1 + 60)) ] && [ "$3" -gt $(($2 + 60)) ]
}
# How many cells (0-MOST, default 3) the view moved toward KEY between two
# frames: the shift that makes them agree best (the player stays in the
# middle and the map scrolls under it; the top rows with the frame counter
# are left out).
cells_moved() {
  local before=$1 after=$2 key=$3 most=${4:-3} best=0 best_error="" k error a b
  local w=$((320 - 16 * most)) h=$((216 - 16 * most))
  for k in $(seq 0 "$most"); do
    local d=$((16 * k))
    case "$key" in
      Left) a="${w}x216+0+24" b="${w}x216+$d+24" ;;
      Right) a="${w}x216+$d+24" b="${w}x216+0+24" ;;
      Up) a="320x${h}+0+24" b="320x${h}+0+$((24 + d))" ;;
      Down) a="320x${h}+0+$((24 + d))" b="320x${h}+0+24" ;;
    esac
    convert "$before" -crop "$a" +repage "$work/moved_a.png"
    convert "$after" -crop "$b" +repage "$work/moved_b.png"
    error=$(compare -metric MAE "$work/moved_a.png" "$work/moved_b.png" null: 2>&1 | sed 's/ .*//')
    if [ -z "$best_error" ] || awk -v e="$error" -v b="$best_error" 'BEGIN { exit !(e < b) }'; then
      best=$k best_error=$error
    fi
  done
  echo "$best"
}
# Walks toward KEY until something stands in the way (the view stops
# moving), for at most 8 s (30 cells).
go() {
  local key=$1 moved
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window" || true
  xdotool keydown --window "$window" "$key"
  shot "$work/go_before.png"
  for _ in $(seq 1 16); do
    sleep 0.5
    shot "$work/go_after.png"
    moved=$(cells_moved "$work/go_before.png" "$work/go_after.png" "$key")
    [ "$moved" -eq 0 ] && break
    mv "$work/go_after.png" "$work/go_before.png"
  done
  xdotool keyup --window "$window" "$key"
  sleep 0.4
}
# Exactly one step toward KEY: the key is held until the view begins to move
# and let go at once, well within the step's 16 frames, however late the
# machine delivers the events or the game's frames; a second step would mean
# the game took a tap for a held key. A tap that found the way blocked (a
# walker in it) is tried again.
step() {
  local key=$1 moved tries tapped
  for tries in 1 2 3; do
    shot "$work/step_before.png"
    tapped=$(python3 "$harness_dir/key_step.py" tap "$window" "$key" "$edge" "$((caption + edge))") ||
      fail "the tap of $key did not end on a view standing still"
    echo "step $key: $tapped"
    shot "$work/step_after.png"
    moved=$(cells_moved "$work/step_before.png" "$work/step_after.png" "$key")
    case "$moved" in
      1) return 0 ;;
      0) ;;
      *) fail "a tap of $key, let go as the view began to move, walked $moved cells" ;;
    esac
  done
  fail "no step $key after 3 taps"
}
# Waits until the view stands still (no step under way).
settle() {
  python3 "$harness_dir/key_step.py" settle "$window" "$edge" "$((caption + edge))" ||
    fail "the view did not stand still"
}

# Notes whether an error box is up, closes the game and collects its output;
# fails when it did not end with code 0.
game_stop() {
  error_box=$(xdotool search --name "^ERROR\$" 2>/dev/null | head -n 1 || true)
  "$wine_run" --state "$state" -- "$probe" --close "$title"
  for _ in $(seq 1 300); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  trap - EXIT
  game_output=$(tr -d '\r' < game_out.txt | iconv -f CP932 -t UTF-8 -c)
  [ "$status" -eq 0 ] || fail "exit code $status"
  [ -z "$error_box" ] || fail "an error box was shown"
}

fail() { echo "$1"; echo "${game_output:-$(tr -d '\r' < "$work/bin/game_out.txt" | iconv -f CP932 -t UTF-8 -c)}" | tail -n 60; exit 1; }
