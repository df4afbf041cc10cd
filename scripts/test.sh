#!/usr/bin/env bash
# Installs what is missing, builds both architectures (for i686 only what ships: this kernel cannot
# run 32-bit code) and runs every test of the x86_64 build under Wine with Xvfb. Its last lines give
# the wall time of the build (and its CPU time) and of the test run.
# Arguments go to ctest (e.g. -R foundation_log). QOV_BUILD_ROOT picks another build tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export QOV_BUILD_ROOT=${QOV_BUILD_ROOT:-$top/build}
mkdir -p "$QOV_BUILD_ROOT"
QOV_BUILD_ROOT=$(cd "$QOV_BUILD_ROOT" && pwd)

# CPU seconds (user + system) of this script's finished child processes so far.
child_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%d", ($16 + $17) / hz }' /proc/$$/stat; }
mmss() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

[ "${QOV_NO_SETUP:-0}" = 1 ] || "$top/scripts/setup.sh"
build_start=$SECONDS build_cpu=$(child_cpu)
"$top/scripts/build.sh"
"$top/scripts/check-exports.sh" "$QOV_BUILD_ROOT"
build_line="test.sh: build $(mmss $((SECONDS - build_start))) wall, $(mmss $(($(child_cpu) - build_cpu))) CPU"

test_start=$SECONDS
. "$top/scripts/wine-env.sh"
trap qov_wine_stop EXIT
trap 'exit 130' INT TERM
qov_wine_start
# The tests run at 96 DPI: the DPI test sets LogPixels for its own children only, and a run broken
# off meanwhile must not leave it behind.
"$QOV_WINE64" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f </dev/null >/dev/null 2>&1 || true
status=0
ctest --test-dir "$QOV_BUILD_ROOT/x86_64" --output-on-failure --no-tests=error "$@" </dev/null || status=$?
echo "$build_line"
echo "test.sh: test run $(mmss $((SECONDS - test_start))) wall"
exit $status
