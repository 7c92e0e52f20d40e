#!/bin/sh
# Runs a Windows program under Wine, headless: no display, no Mono or Gecko
# install dialogs, no debug chatter. Used as the cross build's test emulator
# and by the end-to-end scripts. The Wine prefix is made once, under a lock,
# so that parallel test runs do not race to create it.
#   wine_exec.sh program.exe [arguments...]
set -e
: "${TROVANE_WINEPREFIX:=${TMPDIR:-/tmp}/trovane-wine-$(id -u)}"
WINEPREFIX=$TROVANE_WINEPREFIX
WINEARCH=win64
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot --init >/dev/null 2>&1 </dev/null || true
      wineserver --wait || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
