#!/usr/bin/env bash
# Starts the program: installs what is missing, builds the x86_64 program when needed and runs
# QovTasks.exe under Wine on a local knowledge base kept in the build tree (made on the first start,
# reused after). It uses the display in DISPLAY; without one it starts its own Xvfb, says so, and
# once the program's first todo window is on that screen (at most QOV_RUN_WAIT seconds, 60 by
# default) writes a PNG picture of it to a file it names. It runs until interrupted (or until the
# program's Exit), then stops its Wine server and display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export QOV_BUILD_ROOT=${QOV_BUILD_ROOT:-$top/build}
mkdir -p "$QOV_BUILD_ROOT"
QOV_BUILD_ROOT=$(cd "$QOV_BUILD_ROOT" && pwd)

[ "${QOV_NO_SETUP:-0}" = 1 ] || "$top/scripts/setup.sh"
QOV_ARCHS=x86_64 QOV_TARGETS="QovTasks qov_screenshot" "$top/scripts/build.sh"

build="$QOV_BUILD_ROOT/x86_64"
program="$build/QovTasks/QovTasks.exe"
kb="$build/knowledge-base"
shot="$build/screenshots/run.png"
mkdir -p "$kb" "$build/screenshots"
# Wine shows the Unix root as drive Z:.
winpath() { local p="${1//\//\\}"; printf 'Z:%s' "$p"; }

. "$top/scripts/wine-env.sh"
own_display=1
if [ -n "${DISPLAY:-}" ]; then
  export DISPLAY_FOR_TESTS="$DISPLAY"
  own_display=0
fi

pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  qov_wine_stop
}
trap cleanup EXIT
trap 'exit 130' INT TERM

qov_wine_start
if [ "$own_display" = 1 ]; then
  echo "run: no display found: QovTasks runs on its own Xvfb display $DISPLAY"
fi
echo "run: knowledge base $kb"
"$QOV_WINE64" "$program" "/DatabasePath=$(winpath "$kb/")" </dev/null &
pid=$!
if [ "$own_display" = 1 ]; then
  # A loaded machine may take long over the first start: wait for the window, not for a guess.
  wait_s=${QOV_RUN_WAIT:-60}
  status=0
  "$QOV_WINE64" "$build/bin/qov_screenshot.exe" "$(winpath "$shot")" --wait-for=QovTasks.exe \
    --timeout="$wait_s" </dev/null >/dev/null 2>&1 || status=$?
  case "$status" in
    0) echo "run: screenshot of the screen: $shot" ;;
    3) echo "run: QovTasks showed no todo window within $wait_s s (or ended first); no screenshot taken" >&2 ;;
    *) echo "run: the screenshot could not be written" >&2 ;;
  esac
fi
echo "run: QovTasks is running; press Ctrl+C to stop it"
status=0
wait "$pid" || status=$?
pid=""
# The tray's Exit ends the program with 1: a normal end.
[ "$status" = 1 ] && status=0
exit "$status"
