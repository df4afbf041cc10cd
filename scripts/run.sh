#!/usr/bin/env bash
# Starts the program: installs what is missing, builds the x86_64 program when needed and runs
# QovTasks.exe under Wine on a local knowledge base kept in the build tree (made on the first start,
# reused after). It uses the display in DISPLAY; without one it starts its own Xvfb, says so, and
# once the program's first todo window is on that screen (at most QOV_RUN_WAIT seconds, 60 by
# default) writes a PNG picture of it to a file it names. It runs until the program's Exit, Ctrl+C,
# a TERM or its terminal's close, which end the program as Windows ends a session (what was typed is
# stored first; a program that holds the end back at a Ctrl+C keeps running until the next one), then
# stops its Wine server and display. Started again while it runs, it hands its start to the running
# program and returns.
# QOV_RUN_ROOT=<folder> keeps the knowledge base, the screenshot and the Wine prefix there instead
# (the tests run it so, beside their own prefix).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export QOV_BUILD_ROOT=${QOV_BUILD_ROOT:-$top/build}
mkdir -p "$QOV_BUILD_ROOT"
QOV_BUILD_ROOT=$(cd "$QOV_BUILD_ROOT" && pwd)

build="$QOV_BUILD_ROOT/x86_64"
program="$build/QovTasks/QovTasks.exe"
kb="$build/knowledge-base"
shots="$build/screenshots"
if [ -n "${QOV_RUN_ROOT:-}" ]; then
  mkdir -p "$QOV_RUN_ROOT"
  QOV_RUN_ROOT=$(cd "$QOV_RUN_ROOT" && pwd)
  kb="$QOV_RUN_ROOT/knowledge-base"
  shots="$QOV_RUN_ROOT/screenshots"
  export QOV_WINEPREFIX="$QOV_RUN_ROOT/wineprefix"
fi
shot="$shots/run.png"
wait_s=${QOV_RUN_WAIT:-60}
# Wine shows the Unix root as drive Z:.
winpath() { local p="${1//\//\\}"; printf 'Z:%s' "$p"; }

. "$top/scripts/wine-env.sh"
mkdir -p "$WINEPREFIX"
# The run that owns this prefix: "<pid of its run.sh> <display, or - until its Wine runs>".
state="$WINEPREFIX/.qov-run"
running_pid="" running_display=""
read_running() {
  running_pid="" running_display=""
  local p d
  read -r p d <"$state" 2>/dev/null || return 1
  # A run broken off by a kill leaves its line behind; a pid taken since by another program is no run.
  if [ "$p" = "$$" ] || ! kill -0 "$p" 2>/dev/null || ! grep -qa 'run\.sh' "/proc/$p/cmdline" 2>/dev/null; then
    return 1
  fi
  running_pid=$p running_display=$d
}
claim() { (set -o noclobber; echo "$$ -" >"$state") 2>/dev/null; }

hand_over() {
  # The running one's Wine server holds the program: starting another would stop it (wine-env
  # kills a server it finds), so this start goes to that program, which shows its windows.
  local waited=0
  while [ "$running_display" = - ]; do
    if [ "$waited" -ge "$((wait_s * 10))" ] || ! read_running; then
      echo "run: the run.sh that started before this one has not started QovTasks; try again once it has" >&2
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  echo "run: QovTasks is already running (run.sh $running_pid, display $running_display); this start goes to it"
  status=0
  DISPLAY="$running_display" "$QOV_WINE64" "$program" "/DatabasePath=$(winpath "$kb/")" </dev/null || status=$?
  [ "$status" = 0 ] || echo "run: the running QovTasks did not take this start (exit code $status)" >&2
  exit "$status"
}

until claim; do
  if read_running; then hand_over; fi
  rm -f "$state"
done

pid=""
ended=0
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  qov_wine_stop
  read_running || rm -f "$state"
}
trap cleanup EXIT
# Ctrl+C, a kill (TERM) and a closed terminal (HUP) end the program as the end of a Windows session
# does: it stores its lists, and then it is stopped. A program that refuses (a text it cannot store)
# keeps running after a first Ctrl+C; the next one asks again and stops it either way. After TERM or
# HUP nobody is there to ask again: what could be stored is, and it is stopped.
interrupted=0
on_stop() {
  local signal=$1 code=$2
  # A closed terminal takes no more output: a failed write would end this script before the program.
  [ "$signal" != HUP ] || exec >/dev/null 2>&1
  [ -n "$pid" ] || exit "$code"
  interrupted=$((interrupted + 1))
  echo "run: ending QovTasks as Windows ends a session: it stores its lists first"
  if "$QOV_WINE64" wineboot --end-session </dev/null >/dev/null 2>&1; then
    ended=1
  elif [ "$signal" = INT ] && [ "$interrupted" = 1 ]; then
    echo "run: QovTasks did not let the session end (its balloon says why) and keeps running; end it from" \
      "the tray's Exit, or press Ctrl+C again to store what it can and stop it" >&2
  else
    echo "run: QovTasks is stopped without what it could not store (its log names it)" >&2
    exit "$code"
  fi
}
trap 'on_stop INT 130' INT
trap 'on_stop TERM 143' TERM
trap 'on_stop HUP 129' HUP

[ "${QOV_NO_SETUP:-0}" = 1 ] || "$top/scripts/setup.sh"
QOV_ARCHS=x86_64 QOV_TARGETS="QovTasks qov_screenshot" "$top/scripts/build.sh"
mkdir -p "$kb" "$shots"

own_display=1
if [ -n "${DISPLAY:-}" ]; then
  export DISPLAY_FOR_TESTS="$DISPLAY"
  own_display=0
fi

qov_wine_start
echo "$$ $DISPLAY" >"$state"
if [ "$own_display" = 1 ]; then
  echo "run: no display found: QovTasks runs on its own Xvfb display $DISPLAY"
fi
echo "run: knowledge base $kb"
# In a session of its own: the terminal's Ctrl+C reaches this script, which ends the program itself.
setsid "$QOV_WINE64" "$program" "/DatabasePath=$(winpath "$kb/")" </dev/null &
pid=$!
if [ "$own_display" = 1 ]; then
  # A loaded machine may take long over the first start: wait for the window, not for a guess.
  # Waited for in the background: a TERM or HUP meanwhile is taken at once, not after the wait.
  "$QOV_WINE64" "$build/bin/qov_screenshot.exe" "$(winpath "$shot")" --wait-for=QovTasks.exe \
    --timeout="$wait_s" </dev/null >/dev/null 2>&1 &
  status=0
  wait "$!" || status=$?
  case "$status" in
    0) echo "run: screenshot of the screen: $shot" ;;
    3) echo "run: QovTasks showed no todo window within $wait_s s (or ended first); no screenshot taken" >&2 ;;
    *) [ "$interrupted" != 0 ] || echo "run: the screenshot could not be written" >&2 ;;
  esac
fi
[ "$interrupted" != 0 ] || echo "run: QovTasks is running; press Ctrl+C to stop it"
status=0
while [ "$ended" = 0 ]; do
  status=0
  wait "$pid" || status=$?
  # A Ctrl+C that the program refused only broke off the wait.
  [ "$ended" = 0 ] && ! kill -0 "$pid" 2>/dev/null && break
done
if [ "$ended" = 1 ]; then
  echo "run: QovTasks stored its lists and is stopped"
  exit 0
fi
pid=""
# The tray's Exit ends the program with 1: a normal end.
[ "$status" = 1 ] && status=0
exit "$status"
