#!/usr/bin/env bash
# Installs the Debian packages of the named sets that are missing, through
# apt-get as root or with sudo. A held dpkg lock (another apt at work) is
# waited for, up to APT_LOCK_TIMEOUT seconds (default 600); apt's own output
# is shown only when it fails.
#
#   scripts/bootstrap.sh SET...    sets: program (default), test
set -euo pipefail

# What building and installing grpaudit needs.
program_packages=(g++ cmake make pkg-config libncurses-dev)
# The rest of what the test command needs: the test libraries, clang's
# sanitizers and libFuzzer, python3 and time for the benchmark (time gives
# the peak memory of each run), dpkg-dev and file,
# with which cpack works out the .deb's dependencies, ncurses-bin, whose
# tic compiles the tests' crafted terminal descriptions, mingw-w64 and
# wine, which build the Windows grpaudit.exe and run its tests, mandoc,
# which checks the manual and renders it for the Windows zip, and lintian,
# which checks the .deb.
test_packages=(libgtest-dev libvterm-dev clang libclang-rt-14-dev python3 time dpkg-dev file
               ncurses-bin g++-mingw-w64-x86-64-posix wine64 lintian mandoc)

[ $# -eq 0 ] && set -- program
wanted=()
for set in "$@"; do
  case $set in
    program) wanted+=("${program_packages[@]}") ;;
    test) wanted+=("${test_packages[@]}") ;;
    *) echo "bootstrap: unknown package set: $set (program, test)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
timeout=${APT_LOCK_TIMEOUT:-600}
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout="$timeout"
     -o Dpkg::Use-Pty=0)
log=$(mktemp "${TMPDIR:-/tmp}/grpaudit-apt.XXXXXX")
trap 'rm -f "$log"' EXIT

# apt-get update waits for nothing: the lock of the package lists is not
# covered by DPkg::Lock::Timeout, so a held one is waited for here.
deadline=$((SECONDS + timeout))
until "${apt[@]}" update >"$log" 2>&1; do
  if ! grep -q 'Could not get lock' "$log" || [ $SECONDS -ge $deadline ]; then
    cat "$log" >&2
    exit 1
  fi
  sleep 2
done
if ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
