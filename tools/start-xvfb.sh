#!/usr/bin/env bash
# Starts Xvfb on a display it finds free itself and prints "PID :N" once the
# display accepts connections. Xvfb takes a display through its own lock file,
# so test environments started at the same moment never share one: a look at
# the socket files before starting could not tell whose server had answered,
# and two environments took one display, until one's stop closed it under the
# other's programs.
#   start-xvfb.sh SCREEN LOG      (SCREEN as WIDTHxHEIGHTxDEPTH)
set -euo pipefail
screen=$1 log=$2
number=$(mktemp)
trap 'rm -f "$number"' EXIT
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$number" >"$log" 2>&1 </dev/null &
pid=$!
for _ in $(seq 1 200); do
  [ -s "$number" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if [ -s "$number" ] && kill -0 "$pid" 2>/dev/null; then
  echo "$pid :$(tr -dc 0-9 <"$number")"
  exit 0
fi
kill "$pid" 2>/dev/null || true
exit 1
