#!/usr/bin/env python3
"""Times grpaudit against the floor and the shell alternative on one log.

It writes a synthetic wcGATE log (default 200 MB: 95 % ordinary lines of
50-80 characters, 5 % counting lines with 1-8 names from a pool of 3,000),
then times, alternating, in one run:

  (a) grep -cF ' do(es) not exist in '   the floor: every byte looked at once
  (b) the awk one-liner plus sort         what a user would write instead
  (c) grpaudit in plain mode              stdout on /dev/null
  (d) grpaudit full screen                in a pseudo-terminal of 80 x 25

The log is read once beforehand and every command runs once untimed, so all
of them find it in the page cache. Each timed run starts with the next
command in turn. It checks that (b), (c) and (d) find the same names in every
run and prints the medians, the ratios against the goals, and grpaudit's
peak resident memory. The exit status is 1 when a goal is missed (unless
--no-goals) or a command fails.

    bench/bench.py [--size-mb 200] [--runs 5] [--binary build/src/grpaudit]
                   [--memory-check-mb 1000]
"""

import argparse
import fcntl
import os
import pty
import random
import shlex
import shutil
import statistics
import struct
import sys
import tempfile
import termios
import time

MARKER = b" do(es) not exist in "

AWK_PROGRAM = (
    'BEGIN { RS = "\\r\\n" } '
    '{ p = index($0, " do(es) not exist in "); '
    'if (p >= 5) { n = split(substr($0, 3, p - 3), a, ","); '
    'for (i = 1; i <= n; i++) { g = a[i]; sub(/^ +/, "", g); sub(/ +$/, "", g); '
    'if (g != "" && !(g in seen)) { seen[g] = 1; print g } } } }'
)
# What the README shows a user could type instead of grpaudit.
AWK_ONE_LINER = "LC_ALL=C awk '%s' LOG | LC_ALL=C sort" % AWK_PROGRAM


def make_pool(rng, size):
    tops = ["alt", "comp", "rec", "sci", "soc", "talk", "news", "misc", "biz", "de", "uk"]
    words = ["test", "lang", "misc", "binaries", "arts", "sf", "written", "games", "os",
             "linux", "unix", "music", "jazz", "food", "cooking", "chem", "math", "physics",
             "answers", "groups", "announce", "d", "x", "pictures", "fan", "tv", "humor"]
    pool = set()
    while len(pool) < size:
        depth = rng.randint(1, 4)
        name = ".".join([rng.choice(tops)] + [rng.choice(words) for _ in range(depth)])
        if rng.random() < 0.3:
            name += str(rng.randint(0, 999))
        pool.add(name)
    return sorted(pool)


def write_log(path, size_bytes, seed=1):
    rng = random.Random(seed)
    pool = make_pool(rng, 3000)
    letters = "abcdefghijklmnopqrstuvwxyz0123456789 :/.-"
    # Ordinary lines are drawn from a fixed set so that writing stays fast.
    ordinary = []
    for _ in range(4096):
        n = rng.randint(50, 80)
        stamp = "12/%02d %02d:%02d:%02d " % (rng.randint(1, 28), rng.randint(0, 23),
                                            rng.randint(0, 59), rng.randint(0, 59))
        body = "".join(rng.choice(letters) for _ in range(max(0, n - len(stamp))))
        ordinary.append((stamp + body)[:n].encode() + b"\r\n")
    written = 0
    chunk = []
    with open(path, "wb") as f:
        while written < size_bytes:
            if rng.random() < 0.05:
                names = rng.sample(pool, rng.randint(1, 8))
                line = b"* " + ", ".join(names).encode() + MARKER + b"NEWSGROUPS.DAT\r\n"
            else:
                line = ordinary[rng.randrange(len(ordinary))]
            chunk.append(line)
            written += len(line)
            if len(chunk) >= 65536:
                f.write(b"".join(chunk))
                chunk.clear()
        f.write(b"".join(chunk))


def write_makewild(directory):
    block = bytearray(1280)
    block[0:5] = bytes([4]) + b"4.10"
    board = b"Benchmark Board"
    block[99:100 + len(board)] = bytes([len(board)]) + board
    block[1105:1109] = struct.pack("<HH", 250, 120)
    with open(os.path.join(directory, "MAKEWILD.DAT"), "wb") as f:
        f.write(block)


def spawn(argv, env, workdir=None, stdout=None, terminal=False):
    """Starts argv with stdin and stderr on /dev/null and stdout on the open
    file `stdout` (or /dev/null), or all three on a new pseudo-terminal of
    80 x 25; returns (pid, master fd or None). Every command is started this
    same way, so that none is timed with a different launcher."""
    if terminal:
        pid, master = pty.fork()
    else:
        pid, master = os.fork(), None
    if pid == 0:
        try:
            if terminal:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            else:
                devnull = os.open(os.devnull, os.O_RDWR)
                os.dup2(devnull, 0)
                os.dup2(stdout if stdout is not None else devnull, 1)
                os.dup2(devnull, 2)
            if workdir:
                os.chdir(workdir)
            os.execvpe(argv[0], argv, env)
        finally:
            os._exit(127)  # exec failed: never run on as a copy of the benchmark
    return pid, master


def finish(pid, name, allowed=(0,)):
    """Waits for pid; returns its resource usage. Fails on an unexpected exit."""
    _, status, usage = os.wait4(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code not in allowed:
        raise SystemExit("%s failed with exit status %d" % (name, code))
    return usage


def run_captured(argv, env, name, workdir, allowed=(0,)):
    """argv with stdout into a file; returns (seconds, stdout bytes). Not
    /dev/null: GNU grep stops at the first match when it sees its output
    goes there."""
    with tempfile.TemporaryFile(dir=workdir) as out:
        start = time.perf_counter()
        pid, _ = spawn(argv, env, stdout=out.fileno())
        finish(pid, name, allowed)
        elapsed = time.perf_counter() - start
        out.seek(0)
        return elapsed, out.read()


def run_plain(binary, log, workdir, env):
    """grpaudit with stdout on /dev/null; returns (seconds, peak RSS KiB)."""
    start = time.perf_counter()
    pid, _ = spawn([binary, log], env, workdir)
    usage = finish(pid, "grpaudit (plain)")
    return time.perf_counter() - start, usage.ru_maxrss


def run_pty(binary, log, workdir, env):
    """grpaudit in a pseudo-terminal of 80 x 25, its output drained as it
    comes (a few repaints: the drain never holds grpaudit up); returns
    (seconds, peak RSS KiB)."""
    start = time.perf_counter()
    pid, master = spawn([binary, log], dict(env, TERM="xterm-256color"), workdir, terminal=True)
    while True:
        try:
            if not os.read(master, 1 << 16):
                break
        except OSError:  # EIO: the terminal's other side is closed
            break
    usage = finish(pid, "grpaudit (pty)")
    elapsed = time.perf_counter() - start
    os.close(master)
    return elapsed, usage.ru_maxrss


def report_names(workdir):
    with open(os.path.join(workdir, "GRPAUDIT.RPT"), "rb") as f:
        lines = f.read().split(b"\r\n")
    # Heading of six lines; then the names, an empty line, "<eof>" and the final line end.
    if lines[-3:] != [b"", b"<eof>", b""]:
        raise SystemExit("GRPAUDIT.RPT does not end as a report does")
    return lines[6:-3]


def warm(path):
    """Reads the file once, so that every timed command finds it in the page cache."""
    with open(path, "rb") as f:
        while f.read(1 << 20):
            pass


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%d CPUs, %s" % (os.cpu_count() or 0, model)


def make_big_log(log, size, big_mb, data_dir):
    big = os.path.join(data_dir, "uucp-%d-times-%d.log" % (size, max(1, round(big_mb * 1e6 / size))))
    if not os.path.exists(big):
        print("writing %s ..." % big, flush=True)
        with open(big + ".part", "wb") as out:
            for _ in range(max(1, round(big_mb * 1e6 / size))):
                with open(log, "rb") as f:
                    shutil.copyfileobj(f, out, 1 << 20)
        os.replace(big + ".part", big)
    return big


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size-mb", type=float, default=200)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--binary", default=os.path.join(here, "..", "build", "src", "grpaudit"))
    parser.add_argument("--data-dir", default=os.path.join(tempfile.gettempdir(), "grpaudit-bench"))
    parser.add_argument("--memory-check-mb", type=float, default=0,
                        help="also measure peak memory on a log of this size")
    parser.add_argument("--no-goals", action="store_true",
                        help="print the figures but do not fail when a goal is missed")
    args = parser.parse_args()
    if args.runs < 1 or args.size_mb <= 0:
        parser.error("--runs and --size-mb must be positive")

    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        raise SystemExit("no grpaudit binary at %s (build it first, or give --binary)" % binary)
    # grpaudit runs in its own directory, so every path it is given is absolute.
    args.data_dir = os.path.abspath(args.data_dir)
    os.makedirs(args.data_dir, exist_ok=True)
    size = int(args.size_mb * 1_000_000)
    log = os.path.join(args.data_dir, "uucp-%d.log" % size)
    if not os.path.exists(log) or os.path.getsize(log) < size:
        print("writing %s (%.0f MB) ..." % (log, size / 1e6), flush=True)
        write_log(log + ".part", size)
        os.replace(log + ".part", log)

    workdir = tempfile.mkdtemp(prefix="grpaudit-bench-")
    try:
        return measure(args, binary, log, size, workdir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def measure(args, binary, log, size, workdir):
    write_makewild(workdir)
    shell_env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
    grpaudit_env = {"PATH": "/usr/bin:/bin", "WCHOME": workdir + "/", "LC_ALL": "C.UTF-8"}
    # bash for pipefail: a failing awk must not hide behind a succeeding sort.
    awk_argv = ["bash", "-o", "pipefail", "-c", AWK_ONE_LINER.replace("LOG", shlex.quote(log))]
    grep_argv = ["grep", "-cF", MARKER.decode(), log]
    report = os.path.join(workdir, "GRPAUDIT.RPT")

    expected = {}  # what the first awk run found; every later run must agree

    def grep_run():
        t, out = run_captured(grep_argv, shell_env, "grep", workdir, allowed=(0, 1))
        expected.setdefault("lines", int(out))
        return t, None

    def awk_run():
        t, out = run_captured(awk_argv, shell_env, "awk + sort", workdir)
        names = out.split(b"\n")[:-1]
        if expected.setdefault("names", names) != names:
            raise SystemExit("the awk one-liner found different names from one run to the next")
        return t, None

    def grpaudit_run(runner, mode):
        def run():
            if os.path.exists(report):
                os.remove(report)
            t, peak = runner(binary, log, workdir, grpaudit_env)
            if report_names(workdir) != expected["names"]:
                raise SystemExit("grpaudit (%s) and the awk one-liner found different names" % mode)
            return t, peak
        return run

    commands = [("a", grep_run), ("b", awk_run), ("c", grpaudit_run(run_plain, "plain")),
                ("d", grpaudit_run(run_pty, "pty"))]
    times = {k: [] for k, _ in commands}
    peaks = {"c": [], "d": []}
    warm(log)
    for _, command in commands:  # one round untimed: caches warm, results checked
        command()
    for run in range(args.runs):
        # Each run starts with another command, so none always follows the same one.
        shift = run % len(commands)
        for key, command in commands[shift:] + commands[:shift]:
            t, peak = command()
            times[key].append(t)
            if peak is not None:
                peaks[key].append(peak)
        print("run %d: a %.3fs  b %.3fs  c %.3fs  d %.3fs" %
              (run + 1, times["a"][-1], times["b"][-1], times["c"][-1], times["d"][-1]),
              flush=True)

    med = {k: statistics.median(v) for k, v in times.items()}
    plain_mib = max(peaks["c"]) / 1024
    pty_mib = max(peaks["d"]) / 1024
    names = expected["names"]

    print()
    print("machine: %s" % machine())
    print("log: %.0f MB, %d counting lines, %d distinct names; %d runs, medians" %
          (size / 1e6, expected["lines"], len(names), args.runs))
    print("| run | median |")
    print("|---|---|")
    print("| (a) grep -cF (floor) | %.3f s |" % med["a"])
    print("| (b) awk + sort | %.3f s |" % med["b"])
    print("| (c) grpaudit, plain mode | %.3f s |" % med["c"])
    print("| (d) grpaudit, full screen in a pty | %.3f s |" % med["d"])
    print("| grpaudit peak resident memory, plain / full screen | %.1f / %.1f MiB |" %
          (plain_mib, pty_mib))

    goals = [
        ("(c) <= 1.5 x (a)", med["c"] / med["a"], med["c"] <= 1.5 * med["a"]),
        ("(b) >= 5 x (c)", med["b"] / med["c"], med["b"] >= 5 * med["c"]),
        ("(d) <= 1.1 x (c)", med["d"] / med["c"], med["d"] <= 1.1 * med["c"]),
        ("peak memory <= 64 MiB", max(plain_mib, pty_mib), max(plain_mib, pty_mib) <= 64),
    ]
    if args.memory_check_mb:
        big = make_big_log(log, size, args.memory_check_mb, args.data_dir)
        os.remove(report)
        _, big_peak = run_plain(binary, big, workdir, grpaudit_env)
        if report_names(workdir) != names:
            raise SystemExit("grpaudit found other names in the large log")
        big_mib = big_peak / 1024
        print("| grpaudit peak resident memory, plain, %.0f MB log | %.1f MiB |" %
              (os.path.getsize(big) / 1e6, big_mib))
        # A few pages either way are noise, not growth.
        goals.append(("memory at the large log no larger", big_mib, big_mib <= plain_mib * 1.05 + 1))

    print()
    print("(b), (c) and (d) found the same %d names in every run" % len(names))
    all_met = True
    for name, value, met in goals:
        all_met &= met
        print("%-36s %8.2f  %s" % (name, value, "met" if met else "NOT MET"))
    print("all goals met" if all_met else "some goals not met")
    return 0 if all_met or args.no_goals else 1


if __name__ == "__main__":
    sys.exit(main())
