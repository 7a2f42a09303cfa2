# Drives the real game under Wine with real key events; sourced by the game's
# end-to-end checks. The caller sets wine_run, state, game, probe, data,
# artifacts and work, edits "$work/data/debug.ini" after game_prepare, then
# calls game_start, the walks and presses below, shot and game_stop;
# game_output holds the game's standard output (UTF-8) afterwards.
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
  # The characters of the cell text, as the game's font draws them.
  "$wine_run" --state "$state" --capture -- "$CELL_TEXT_GLYPHS" "cell_text_glyphs $$" \
    > "$work/glyphs.txt" 2>&1 || { cat "$work/glyphs.txt"; echo "the cell text's glyphs were not drawn"; exit 1; }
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
# when held for 30. What the press did is waited on by its caller.
press() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window" || true
  xdotool keydown --window "$window" "$1" sleep 0.1 keyup --window "$window" "$1"
}
# Waits until the game's client area shows CONDITION (see key_step.py: battle,
# no-battle, info, or blue or not-blue and points X,Y), at most SECONDS;
# fails with "WHAT was not seen within SECONDS s" otherwise.
#   wait_for SECONDS WHAT CONDITION...
wait_for() {
  local bound=$1 what=$2
  shift 2
  key_step wait "$edge" "$(client_top)" "$bound" "$@" >/dev/null 2>&1 ||
    fail "$what was not seen within $bound s"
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
# Where the windows show their bodies (the skin's blue): a script window, the
# camp (the camp menu at its lower right and the party window at its lower
# left).
message_at="24,60"
camp_at="310,160 12,226"
# The script window's body where its pages' lines stand: they change with
# each page, and nothing on the map shows through. The frame-rate text and
# the cell text in the top-left corner are left out: the rate changes by
# itself.
message_box="48 16 248 44"
# The client area without the top-left corner's texts.
screen_box="48 0 272 240"
key_step() { python3 "$harness_dir/key_step.py" "$1" "$window" "${@:2}"; }
client_top() { echo $((caption + edge)); }
# Reads the player's cell from the field's cell text into cell_x and cell_y.
cell() {
  local out
  out=$(key_step cell "$edge" "$(client_top)" "$work/glyphs.txt" 2>&1) || fail "the player's cell: $out"
  read -r cell_x cell_y <<<"$out"
}
# Walks toward KEY until the cell text shows the player on cell X,Y, and
# lets go at once: a walk that ends where something stands in the way names
# the last cell before it. However slowly the machine runs the game, the walk
# ends there and nowhere else; one that stops short fails, naming the cell.
walk() {
  local out
  out=$(key_step walk "$1" "$edge" "$(client_top)" "$work/glyphs.txt" "$2" "$3" 2>&1) ||
    fail "walking $1 to $2,$3: $out"
  echo "walk $1: $out"
}
# The same on the field, where a random battle may come up on the way:
# returns 1 when the field gave way to another screen before the cell.
walk_or_meet() {
  local out status=0
  out=$(key_step walk "$1" "$edge" "$(client_top)" "$work/glyphs.txt" "$2" "$3" 2>&1) || status=$?
  echo "walk $1: $out"
  case $status in
    0) return 0 ;;
    2) return 1 ;;
    *) fail "walking $1 to $2,$3: $out" ;;
  esac
}
# Steps onto cell X,Y toward KEY and lets go as the step begins, for a cell
# that takes the player elsewhere (a gate).
walk_onto() {
  local out
  out=$(key_step walk "$1" "$edge" "$(client_top)" "$work/glyphs.txt" "$2" "$3" onto 2>&1) ||
    fail "walking $1 onto $2,$3: $out"
  echo "walk $1: $out"
}
# Waits until the cell text shows the player on cell X,Y (a new map), at
# most SECONDS.
wait_cell() {
  local started=$SECONDS out
  while [ $((SECONDS - started)) -lt "$3" ]; do
    out=$(key_step cell "$edge" "$(client_top)" "$work/glyphs.txt" 2>&1) && [ "$out" = "$1 $2" ] && return 0
    sleep 0.2
  done
  fail "the player was not shown on $1,$2 within $3 s (${out:-nothing read})"
}
# One step toward KEY, to the neighbouring cell.
step() {
  cell
  local x=$cell_x y=$cell_y
  case "$1" in
    Left) x=$((x - 1)) ;;
    Right) x=$((x + 1)) ;;
    Up) y=$((y - 1)) ;;
    Down) y=$((y + 1)) ;;
  esac
  walk "$1" "$x" "$y"
}
# Turns the player toward KEY where the way is blocked (someone to talk to).
face() {
  local out
  out=$(key_step face "$1" "$edge" "$(client_top)" 2>&1) || fail "turning $1: $out"
  echo "face $1: $out"
}
# KEY held until the client area's rectangle X Y W H changes, then the
# rectangle waited on until it stands still; or, given "blue" or "not-blue"
# and points X,Y, until a window shows its body at every point or none does.
press_on() {
  local key=$1 out
  shift
  out=$(key_step press "$key" "$edge" "$(client_top)" "$@" 2>&1) || fail "pressing $key: $out"
  echo "press $key: $out"
}
# Waits until the view stands still (no step under way).
settle() {
  key_step settle "$edge" "$(client_top)" || fail "the view did not stand still"
}

# The info window's rectangle, which its pages change, right of the
# frame-rate text.
info_box="48 5 252 25"
# X for every member's command and target until the battle is won, then X
# for each of the victory's pages.
fight() {
  local out
  out=$(key_step fight "$edge" "$(client_top)" 2>&1) || fail "fighting: $out"
  echo "fight: $out"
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
