#!/usr/bin/env bash
# Checks the packages that cpack made in build/ (the .deb) and build-win/
# (the Windows .zip), as scripts/test.sh leaves them:
#
# 1. lintian on the .deb, failing on any error, warning or information tag
#    (its checks of the hardening flags are information tags), and a stack
#    protector in the binary, which lintian no longer checks;
# 2. the zip's manual and texts, and mandoc -T lint on the manual, failing
#    on any message;
# 3. both packages built again from a copy of the sources in another
#    directory, later and under another umask, and compared byte for byte.
#
# JOBS sets the parallelism of the second builds (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
deb=$(ls build/grpaudit_*.deb)
zip=$(ls build-win/grpaudit-*-win64.zip)

echo "lintian: $deb"
lintian --fail-on error,warning,info --display-info "$deb"
if ! objdump -T build/src/grpaudit | grep -q __stack_chk_fail; then
  echo "check-packages: build/src/grpaudit has no stack protector" >&2
  exit 1
fi

# The zip holds the manual that the Windows help names, and texts with
# CR LF line ends only.
python3 - "$zip" <<'PY'
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
names = archive.namelist()
faults = [f"no {n}" for n in ("grpaudit.exe", "grpaudit.html", "README.txt") if n not in names]
for name in names:
    if name.endswith(".txt") and archive.read(name).replace(b"\r\n", b"").count(b"\n"):
        faults.append(f"{name} has a line end without CR")
if faults:
    sys.exit("check-packages: the zip: " + ", ".join(faults))
PY

echo "mandoc: build/grpaudit.1"
if ! lint=$(mandoc -T lint build/grpaudit.1) || [ -n "$lint" ]; then
  echo "$lint" >&2
  echo "check-packages: mandoc -T lint found faults in the manual" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/grpaudit-again.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The sources as they stand, committed or not, without the history: the
# packages' times then come from SOURCE_DATE_EPOCH, as git gave them here.
mkdir "$work/sources"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$work/sources"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
(
  umask 027
  cd "$work/sources"
  BUILD_DIR="$work/linux" JOBS=$jobs scripts/build.sh -DBUILD_TESTING=OFF >/dev/null
  BUILD_DIR="$work/windows" JOBS=$jobs scripts/build.sh -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
  (cd "$work/linux" && cpack -G DEB >cpack.log) || { cat "$work/linux/cpack.log" >&2; exit 1; }
  (cd "$work/windows" && cpack -G ZIP >cpack.log) || { cat "$work/windows/cpack.log" >&2; exit 1; }
)
status=0
for package in "$deb" "$zip"; do
  again=$work/$([ "$package" = "$deb" ] && echo linux || echo windows)/$(basename "$package")
  if cmp "$package" "$again"; then
    echo "reproducible: $(basename "$package")"
  else
    echo "check-packages: $(basename "$package") differs when built again" >&2
    status=1
  fi
done
exit $status
