#!/usr/bin/env bash
# Installs the Debian packages grpaudit needs to build and test, when they are
# missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(cmake make g++ pkg-config python3 libncurses-dev libgtest-dev libvterm-dev
          clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
