#!/usr/bin/env bash
# Checks the packages that cpack made in build/ (the .deb) and build-win/
# (the Windows .zip), as scripts/test.sh leaves them:
#
# 1. lintian on the .deb, failing on any error, warning or information tag
#    (its checks of the hardening flags are information tags), and a stack
#    protector in the binary, which lintian no longer checks;
# 2. the zip's files, and what its manual and texts link to (a dangling
#    link fails), and mandoc -T lint on the manual, failing on any message;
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

# The zip holds the manual that the Windows help names, the guide and the
# example it runs, and texts with CR LF line ends only; and nothing in it
# points at what it does not hold: every href and src of the HTML is a file
# in the zip or an id of the same page (or a web address), and every
# document a text names (a Markdown link, a .md, .html or .txt name, a file
# of example\) is in the zip. The check is first put to a copy of the zip
# with a dangling link in each kind of file, which it must find.
python3 - "$zip" <<'PY'
import re, sys, zipfile

REQUIRED = ("grpaudit.exe", "grpaudit.html", "README.txt", "LICENSE.txt", "CHANGELOG.txt",
            "example/uucp.log", "example/MAKEWILD.DAT")
WEB = re.compile(r"^(https?|mailto):", re.I)
TEXT_LINKS = re.compile(
    rb"\]\(([^)\s]+)\)"                              # [text](target)
    rb"|(?<![\w./\\-])([\w./\\-]+\.(?:md|html|txt))\b"  # a document's name
    rb"|\b(example[\\/][\w.-]+)", re.I)               # a file of the example

def faults_of(files):
    names = {n.lower() for n in files}
    faults = [f"no {n}" for n in REQUIRED if n.lower() not in names]
    def held(target):
        return target.replace("\\", "/").lstrip("./").lower() in names
    for name, data in files.items():
        if name.endswith(".txt"):
            if data.replace(b"\r\n", b"").count(b"\n"):
                faults.append(f"{name} has a line end without CR")
            for match in TEXT_LINKS.finditer(data):
                target = next(g for g in match.groups() if g).decode("utf-8", "replace")
                if not WEB.match(target) and not held(target.split("#")[0] or "#"):
                    faults.append(f"{name} points at {target}, which the zip does not hold")
        elif name.endswith(".html"):
            text = data.decode("utf-8", "replace")
            ids = set(re.findall(r'\bid="([^"]*)"', text))
            for target in re.findall(r'\b(?:href|src)="([^"]*)"', text):
                if WEB.match(target):
                    continue
                page, _, anchor = target.partition("#")
                if (page and not held(page)) or (not page and anchor not in ids):
                    faults.append(f"{name} points at {target}, which the zip does not hold")
    return list(dict.fromkeys(faults))

archive = zipfile.ZipFile(sys.argv[1])
files = {n: archive.read(n) for n in archive.namelist() if not n.endswith("/")}

doctored = dict(files)
doctored["README.txt"] = files["README.txt"] + b"See docs/scan.md.\r\n"
doctored["grpaudit.html"] = files["grpaudit.html"].replace(b"</body>", b'<a href="#NOWHERE">x</a></body>')
missed = [f for f in ("docs/scan.md", "#NOWHERE") if not any(f in fault for fault in faults_of(doctored))]
if missed:
    sys.exit("check-packages: the zip's link check misses a dangling " + ", ".join(missed))

faults = faults_of(files)
if faults:
    sys.exit("check-packages: the zip: " + "; ".join(faults))
print(f"zip: {len(files)} files, every link held")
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
