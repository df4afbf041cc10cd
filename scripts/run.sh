#!/usr/bin/env bash
# Starts the program: installs what is missing, builds the x86_64 program when needed and runs
# QovTasks.exe under Wine on a local knowledge base kept in the build tree (made on the first start,
# reused after). It uses the display in DISPLAY; without one it starts its own Xvfb, says so, and a
# few seconds after start-up writes a PNG picture of that screen to a file it names. It runs until
# interrupted (or until the program's Exit), then stops its Wine server and display.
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
  sleep "${QOV_SCREENSHOT_DELAY:-6}"
  if "$QOV_WINE64" "$build/bin/qov_screenshot.exe" "$(winpath "$shot")" </dev/null >/dev/null 2>&1; then
    echo "run: screenshot of the screen: $shot"
  else
    echo "run: the screenshot could not be written" >&2
  fi
fi
echo "run: QovTasks is running; press Ctrl+C to stop it"
status=0
wait "$pid" || status=$?
pid=""
# The tray's Exit ends the program with 1: a normal end.
[ "$status" = 1 ] && status=0
exit "$status"
