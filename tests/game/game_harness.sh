# Drives the real game under Wine with real key events; sourced by the game's
# end-to-end checks. The caller sets wine_run, state, game, probe, data,
# artifacts and work, edits "$work/data/debug.ini" after game_prepare, then
# calls game_start, the walks and presses below, shot and game_stop;
# game_output holds the game's standard output (UTF-8) afterwards. A check
# that runs another program, or expects another end, starts it with
# game_launch and game_find_window and ends it with game_end.
# GAME_TIME_LIMIT is the test's time limit in seconds: every wait here and in
# key_step.py ends before it, so that a wait that runs out names what it
# waited for instead of the test being killed mid-wait.
title="Moonlitcairn ver 1.00"
harness_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
game_pid=""
# Time kept after the deadline for a key held at it to be let go (xdotool is
# given 10 s to end after its last key whatever the deadline), a wait cut at
# it to be killed (5 s after its bound), a failure's report and the
# clean-up. Every other wait, the game's and the tools', is cut to the time
# left before the deadline, so that no chain of them runs past it.
stop_margin=45
: "${GAME_TIME_LIMIT:?set to the time limit of the test in seconds}"
GAME_DEADLINE=$((EPOCHSECONDS + GAME_TIME_LIMIT - stop_margin))
export GAME_DEADLINE
# SECONDS, cut to the time left before the deadline.
within() {
  local left=$((GAME_DEADLINE - EPOCHSECONDS))
  [ "$left" -gt 0 ] || left=0
  echo $(($1 < left ? $1 : left))
}
# A wait's own bound as its message gives it, saying so when the deadline cut
# the wait short.
said() {
  if [ $((GAME_DEADLINE - EPOCHSECONDS)) -le 1 ]; then
    echo "$1 s (cut short: the test's time limit is near)"
  else
    echo "$1 s"
  fi
}
# Runs a command for at most SECONDS (cut to the deadline); 124 when it ran
# out.
bounded() {
  local bound
  bound=$(within "$1")
  shift
  [ "$bound" -gt 0 ] || return 124
  timeout -k 5 "$bound" "$@"
}

# Whether STATUS, a program run's status, is Wine's kill after the program's
# end: Wine's server kills the Unix process a program leaves behind about
# half a second after its last thread ended (SIGKILL), when it is slow to go
# on a busy machine, and the shell then sees 137 whatever the program
# returned.
killed_after_its_end() { [ "$1" -eq 137 ]; }

# Copies the data and the executable with its libraries into the work folder.
game_prepare() {
  bounded 120 "$wine_run" --state "$state" -- cmd /c exit 0 >/dev/null 2>&1 || true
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
  # The characters of the cell text, as the game's font draws them; a run
  # Wine killed after its end passes when its last line said it had finished.
  local status=0
  bounded 60 "$wine_run" --state "$state" --capture -- "$CELL_TEXT_GLYPHS" "cell_text_glyphs $$" \
    > "$work/glyphs.txt" 2>&1 || status=$?
  if [ "$status" -ne 0 ] &&
    ! { killed_after_its_end "$status" && tr -d '\r' < "$work/glyphs.txt" | grep -qx 'glyphs done'; }; then
    cat "$work/glyphs.txt"
    echo "the cell text's glyphs were not drawn (status $status)"
    exit 1
  fi
}

game_cleanup() { [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true; }

# Starts the program PROGRAM (a path from the work folder's bin) as a player
# would, from beside the data folder, its output going to game_out.txt.
game_launch() {
  cd "$work/bin"
  trap game_cleanup EXIT
  "$wine_run" --state "$state" --capture -- "$1" > game_out.txt 2>&1 &
  game_pid=$!
}

# Waits until a window with the exact name NAME exists and sets window to its
# id; fails when the program ends first or none comes within 60 s.
game_find_window() {
  local bound=60 limit started=$SECONDS
  window=""
  limit=$(within $bound)
  while [ $((SECONDS - started)) -lt "$limit" ]; do
    window=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended before its window '$1' appeared"
    sleep 0.1
  done
  fail "no window named '$1' within $(said $bound)"
}

# Waits until the process PID has ended, at most SECONDS; 1 when it has not.
wait_gone() {
  local started=$SECONDS limit
  limit=$(within "$2")
  while kill -0 "$1" 2>/dev/null && [ $((SECONDS - started)) -lt "$limit" ]; do
    sleep 0.1
  done
  ! kill -0 "$1" 2>/dev/null
}

# Starts the game and waits for its window; sets window and the client
# rectangle's offsets used by shot.
game_start() {
  game_launch ./Moonlitcairn.exe
  game_find_window "$title"
  local geometry width height
  geometry=$(xdotool getwindowgeometry "$window")
  width=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x[0-9]*.*/\1/p')
  height=$(echo "$geometry" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
  edge=$(((width - 320) / 2))
  caption=$((height - 240 - 2 * edge))
}

# The game's 320 x 240 client area, saved as a picture.
shot() {
  bounded 30 import -window "$window" -crop "320x240+${edge}+$((caption + edge))" +repage "$1" ||
    fail "the window was not captured within $(said 30)"
}

# Keys are pressed as a person presses them: the game runs at the display's
# 60 frames a second, so a 100 ms press is seen by 6 frames and repeats only
# when held for 30. What the press did is waited on by its caller.
press() {
  bounded 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1 ||
    bounded 10 xdotool windowfocus "$window" || true
  bounded 10 xdotool keydown --window "$window" "$1" sleep 0.1 keyup --window "$window" "$1" ||
    fail "pressing $1: xdotool did not end within $(said 10)"
}
# Waits until the game's client area shows CONDITION (see key_step.py: battle,
# no-battle, info, or blue or not-blue and points X,Y), at most SECONDS;
# fails with "WHAT was not seen within SECONDS s" otherwise.
#   wait_for SECONDS WHAT CONDITION...
wait_for() {
  local bound=$1 what=$2
  shift 2
  key_step wait "$edge" "$(client_top)" "$bound" "$@" >/dev/null 2>&1 ||
    fail "$what was not seen within $(said "$bound")"
}
# Waits until the map is shown and its fade-in has ended, when the game takes
# keys: the view below the counters is no longer black and is equally bright
# in three frames a third of a second apart (a fade brightens the whole view
# every frame; the walkers change it by a few thousandths). On a busy machine
# the game can take many seconds to load, and keys pressed before are lost.
game_wait_shown() {
  local level last=-100 change steady=0 started=$SECONDS bound=90 limit
  limit=$(within $bound)
  while [ $((SECONDS - started)) -lt "$limit" ]; do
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
  fail "the map was not shown within $(said $bound) (view brightness ${level:-none}/1000)"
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
  local started=$SECONDS out limit
  limit=$(within "$3")
  while [ $((SECONDS - started)) -lt "$limit" ]; do
    out=$(key_step cell "$edge" "$(client_top)" "$work/glyphs.txt" 2>&1) && [ "$out" = "$1 $2" ] && return 0
    sleep 0.2
  done
  fail "the player was not shown on $1,$2 within $(said "$3") (${out:-nothing read})"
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

# Closes the window NAME as its close box would (with --end-box, the message
# box of that caption, whose text goes to box_text), waits for the program to
# end and sets exit_code to its exit code as Windows keeps it. Unless Wine
# killed it after its end, the run's status must be the code's low byte.
# Fails when the program does not end or its status says another code.
exit_code=""
box_text=""
game_end() {
  local ending status=0 bound=60
  ending=$(bounded $bound "$wine_run" --state "$state" --capture -- "$probe" "${2:---end}" "$1" 2>&1 |
    tr -d '\r') || true
  exit_code=$(sed -n 's/^exit \(-\?[0-9]*\)$/\1/p' <<<"$ending")
  box_text=$(sed '/^exit -\?[0-9]*$/d' <<<"$ending" | iconv -f CP932 -t UTF-8 -c)
  [ -n "$exit_code" ] ||
    fail "the program did not end within $(said $bound) of closing '$1' (${ending:-no answer})"
  # The Unix process follows within a second or so.
  wait_gone "$game_pid" 30 || fail "Wine did not end the program's process within $(said 30) of its end"
  wait "$game_pid" || status=$?
  game_pid=""
  trap - EXIT
  [ "$status" -eq $((exit_code & 255)) ] || killed_after_its_end "$status" ||
    fail "the program's exit code was $exit_code but its run ended with status $status"
}

# Fails when an error box is up (naming its text); otherwise closes the game
# as its close box would, waits for it to end (game_end) and collects its
# output; fails when it did not end with code 0.
game_stop() {
  local box status=0
  if ! kill -0 "$game_pid" 2>/dev/null; then
    wait "$game_pid" || status=$?
    game_pid=""
    fail "the game ended before it was closed (status $status)"
  fi
  if xdotool search --name "^ERROR\$" >/dev/null 2>&1; then
    box=$(bounded 30 "$wine_run" --state "$state" --capture -- "$probe" --close-box ERROR 2>&1 |
      iconv -f CP932 -t UTF-8 -c) || true
    fail "an error box was shown: ${box:-its text not read}"
  fi
  game_end "$title"
  game_output=$(tr -d '\r' < "$work/bin/game_out.txt" | iconv -f CP932 -t UTF-8 -c)
  [ "$exit_code" -eq 0 ] || fail "exit code $exit_code"
}

# Says what failed, with the end of the game's output, and ends the check.
fail() { echo "$*"; echo "${game_output:-$(tr -d '\r' < "$work/bin/game_out.txt" | iconv -f CP932 -t UTF-8 -c)}" | tail -n 60; exit 1; }
