#!/usr/bin/env bash
# scripts/run.sh as a user runs it from a terminal without a display: a task typed with Enter just
# before Ctrl+C, a TERM or the terminal's close is in the knowledge base at the next start and no Wine
# server of the run is left, a second run.sh while one runs hands its start over and returns, leaving
# the first running with what was typed into it, and a program that holds the end back is stopped by
# the next Ctrl+C.
# The runs use a Wine prefix and knowledge base of their own (QOV_RUN_ROOT): the test run's own Wine
# server and prefix are left alone. The prefix is kept for the next test run, whose starts are then
# quicker.
# run_test.sh <source tree> <x86_64 build tree> <driver .exe>
set -euo pipefail
top=$1 build=$2 driver=$3
root="$build/run-script"
export QOV_BUILD_ROOT
QOV_BUILD_ROOT=$(dirname "$build")
export QOV_RUN_ROOT="$root" QOV_NO_SETUP=1 QOV_RUN_WAIT=60
export WINEPREFIX="$root/wineprefix" WINEDEBUG=-all
unset DISPLAY DISPLAY_FOR_TESTS QOV_WINEPREFIX
wine64=/usr/lib/wine/wine64
kb="$root/knowledge-base"
rm -rf "$kb" "$root"/run-*.log
mkdir -p "$root"

fail() {
  echo "FAIL: $*" >&2
  for f in "$root"/run-*.log; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; } >&2; done
  exit 1
}

# Waits up to $2 tenths of a second for the command in $1 to succeed.
wait_until() {
  local i
  for ((i = 0; i < $2; i++)); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

starts=()
cleanup() {
  local p
  for p in "${starts[@]}"; do kill -TERM -- "-$p" 2>/dev/null || true; done
  for p in "${starts[@]}"; do wait_until "! kill -0 $p 2>/dev/null" 100 || kill -KILL -- "-$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# Each run.sh in a process group of its own, as a terminal's job: the group gets the Ctrl+C. (Without
# job control a background job would ignore SIGINT, and so would its traps.)
set -m
# run_pid: what the test started (run.sh, or the terminal it runs in); run_sh: run.sh itself.
start_run() {
  local log="$root/run-$1.log"
  if [ "${2:-}" = terminal ]; then
    # In a terminal of its own (a pseudo-terminal), which the test closes as a user closes its window.
    script -qfec "bash '$top/scripts/run.sh'" /dev/null >"$log" 2>&1 </dev/null &
  else
    bash "$top/scripts/run.sh" >"$log" 2>&1 </dev/null &
  fi
  run_pid=$!
  starts+=("$run_pid")
  wait_until "grep -q 'QovTasks is running' '$log' || ! kill -0 $run_pid 2>/dev/null" 1800 ||
    fail "run.sh $1 did not start QovTasks in time"
  kill -0 "$run_pid" 2>/dev/null || fail "run.sh $1 ended before QovTasks was running"
  run_display=$(sed -n 's/.*own Xvfb display \(:[0-9]*\).*/\1/p' "$log")
  [ -n "$run_display" ] || fail "run.sh $1 named no display"
  read -r run_sh _ <"$root/wineprefix/.qov-run" || fail "run.sh $1 left no record of its run"
  # In a terminal, run.sh leads a session of its own: the clean-up reaches it by its group.
  [ "$run_sh" = "$run_pid" ] || starts+=("$run_sh")
}
# Whether a Wine server of the runs' prefix is running.
server_left() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2>/dev/null)" = wineserver ] &&
      tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$root/wineprefix" && return 0
  done
  return 1
}
# run.sh ended within 60 s of how it was stopped ($1), and took its Wine server with it.
expect_ended() {
  wait_until "! kill -0 $run_sh 2>/dev/null" 600 || fail "run.sh did not end within 60 s of $1"
  wait_until "! server_left" 100 || fail "a Wine server of the run is left running after $1"
}
# Ctrl+C as a terminal sends it.
interrupt_run() {
  kill -INT -- "-$run_pid"
  expect_ended Ctrl+C
  local status=0
  wait "$run_pid" || status=$?
  [ "$status" = 0 ] || fail "run.sh ended with $status after Ctrl+C"
}
driver() { DISPLAY="$run_display" "$wine64" "$driver" "$@" </dev/null; }
stored() { driver tasks "Z:${kb//\//\\}\\" | tr -d '\r'; }

start_run first
driver type "Typed just before Ctrl+C" || fail "could not type into the first run's window"
interrupt_run

start_run second
tasks=$(stored) || fail "the base could not be read"
grep -qx "Typed just before Ctrl+C" <<<"$tasks" || fail "the task typed before Ctrl+C is not stored; stored: $tasks"
driver type "Typed before a second run.sh" || fail "could not type into the second run's window"

status=0
timeout 60 bash "$top/scripts/run.sh" >"$root/run-handover.log" 2>&1 </dev/null || status=$?
[ "$status" = 0 ] || fail "the second run.sh ended with $status"
grep -q 'already running' "$root/run-handover.log" || fail "the second run.sh did not say it hands over"
kill -0 "$run_pid" 2>/dev/null || fail "the first run.sh ended when the second one started"
interrupt_run

start_run third
tasks=$(stored) || fail "the base could not be read"
for task in "Typed just before Ctrl+C" "Typed before a second run.sh"; do
  grep -qx "$task" <<<"$tasks" || fail "\"$task\" is not stored; stored: $tasks"
done

# A text the program refuses (another task of its level has it) holds the end back, and run.sh says
# so and waits; the next Ctrl+C stops the program anyway.
driver type "Typed before a second run.sh" && fail "the program took a text that another task has"
kill -INT -- "-$run_pid"
wait_until "grep -q 'did not let the session end' '$root/run-third.log'" 300 || fail "run.sh did not say the end was held"
kill -0 "$run_pid" 2>/dev/null || fail "run.sh ended though the program held the end back"
kill -INT -- "-$run_pid"
expect_ended "the second Ctrl+C"

# The other ways a terminal stops what runs in it: a kill (TERM, to run.sh alone, as kill and
# timeout send it), and the terminal's window closed (its pseudo-terminal hangs up: HUP to run.sh's
# session, which can no longer write to it).
for stop in TERM HUP; do
  if [ "$stop" = HUP ]; then start_run "$stop" terminal; else start_run "$stop"; fi
  driver type "Typed just before $stop" || fail "could not type into the window of the run stopped by $stop"
  if [ "$stop" = HUP ]; then
    kill -KILL "$run_pid"
  else
    kill -TERM "$run_pid"
  fi
  expect_ended "$stop"
  status=0
  wait "$run_pid" || status=$?
  [ "$stop" = HUP ] || [ "$status" = 0 ] || fail "run.sh ended with $status after $stop"
done

start_run last
tasks=$(stored) || fail "the base could not be read"
for stop in TERM HUP; do
  grep -qx "Typed just before $stop" <<<"$tasks" || fail "the task typed before $stop is not stored; stored: $tasks"
done
interrupt_run
echo "run.sh: Ctrl+C, TERM and a closed terminal store what was typed and stop Wine, a second start hands" \
  "over, a held end gives way to a second Ctrl+C"
