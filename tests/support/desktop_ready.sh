# Sourced by the checks that run programs under a Wine server of their own.
# desktop_ready WINE_RUN STATE PROBE waits until the server's desktop is up,
# running "PROBE --desktop" (the window probe) until it makes a window, at
# most 60 s: Wine gives a program whose desktop did not come up within its
# own 10 s wait a display driver that makes no window, for the program's
# whole life, so the first program of a new server on a busy machine must
# not be the one under test. Fails, saying so, when the desktop never came.
desktop_ready() {
  local wine_run=$1 state=$2 probe=$3 started=$SECONDS out
  while :; do
    # Wine's kill of a process slow to go after its end (137) leaves what it
    # printed, so the printed line decides, not the status.
    out=$("$wine_run" --state "$state" --capture -- "$probe" --desktop 2>&1 | tr -d '\r') || true
    grep -qx 'desktop ready' <<<"$out" && return 0
    if [ $((SECONDS - started)) -ge 60 ]; then
      echo "Wine's desktop in $state did not come up within 60 s: ${out:-the probe printed nothing}"
      return 1
    fi
    sleep 1
  done
}
