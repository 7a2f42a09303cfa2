#!/usr/bin/env bash
# Runs the device scene test's 16-bit case on an X display of its own whose
# one mode has 16-bit colour: Xvfb offers a single mode per display, and the
# test environment's display has 24. The case gets a Wine prefix and server
# of its own beside the shared state (made once, then kept), so that no
# program of the other tests meets the 16-bit display through a shared Wine
# desktop or display settings; PROBE, the window probe, waits for that
# server's desktop first. Fails when the case did not run.
#   device_scene_16bit.sh WINE_RUN WINE_STATE TEST_EXE PROBE
set -euo pipefail
wine_run=$1 shared_state=$2 test_exe=$3 probe=$4
. "$(dirname "$0")/../support/desktop_ready.sh"
state=$shared_state-16bit
mkdir -p "$state"
cp "$shared_state/arch" "$state/arch"

started=$("$(dirname "$wine_run")/start-xvfb.sh" 1024x768x16 /dev/null) || started=""
xvfb_pid=${started% *} display=${started#* }
[ -n "$display" ] || { echo "could not start a 16-bit Xvfb"; exit 1; }
# The prefix's server ends before its display does.
trap 'DISPLAY=$display "$wine_run" --state "$state" --stop || true; kill "$xvfb_pid" 2>/dev/null || true' EXIT

DISPLAY=$display desktop_ready "$wine_run" "$state" "$probe" || exit 1
output=$(DISPLAY=$display "$wine_run" --state "$state" --capture -- "$test_exe" \
  --gtest_filter='DeviceSceneTest.*SixteenBit*' 2>&1) || status=$?
echo "$output"
grep -q '^\[       OK \] DeviceSceneTest\.' <<<"$output" ||
  { echo "the 16-bit case did not pass"; exit 1; }
exit "${status:-0}"
