#!/usr/bin/env python3
"""Runs two grpaudit binaries on the same cases and shows where they differ.

    scripts/compare-builds.py OLD NEW [WORD...]

With WORDs, only the cases whose names hold one of them run.

Each case runs in a pseudo-terminal of 80 x 25 (the raw bytes written to the
terminal are compared) and again with stdout and stderr on pipes (plain
mode: both streams are compared). The exit statuses and the report are
compared too; the report's time stamp is left out. A countdown is cut short
by a key once its line is on the screen. Both binaries see the same paths,
so every byte may be compared. Exits 1 when any case differs.

The screen is brought up to date at most about 20 times a second, so where
a run waits (the tones, a countdown) the same screen may reach the terminal
in one repaint or in two, as the machine's load has it. A case that differs
is therefore run again, up to TRIES times in all (default 5); it counts as
the same when both binaries gave the same bytes in one try.
"""

import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = os.path.join(ROOT, "examples")
BASE_ENV = {"PATH": "/usr/bin:/bin", "HOME": "/tmp", "LANG": "C.UTF-8"}


def counting_lines(names):
    return "".join(f"* {n} do(es) not exist in NEWSGROUPS.DAT\r\n" for n in names)


def example(run):
    shutil.copy(os.path.join(EXAMPLES, "uucp.log"), run)
    shutil.copy(os.path.join(EXAMPLES, "MAKEWILD.DAT"), run)


def write(run, name, data):
    with open(os.path.join(run, name), "wb") as f:
        f.write(data.encode("latin-1") if isinstance(data, str) else data)


# name, arguments, extra environment, preparation of the run directory,
# working directory (None: the run directory).
CASES = [
    ("example", ["uucp.log"], {}, example, None),
    ("help, no argument", [], {}, example, None),
    ("help, no file matches", ["NO-SUCH.LOG"], {}, example, None),
    ("--help", ["--help"], {}, example, None),
    ("-h", ["-h"], {}, example, None),
    ("--version", ["--version"], {}, example, None),
    ("a pattern: failure 53, traceback, 5-second countdown", ["*.LOG"], {},
     lambda r: (example(r), write(r, "A.LOG", "")), None),
    ("a directory: failure 75, the end at once", ["LOGS"], {},
     lambda r: (example(r), os.mkdir(os.path.join(r, "LOGS"))), None),
    ("no MAKEWILD.DAT: the service status", ["uucp.log"], {},
     lambda r: shutil.copy(os.path.join(EXAMPLES, "uucp.log"), r), None),
    ("a MAKEWILD.DAT of no known version", ["uucp.log"], {},
     lambda r: (example(r), write(r, "MAKEWILD.DAT", "\x032.0" + " " * 1276)), None),
    ("a pool that cannot be changed", ["uucp.log"], {"GRPAUDIT_MEMORY": "lots"}, example, None),
    ("a store budget of 0", ["uucp.log"], {"GRPAUDIT_MEMORY": "16384"}, example, None),
    ("a full store: element 5001", ["big.log"], {},
     lambda r: (example(r), write(r, "big.log", counting_lines(
         f"news.group.{n}" for n in range(1, 5002)))), None),
    ("a report that cannot be written: 70, 15-second countdown", None, {}, example, "/sys"),
]


def prepare(case, run):
    for entry in os.listdir(run):
        path = os.path.join(run, entry)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    case[3](run)


def arguments(case, run):
    # A run outside its directory names the log by its full path.
    return case[1] if case[1] is not None else [os.path.join(run, "uucp.log")]


def environment(case, run):
    env = dict(BASE_ENV, WCHOME=run + "/", **case[2])
    return env


def in_terminal(binary, case, run):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(case[4] or run)
        env = dict(environment(case, run), TERM="xterm-256color")
        os.execve(binary, [binary] + arguments(case, run), env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    out = b""
    keyed = False
    deadline = time.time() + 60
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                break
            if not data:
                break
            out += data
        if not keyed and b"strike any key" in out:
            time.sleep(0.3)
            os.write(fd, b"x")
            keyed = True
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return out, os.waitstatus_to_exitcode(status)


def with_pipes(binary, case, run):
    done = subprocess.run([binary] + arguments(case, run), cwd=case[4] or run,
                          env=environment(case, run), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    return done.stdout, done.stderr, done.returncode


def report(run):
    path = os.path.join(run, "GRPAUDIT.RPT")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return re.sub(rb"as of \d\d:\d\d on \d\d-\d\d-\d\d", b"as of hh:mm on mm-dd-yy", f.read())


def outcome(binary, case, run):
    prepare(case, run)
    raw, terminal_status = in_terminal(binary, case, run)
    terminal_report = report(run)
    prepare(case, run)
    stdout, stderr, plain_status = with_pipes(binary, case, run)
    return {
        "terminal output": raw,
        "terminal exit status": terminal_status,
        "report after the terminal run": terminal_report,
        "plain stdout": stdout,
        "plain stderr": stderr,
        "plain exit status": plain_status,
        "report after the plain run": report(run),
    }


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: compare-builds.py OLD NEW [WORD...]")
    old, new = (os.path.abspath(b) for b in sys.argv[1:3])
    words = sys.argv[3:]
    cases = [c for c in CASES if not words or any(w in c[0] for w in words)]
    run = tempfile.mkdtemp(prefix="grpaudit-compare.")
    differ = 0
    try:
        tries = int(os.environ.get("TRIES", "5"))
        for case in cases:
            for attempt in range(1, tries + 1):
                a, b = outcome(old, case, run), outcome(new, case, run)
                diffs = [key for key in a if a[key] != b[key]]
                if not diffs:
                    break
            shown = f"{len(a['terminal output'])} bytes, status {a['terminal exit status']}"
            if attempt > 1 and not diffs:
                shown += f", on try {attempt}"
            print(("DIFFERS " if diffs else "same    ") + case[0] + f" ({shown})")
            for key in diffs:
                print(f"    {key}: {a[key]!r:.200} / {b[key]!r:.200}")
            differ += bool(diffs)
    finally:
        shutil.rmtree(run, ignore_errors=True)
    print(f"{len(cases) - differ} of {len(cases)} cases the same")
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
