#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's test environment:
#   wine-run.sh --state DIR [--path WINDIR] [--capture] [--] PROGRAM [ARGS...]
#   wine-run.sh --state DIR --stop
# DIR holds the Wine prefix (made once), the ALSA null-device configuration and
# the Xvfb display started when none is given. The first call sets them up and
# leaves one wineserver running; --stop ends the server and the display.
# DIR/arch says win32 (the default) or win64: a win64 prefix is run by the
# 64-bit loader, called directly because the wine wrapper would pick the
# 32-bit one. A set-up that fails ends the call with a one-line cause.
set -euo pipefail
tools=$(cd "$(dirname "$0")" && pwd)

state="" extra_path="" stop="" capture=""
while [ $# -gt 0 ]; do
  case "$1" in
    --state) state=$2; shift 2 ;;
    --path) extra_path=$2; shift 2 ;;
    --stop) stop=1; shift ;;
    --capture) capture=1; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ -n "$state" ] || { echo "wine-run: --state DIR is required" >&2; exit 2; }
mkdir -p "$state"
state=$(cd "$state" && pwd)

arch=$(cat "$state/arch" 2>/dev/null || echo win32)
case "$arch" in
  win32) loader=/usr/lib/wine/wine ;;
  win64) loader=/usr/lib/wine/wine64; export WINELOADER=$loader ;;
  *) echo "wine-run: $state/arch names '$arch', not win32 or win64" >&2; exit 1 ;;
esac
# The program starts (not the set-up's) go through WINE_RUN_STAND_IN when it
# is set: the check of this script puts a loader there that fails on purpose.
program_loader=${WINE_RUN_STAND_IN:-$loader}
export WINEPREFIX=$state/prefix
export WINEARCH=$arch
export WINEDEBUG=-all
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export ALSA_CONFIG_PATH=$state/asound.conf
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Raise this when make_prefix changes, so existing prefixes are made again.
prefix_version=3

display_alive() {
  [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null
}

if [ -n "$stop" ]; then
  wineserver -k 2>/dev/null || true
  if display_alive; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$state/xvfb.pid" "$state/xvfb.display"
  exit 0
fi

start_display() {
  local started
  started=$("$tools/start-xvfb.sh" 1920x1080x24 "$state/xvfb.log") || {
    why="could not start Xvfb: $(tail -n 1 "$state/xvfb.log" 2>/dev/null)"
    return 1
  }
  echo "${started% *}" > "$state/xvfb.pid"
  echo "${started#* }" > "$state/xvfb.display"
}

# Each step of the set-up that fails leaves its cause in $why.
why=""
reg_add() {
  "$loader" reg add "$@" /f || { why="could not set $1 $3 in the Wine prefix"; return 1; }
}

make_prefix() {
  rm -rf "$WINEPREFIX"
  "$loader" wineboot -i || { why="wineboot could not make the $arch prefix $WINEPREFIX"; return 1; }
  # The Japanese Gothic face the library asks for resolves to IPA Gothic.
  reg_add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /t REG_SZ /d 'IPAGothic' || return 1
  reg_add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS Gothic' /t REG_SZ /d 'IPAGothic' || return 1
  # A crashing test prints its backtrace and ends instead of opening a dialog
  # that nobody will close.
  reg_add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 || return 1
  # With no window manager on the display, Wine waits two seconds for one at
  # every destroyed captioned window; unmanaged windows end at once.
  reg_add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N || return 1
  wineserver -w
  echo "$prefix_version $arch" > "$WINEPREFIX/.ready" || { why="could not write $WINEPREFIX/.ready"; return 1; }
}

set_up() {
  local error
  error=$( { "$loader" --version >/dev/null; } 2>&1 ) ||
    { why="the Wine loader $loader cannot run (${error##*: })"; return 1; }
  if [ "$(cat "$WINEPREFIX/.ready" 2>/dev/null)" != "$prefix_version $arch" ]; then
    make_prefix || return 1
  fi
  # Sound goes to ALSA's null device: DirectSound works with no sound card.
  if [ ! -s "$ALSA_CONFIG_PATH" ]; then
    printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$ALSA_CONFIG_PATH" ||
      { why="could not write the sound configuration $ALSA_CONFIG_PATH"; return 1; }
  fi
  if [ -z "${DISPLAY:-}" ] && ! display_alive; then
    start_display || return 1
  fi
  # One persistent server for the whole run keeps each start fast; the
  # prefix's service processes start here too, with no pipe of a caller.
  # (It fails, harmlessly, when the server already runs.)
  if wineserver -p; then
    "$loader" cmd /c exit 0 || "$loader" cmd /c exit 0 ||
      { why="Wine cannot start a program in $WINEPREFIX"; return 1; }
  fi
}

# Whatever starts here outlives this call (Xvfb, the server), so it must hold
# neither the lock nor the caller's output pipes, or ctest would wait on it.
# Its output goes to a log file that is named when the set-up fails.
set_up_ok=1
{
  flock 9
  set_up </dev/null >>"$state/setup.log" 2>&1 9>&- || set_up_ok=""
} 9>"$state/lock"
if [ -z "$set_up_ok" ]; then
  echo "wine-run: ${why:-the Wine set-up failed} (log: $state/setup.log)" >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ]; then
  DISPLAY=$(cat "$state/xvfb.display")
  export DISPLAY
fi
[ -n "$extra_path" ] && export WINEPATH="$extra_path"

# Whether the program file $1 starts at the start mark's entry (see
# tools/start_mark): its entry point lies in the section named .stmark.
carries_start_mark() {
  [ -f "$1" ] || return 1
  local -a b
  read -ra b < <(od -An -v -tu1 -N 4096 "$1" | tr -s ' \n' ' ')
  local n=${#b[@]} pe count table entry i at start size
  # little-endian numbers of the headers: le OFFSET BYTES
  le() { local v=0 k; for ((k = $2 - 1; k >= 0; k--)); do v=$((v * 256 + b[$1 + k])); done; echo "$v"; }
  [ "$n" -ge 64 ] && [ "${b[*]:0:2}" = "77 90" ] || return 1
  pe=$(le 60 4)
  [ $((pe + 24)) -le "$n" ] && [ "${b[*]:pe:4}" = "80 69 0 0" ] || return 1
  count=$(le $((pe + 6)) 2)
  table=$((pe + 24 + $(le $((pe + 20)) 2)))
  entry=$(le $((pe + 40)) 4)
  for ((i = 0; i < count; i++)); do
    at=$((table + 40 * i))
    [ $((at + 40)) -le "$n" ] || return 1
    # the eight bytes of the name ".stmark"
    [ "${b[*]:at:8}" = "46 115 116 109 97 114 107 0" ] || continue
    size=$(le $((at + 8)) 4)
    start=$(le $((at + 12)) 4)
    [ "$entry" -ge "$start" ] && [ "$entry" -lt $((start + size)) ]
    return
  done
  return 1
}

# A program that crashes ends through Wine's debugger with an exit code. A
# start can also end before the program was reached at all (Wine's loader
# failing now and then on a loaded machine, or Wine's own process dying by a
# signal); only such a start is made again, and only when that is known: the
# program carries the start mark's entry, which creates the file named by
# OMBREL_START_MARK before anything of the program runs, the start ended
# with a failure, wrote nothing (so --capture is needed to know) and left no
# mark. A program that fails by itself, even silently, has made its mark.
marked=""
carries_start_mark "$1" && marked=1
child="" stopping=""
trap 'stopping=1; [ -n "$child" ] && kill -TERM "$child" 2>/dev/null' TERM INT
# With --capture the program writes into a file that is shown when it ends:
# Wine starts helper processes (the desktop, device services) from whichever
# program first needs them, and they would keep the caller's pipe open long
# after the program itself has ended.
run_wine() {
  local mark_dir=""
  reached=""
  if [ -n "$marked" ]; then
    mark_dir=$(mktemp -d "$state/start.XXXXXX")
    export OMBREL_START_MARK="Z:$mark_dir/reached"
  fi
  start_program "$@"
  if [ -n "$mark_dir" ]; then
    [ -e "$mark_dir/reached" ] && reached=1
    rm -rf "$mark_dir"
  fi
}
start_program() {
  if [ -n "$capture" ]; then
    local out tailer
    out=$(mktemp "$state/output.XXXXXX")
    "$program_loader" "$@" >"$out" 2>&1 </dev/null &
    child=$!
    # The file is shown as it grows, so that a program that hangs until the
    # caller's time limit kills this script has shown how far it got.
    tail -n +1 -s 0.2 -f --pid="$child" "$out" &
    tailer=$!
    status=0
    wait "$child" || status=$?
    if kill -0 "$child" 2>/dev/null; then wait "$child" || status=$?; fi
    wait "$tailer" || true
    # A program that crashed has had its backtrace printed by Wine's debugger;
    # the code it then ends with is now and then 0, which would read as a pass.
    if [ "$status" -eq 0 ] && grep -aq '^Unhandled exception: ' "$out"; then
      echo "wine-run: the program crashed (an unhandled exception) but ended with code 0" >&2
      status=1
    fi
    wrote=""
    [ -s "$out" ] && wrote=1
    rm -f "$out"
    return
  fi
  "$program_loader" "$@" &
  child=$!
  status=0
  wait "$child" || status=$?
  # a trapped signal interrupts the first wait; collect the real status
  if kill -0 "$child" 2>/dev/null; then wait "$child" || status=$?; fi
  wrote=unknown
}
never_reached() {
  [ -n "$marked" ] && [ -z "$reached" ] && [ "$status" -ne 0 ] && [ -z "$wrote" ] && [ -z "$stopping" ]
}
how_it_ended() {
  if [ "$status" -gt 128 ]; then
    echo "ended by signal $((status - 128))"
  else
    echo "ended with status $status"
  fi
}
# A failure that leaves no other trace names its status, so that a run that
# ended before its program wrote anything still says how it ended.
say_silent_failure() {
  [ -n "$capture" ] && [ "$status" -ne 0 ] && [ -z "$wrote" ] || return 0
  if [ "$status" -gt 128 ]; then
    echo "wine-run: $1 wrote nothing; Wine ended by signal $((status - 128))" >&2
  else
    echo "wine-run: $1 wrote nothing and ended with status $status" >&2
  fi
}
wrote=""
run_wine "$@"
if never_reached; then
  echo "wine-run: $1 $(how_it_ended) before its entry point ran; starting it once more" >&2
  run_wine "$@"
fi
say_silent_failure "$1"
exit "$status"
