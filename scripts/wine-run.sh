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
    # The console reads keys through the desktop, which wine's null display
    # driver gives it without a display; the server is started again, so
    # that the desktop takes the setting. A desktop that wine starts on
    # demand ends when it is idle, or with the terminal of the program that
    # needed it, and the next program then waits seconds for it; so one is
    # started here, apart from any terminal, and held by a window that stays
    # open (notepad's, unseen) for as long as the server runs.
    if ! "$wine" reg query 'HKCU\Software\Wine\Drivers' /v Graphics </dev/null 2>&1 9>&- |
      grep -q null; then
      "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
        </dev/null >/dev/null 2>&1 9>&- || true
      "$server" -k 9>&- || true
      "$server" -w 9>&- || true
      "$server" -p </dev/null >/dev/null 2>&1 9>&- || true
      "$wine" wineboot </dev/null >/dev/null 2>&1 9>&- || true
    fi
    setsid "$wine" notepad </dev/null >/dev/null 2>&1 9>&- &
  fi
} 9>"$WINEPREFIX/.grpaudit-start.lock"
exec "$wine" "$@"
