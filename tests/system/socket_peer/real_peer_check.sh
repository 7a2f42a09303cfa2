#!/usr/bin/env bash
# Starts the host-side socket peer, runs the Windows client against it over
# loopback, and ends the peer:
#   real_peer_check.sh PEER WINE_RUN WINE_STATE DEPS_PATH CLIENT PROBE
# The client runs under a Wine server of its own (a prefix beside the shared
# one, made once, then kept): each of its 400,000 socket events is a message
# through the server, and a shared server would keep every other test's
# windows waiting for minutes. It has an X display of its own too, so that
# its window, desktop settings and input touch nothing of the other tests'
# and it can run beside them. PROBE, the window probe, waits for the new
# server's desktop first.
set -euo pipefail
unset DISPLAY
peer=$1 wine_run=$2 shared_state=$3 deps_path=$4 client=$5 probe=$6
. "$(dirname "$0")/../../support/desktop_ready.sh"
state=$shared_state-socket-peer
mkdir -p "$state"
cp "$shared_state/arch" "$state/arch" 2>/dev/null || true
work=$(mktemp -d)
port_file=$work/port
"$peer" "$port_file" 560 &
peer_pid=$!
trap 'kill "$peer_pid" 2>/dev/null || true; wait "$peer_pid" 2>/dev/null || true; rm -rf "$work"
      "$wine_run" --state "$state" --stop || true' EXIT
for _ in $(seq 1 100); do
  [ -s "$port_file" ] && break
  kill -0 "$peer_pid" 2>/dev/null || { echo "real_peer_check: the peer did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$port_file" ] || { echo "real_peer_check: the peer wrote no port" >&2; exit 1; }
OMBREL_SOCKET_PEER_PORT=$(cat "$port_file")
export OMBREL_SOCKET_PEER_PORT
desktop_ready "$wine_run" "$state" "$probe" || exit 1
status=0
"$wine_run" --state "$state" --path "$deps_path" --capture -- "$client" || status=$?
exit "$status"
