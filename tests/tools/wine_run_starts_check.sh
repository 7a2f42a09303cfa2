#!/usr/bin/env bash
# Which failed starts wine-run.sh makes once more: only one that provably
# never reached the program (it carries the start mark's entry, failed, wrote
# nothing and made no mark). Each case puts a stand-in before Wine's loader
# that follows a plan, one step per start of the program: "exit N" ends at
# once with N without starting anything (a start that failed before the
# program's entry point), "run" starts the program, "run then N" starts it and
# then ends with N whatever it did (Wine's own process dying after the
# program ran).
#   wine_run_starts_check.sh WINE_RUN WINE_STATE PROBE_EXE
set -euo pipefail
wine_run=$1 state=$2 probe=$3

case "$(cat "$state/arch" 2>/dev/null || echo win32)" in
  win64) loader=/usr/lib/wine/wine64 ;;
  *) loader=/usr/lib/wine/wine ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The set-up (prefix, display, server) is made before the stand-in is used.
"$wine_run" --state "$state" -- cmd /c exit 0 >/dev/null 2>&1 || true

cat > "$work/stand-in" <<STAND_IN
#!/usr/bin/env bash
step=\$(head -n 1 "$work/plan")
sed -i 1d "$work/plan"
echo "\$step" >> "$work/starts"
case "\$step" in
  "exit "*) exit "\${step#exit }" ;;
  "run then "*) "$loader" "\$@" || true; exit "\${step#run then }" ;;
  run) exec "$loader" "\$@" ;;
  *) echo "stand-in: no step left in the plan" >&2; exit 70 ;;
esac
STAND_IN
chmod +x "$work/stand-in"

# A program of the prefix without the entry: Wine's own command interpreter.
unmarked="$state/prefix/drive_c/windows/system32/cmd.exe"

failures=0
# name | plan (steps by ";") | capture or not | program and arguments |
# expected status | expected starts | what the output must hold ("" for
# nothing said about a second start)
cases=(
  "failed before the entry|exit 1;run|capture|$probe pass|0|2|ended with status 1 before its entry point ran; starting it once more"
  "Wine died before the entry|exit 139;run|capture|$probe pass|0|2|ended by signal 11 before its entry point ran; starting it once more"
  "failed twice before the entry|exit 1;exit 1;run|capture|$probe pass|1|2|ended with status 1 before its entry point ran; starting it once more"
  "the program failed silently|run|capture|$probe silent|3|1|"
  "Wine died after a silent program|run then 139|capture|$probe silent|139|1|"
  "Wine died after the program wrote|run then 135|capture|$probe pass|135|1|"
  "a program without the entry|exit 1;run|capture|$unmarked /c exit 0|1|1|"
  "output not captured|exit 1;run|direct|$probe pass|1|1|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name plan mode program expected_status expected_starts said <<<"$entry"
  tr ';' '\n' <<<"$plan" > "$work/plan"
  : > "$work/starts"
  options=(--state "$state")
  [ "$mode" = capture ] && options+=(--capture)
  read -ra command <<<"$program"
  status=0
  WINE_RUN_STAND_IN=$work/stand-in "$wine_run" "${options[@]}" -- "${command[@]}" > "$work/out" 2>&1 || status=$?
  starts=$(wc -l < "$work/starts")
  problem=""
  [ "$status" = "$expected_status" ] || problem+=" status $status, not $expected_status;"
  [ "$starts" = "$expected_starts" ] || problem+=" $starts start(s), not $expected_starts;"
  if [ -n "$said" ]; then
    grep -qF "$said" "$work/out" || problem+=" no \"$said\";"
  elif grep -q "starting it once more" "$work/out"; then
    problem+=" it said it started the program once more;"
  fi
  if [ "$expected_status" = 0 ] && ! grep -q "start mark before static construction: yes" "$work/out"; then
    problem+=" the mark was not made before static construction;"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $name:$problem output:"
    sed 's/^/  | /' "$work/out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done
[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
