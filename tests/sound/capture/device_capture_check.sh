#!/usr/bin/env bash
# Records what the library's DirectSound output really plays: starts a
# PulseAudio server of its own with a null sink, records the sink's monitor
# with parec while the probe plays in real time under Wine, then has the
# probe compare the recording with the sound. A recording during which the
# server ran out of the probe's data is judged only for stale data and made
# again, up to five times. The last recording is kept as a WAV under the
# artefacts folder, beside the server's log.
#   device_capture_check.sh WINE_RUN WINE_STATE PROBE ARTIFACT_DIR
set -euo pipefail
wine_run=$1 wine_state=$2 probe=$3 artifacts=$4
for tool in pulseaudio parec pactl sox chrt; do
  command -v "$tool" >/dev/null || { echo "device capture: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$artifacts"
work=$(mktemp -d /tmp/ombrel-capture.XXXXXX)
server_pid="" record_pid="" wineserver_pid=""
cleanup() {
  # The server's log tells what the device did during each recording.
  cp "$work/server.log" "$artifacts/device_capture_server.log" 2>/dev/null || true
  [ -n "$wineserver_pid" ] && chrt -o -p 0 "$wineserver_pid" 2>/dev/null || true
  [ -n "$record_pid" ] && kill "$record_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A server no one else uses: its own home, runtime folder and socket. Its sink
# does not rewind: a rewind renders again what the monitor has already
# recorded, and the recording loses stretches of it. Its log at debug level
# names every underrun of a stream.
export HOME=$work XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config
export PULSE_SERVER=unix:$work/native
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  --log-level=debug --log-time=1 --log-target=file:"$work/server.log" \
  --load="module-native-protocol-unix socket=$work/native auth-anonymous=1" \
  --load="module-null-sink sink_name=capture rate=44100 channels=2 format=s16le norewinds=1" \
  </dev/null >/dev/null 2>&1 &
server_pid=$!
for i in $(seq 1 100); do
  pactl list short sinks 2>/dev/null | grep -q capture && break
  kill -0 "$server_pid" 2>/dev/null || { echo "device capture: the sound server ended" >&2; cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
pactl list short sinks | grep -q capture || { echo "device capture: no null sink" >&2; exit 1; }
pactl set-default-sink capture

# The device's own threads must not be what loses data: the sound server's
# main thread, the Wine server and the probe with every thread of Wine's mixer
# in it run at real-time priority for the length of the check (the priority
# the platform gives its audio threads, which Wine cannot take here by
# itself). The Wine server is shared with the other tests and gets its
# priority back at the end.
chrt -r -p 10 "$server_pid" >/dev/null ||
  { echo "device capture: cannot give the sound server real-time priority" >&2; exit 1; }
# The Wine set-up (server, display) is made first, at its own priority.
"$wine_run" --state "$wine_state" --capture cmd /c exit 0
# The analyser must pass made recordings of what the device may do and fail
# made recordings of faults before it judges a real one.
"$wine_run" --state "$wine_state" --capture "$probe" check
# The prefix's server works in a folder named by the prefix's device and inode.
prefix_dir=$(cd "$wine_state/prefix" && pwd)
server_dir=$(printf 'server-%x-%x' "$(stat -c %d "$prefix_dir")" "$(stat -c %i "$prefix_dir")")
for pid in /proc/[0-9]*; do
  cwd=$(readlink "$pid/cwd" 2>/dev/null) || continue
  [ "${cwd##*/}" = "$server_dir" ] && wineserver_pid=${pid#/proc/} && break
done
[ -n "$wineserver_pid" ] || { echo "device capture: no Wine server works in $server_dir" >&2; exit 1; }
chrt -r -p 10 "$wineserver_pid" >/dev/null ||
  { echo "device capture: cannot give the Wine server real-time priority" >&2; exit 1; }

# When the probe's stream runs dry, the sink plays silence until data comes
# again, and the sound goes on at the frame that was due: time put in by the
# device, not by the library, whose ring goes on looping (stale data) however
# late its refill. The server names each such underrun in its log
# ("Implicit underrun of 'NAME'", logged when the stream's queue empties
# while it plays), so a recording with one is inconclusive: it fails the
# check only when it holds stale data, which no underrun makes, and is made
# again otherwise. One without any is judged whole: a device never skips
# sound, so there a dropped stretch of any length is the library's.
# underruns FIRST_LINE: the underruns of the probe's streams that the server
# logged from that line of its log on; nothing when it logged no stream of the
# probe's at all (then its log cannot tell).
probe_name=${probe##*/}
underruns() {
  tail -n +"$1" "$work/server.log" | awk -v app="$probe_name" -v q="'" '
    /sink-input\.c: Created input / {
      created = $0; sub(/^[^"]*"/, "", created); sub(/" on .*$/, "", created) }
    /sink-input\.c: +application\.name = / && created != "" {
      if (index($0, "\"" app "\"")) { ours[created] = 1; seen = 1 }
      created = "" }
    /Implicit underrun of / {
      name = $0; sub(/^.*Implicit underrun of /, "", name); gsub(q, "", name)
      if (name in ours) ++count }
    END { if (seen) print count + 0 }'
}

attempts=5
for attempt in $(seq 1 "$attempts"); do
  first_line=$(awk 'END { print NR + 1 }' "$work/server.log")
  parec -d capture.monitor --format=s16le --rate=44100 --channels=2 --latency-msec=20 \
    > "$work/recording.raw" 2>"$work/parec.log" &
  record_pid=$!
  sleep 0.5
  # Wine's stream asks the server for 30 ms of queue; a client held up any
  # longer, as beside busy processes, leaves the sink without data. With half
  # a second queued the server reported no underrun in recordings beside four
  # busy processes that otherwise had 13 to 46 each.
  PULSE_LATENCY_MSEC=500 chrt -r 10 "$wine_run" --state "$wine_state" --capture "$probe" play
  sleep 0.5
  kill "$record_pid" 2>/dev/null || true
  wait "$record_pid" 2>/dev/null || true
  record_pid=""
  sox -t raw -r 44100 -c 2 -b 16 -e signed-integer "$work/recording.raw" \
    "$artifacts/device_capture.wav"
  count=$(underruns "$first_line")
  if [ -z "$count" ]; then
    echo "device capture: the sound server's log names no stream of $probe_name" >&2
    exit 1
  fi
  if [ "$count" -eq 0 ]; then
    echo "recording $attempt of $attempts: the sound server reported no underrun of the probe's stream"
    status=0
    "$wine_run" --state "$wine_state" --capture "$probe" analyse clean "$work/recording.raw" ||
      status=$?
    exit "$status"
  fi
  echo "recording $attempt of $attempts: the sound server reported $count underruns of the probe's stream; inconclusive, what it holds:"
  if ! "$wine_run" --state "$wine_state" --capture "$probe" analyse inconclusive "$work/recording.raw"; then
    echo "device capture: FAIL: recording $attempt holds stale data, which no underrun makes" >&2
    exit 1
  fi
done
echo "device capture: FAIL: the sound server reported underruns of the probe's stream in all $attempts recordings" >&2
exit 1
