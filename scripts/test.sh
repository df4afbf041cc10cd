#!/usr/bin/env bash
# Installs what is missing, builds both architectures and runs every test of the x86_64 build under
# Wine with Xvfb (this kernel cannot run 32-bit code, so the i686 build is built but not run).
# Arguments go to ctest (e.g. -R foundation_log). QOV_BUILD_ROOT picks another build tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export QOV_BUILD_ROOT=${QOV_BUILD_ROOT:-$top/build}
mkdir -p "$QOV_BUILD_ROOT"
QOV_BUILD_ROOT=$(cd "$QOV_BUILD_ROOT" && pwd)

[ "${QOV_NO_SETUP:-0}" = 1 ] || "$top/scripts/setup.sh"
"$top/scripts/build.sh"
"$top/scripts/check-exports.sh" "$QOV_BUILD_ROOT"

. "$top/scripts/wine-env.sh"
trap qov_wine_stop EXIT
trap 'exit 130' INT TERM
qov_wine_start
# The tests run at 96 DPI: the DPI test sets LogPixels for its own children only, and a run broken
# off meanwhile must not leave it behind.
"$QOV_WINE64" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f </dev/null >/dev/null 2>&1 || true
ctest --test-dir "$QOV_BUILD_ROOT/x86_64" --output-on-failure --no-tests=error "$@" </dev/null
