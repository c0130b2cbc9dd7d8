#!/usr/bin/env bash
# Runs a Windows program under wine, headless: the cross build's tests run
# through it (CMAKE_CROSSCOMPILING_EMULATOR), and so can a person.
#
#   scripts/wine-run.sh PROGRAM.exe [ARG...]
#
# The prefix is $WINEPREFIX, or one of this user's in $TMPDIR, made on first
# use. wine's server and its helper programs are started first, detached,
# with their input and output on /dev/null: started from inside ctest, they
# would hold its output pipe open and ctest would wait for them forever.
# `wineserver -k` (in /usr/lib/wine) ends them.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/grpaudit-wine-$(id -u)}
wine=${GRPAUDIT_WINE:-/usr/lib/wine/wine64}
server=$(dirname "$wine")/wineserver
mkdir -p "$WINEPREFIX"
{
  flock 9
  # 0: a server was started (so the helpers must be too); 2: one runs.
  # Neither may keep the lock's descriptor, or the lock would last as long.
  if "$server" -p </dev/null >/dev/null 2>&1 9>&-; then
    "$wine" wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
    # The console reads keys through the desktop. wine's null display driver
    # gives it one without a display, and the desktop is started here, apart
    # from any terminal, for as long as the server runs: one started on
    # demand would end with the terminal of the program that needed it, and
    # the next program would wait seconds for another.
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
      </dev/null >/dev/null 2>&1 9>&- || true
    setsid "$wine" explorer /desktop=Default,1024x768 </dev/null >/dev/null 2>&1 9>&- &
  fi
} 9>"$WINEPREFIX/.grpaudit-start.lock"
exec "$wine" "$@"
