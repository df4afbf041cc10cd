# Sourced by the scripts that run Windows programs: the Wine environment of one build tree.
# Needs QOV_BUILD_ROOT (absolute); QOV_WINEPREFIX picks another prefix. Defines qov_wine_start /
# qov_wine_stop.

export WINEPREFIX="${QOV_WINEPREFIX:-$QOV_BUILD_ROOT/wineprefix}"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installer dialog may appear in a headless run.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
QOV_WINE64=/usr/lib/wine/wine64
QOV_WINESERVER=/usr/lib/wine/wineserver
[ -x "$QOV_WINESERVER" ] || QOV_WINESERVER=$(command -v wineserver)
export QOV_WINE64 QOV_WINESERVER

QOV_XVFB_PID=""

qov_wine_start() {
  mkdir -p "$WINEPREFIX"
  # The display comes first: the desktop process that wineboot starts binds to the display it sees.
  if [ -z "${DISPLAY_FOR_TESTS:-}" ]; then
    local fifo="${QOV_WINEPREFIX:-$QOV_BUILD_ROOT}/.xvfb-display"
    rm -f "$fifo"
    # In a session of its own: a Ctrl+C in the terminal must leave the display to the program's end.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
    QOV_XVFB_PID=$!
    local n=""
    for _ in $(seq 1 100); do
      n=$(tr -dc '0-9' <"$fifo" 2>/dev/null || true)
      [ -n "$n" ] && break
      sleep 0.1
    done
    if [ -z "$n" ]; then
      echo "wine-env: Xvfb did not start" >&2
      return 1
    fi
    export DISPLAY=":$n"
  else
    export DISPLAY="$DISPLAY_FOR_TESTS"
  fi
  # A server left over from an interrupted run still holds the desktop of a display that is gone:
  # every window would fail to open. Start from a fresh one.
  "$QOV_WINESERVER" -k </dev/null >/dev/null 2>&1 || true
  "$QOV_WINESERVER" -w </dev/null >/dev/null 2>&1 || true
  # Debian's Wine looks for its own fonts (Marlett, Tahoma, MS Sans Serif) outside the folder that
  # fonts-wine fills; the prefix's font folder is always read. They go in before the first boot: the
  # desktop process it starts keeps the fonts it found (its tray window's caption button would be a
  # letter). Wine makes the rest of a new prefix around the folder.
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  # Wine's service processes must not inherit our pipes, or whoever reads them never sees an end.
  "$QOV_WINESERVER" -p </dev/null >/dev/null 2>&1
  "$QOV_WINE64" wineboot -i </dev/null >/dev/null 2>&1 || true
  # Xvfb runs no window manager; unmanaged windows spare a 2 s wait on every destroyed window. The
  # desktop of a new prefix started before the value existed: it takes it only once restarted.
  "$QOV_WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
  if [ ! -e "$WINEPREFIX/.qov-unmanaged" ]; then
    "$QOV_WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    "$QOV_WINESERVER" -w </dev/null >/dev/null 2>&1 || true
    "$QOV_WINESERVER" -p </dev/null >/dev/null 2>&1
    "$QOV_WINE64" wineboot </dev/null >/dev/null 2>&1 || true
    touch "$WINEPREFIX/.qov-unmanaged"
  fi
  # A crashed process ends at once with its fault on standard error: the debugger Wine would start
  # hangs headless, holding the test runner's pipe until its time-out.
  "$QOV_WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f \
    </dev/null >/dev/null 2>&1 || true
  # Wine links the user's shell folders to the Unix home; keep what tests write inside the prefix.
  local d
  for d in "$WINEPREFIX"/drive_c/users/*/{Desktop,Documents,Downloads,Music,Pictures,Videos,Templates}; do
    if [ -L "$d" ]; then rm -f "$d" && mkdir -p "$d"; fi
  done
}

qov_wine_stop() {
  [ -n "$QOV_XVFB_PID" ] && kill "$QOV_XVFB_PID" 2>/dev/null
  QOV_XVFB_PID=""
  "$QOV_WINESERVER" -k </dev/null >/dev/null 2>&1 || true
}
