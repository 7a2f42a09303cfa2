#!/usr/bin/env bash
# Starts window_probe under Wine with the library's default renderer choice
# (the Direct3D device where one can be made), lets it draw and present its
# two boxes, captures the window from outside until it shows the frame the
# probe says it has presented, checks the colours and closes it.
#   window_draw_check.sh WINE_RUN WINE_STATE PROBE_EXE ARTIFACT_DIR
set -euo pipefail
wine_run=$1 state=$2 probe=$3 artifacts=$4
title="OmbrelDraw-$$"
"$wine_run" --state "$state" -- cmd /c exit 0 >/dev/null 2>&1 || true
if [ -z "${DISPLAY:-}" ]; then
  DISPLAY=$(cat "$state/xvfb.display")
fi
export DISPLAY

# The probe's output goes to a file, read while it runs.
output=$(mktemp)
"$wine_run" --state "$state" -- "$probe" --draw "$title" > "$output" 2>&1 &
probe_pid=$!
cleanup() { kill "$probe_pid" 2>/dev/null || true; rm -f "$output"; }
trap cleanup EXIT

window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$probe_pid" 2>/dev/null || { echo "probe ended before its window appeared"; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "no window titled $title"; exit 1; }
# The window appears as the library starts, its first frame only once the
# device is made, which takes seconds on a busy machine.
until grep -q '^presented' "$output"; do
  kill -0 "$probe_pid" 2>/dev/null || { echo "probe ended before it presented a frame"; cat "$output"; exit 1; }
  sleep 0.1
done

geometry=$(xdotool getwindowgeometry "$window")
width=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x[0-9]*.*/\1/p')
height=$(echo "$geometry" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
border_x=$((width - 640)) border_y=$((height - 480))
edge=$((border_x / 2)) caption=$((border_y - border_x))
mkdir -p "$artifacts"
shot="$artifacts/main_window_drawn_320x240_scale2.png"

# The screen is shown at scale 2: the red quarter covers 320 x 240 of the
# window, the green rest the remainder.
points=("100 100 200,40,40" "318 238 200,40,40" "322 100 30,160,90" "500 400 30,160,90")
mismatches=""
capture_and_check() {
  import -window "$window" -crop "640x480+${edge}+$((caption + edge))" +repage "$shot"
  local point x y want got
  mismatches=""
  for point in "${points[@]}"; do
    read -r x y want <<<"$point"
    got=$(convert "$shot" -format "%[fx:int(255*p{$x,$y}.r)],%[fx:int(255*p{$x,$y}.g)],%[fx:int(255*p{$x,$y}.b)]" info:)
    [ "$got" = "$want" ] || mismatches+="window pixel ($x, $y) is $got, expected $want"$'\n'
  done
  [ -z "$mismatches" ]
}
# A presented frame reaches the window a moment later (Wine's Direct3D draws
# it on a thread of its own): captured until it shows, for at most 30 s.
deadline=$((SECONDS + 30))
until capture_and_check; do
  [ "$SECONDS" -lt "$deadline" ] || break
  kill -0 "$probe_pid" 2>/dev/null || break
  sleep 0.2
done
failed=0
[ -z "$mismatches" ] || { printf '%s' "$mismatches"; failed=1; }

# Closed as its close box would; the closer waits for the program to end and
# gives its exit code as Windows keeps it.
ending=$("$wine_run" --state "$state" --capture -- "$probe" --end "$title" 2>&1) || true
for _ in $(seq 1 300); do
  kill -0 "$probe_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$probe_pid" 2>/dev/null; then
  echo "the program did not end after its window was closed"
  exit 1
fi
status=0
wait "$probe_pid" || status=$?
trap - EXIT
rm -f "$output"
code=$(sed -n 's/^exit \(-\?[0-9]*\).*/\1/p' <<<"$ending")
# PumpMessages' -1 is the exit code; 5 would mean no device was made. The
# shell sees -1 as 255, or 137 when Wine's server killed the Unix process the
# program left behind after its last thread had ended.
if [ "$code" != "-1" ]; then
  echo "probe exit code ${code:-unknown} (status $status), expected PumpMessages' -1"
  echo "$ending"
  exit 1
fi
if [ "$status" -ne 255 ] && [ "$status" -ne 137 ]; then
  echo "probe status $status, expected 255 (exit code -1) or 137 (killed after its end)"
  exit 1
fi
[ "$failed" -eq 0 ] || exit 1
echo "the window shows the presented frame"
