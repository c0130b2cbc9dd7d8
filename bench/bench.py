#!/usr/bin/env python3
"""Times grpaudit against the floor and the shell alternative on one log.

It writes a synthetic wcGATE log (default 200 MB: 95 % ordinary lines of
50-80 characters, 5 % counting lines with 1-8 names from a pool of 3,000),
then times, alternating, in one run:

  (a) grep -cF ' do(es) not exist in '   the floor: every byte looked at once
  (b) the awk one-liner plus sort         what a user would write instead
  (c) grpaudit in plain mode              output to a pipe
  (d) grpaudit full screen                in a pseudo-terminal of 80 x 25

It checks that (b) and (c) find the same names and prints the medians, the
ratios against the goals, and grpaudit's peak resident memory.

    bench/bench.py [--size-mb 200] [--runs 5] [--binary build/src/grpaudit]
                   [--memory-check-mb 1000]
"""

import argparse
import fcntl
import os
import pty
import random
import shutil
import statistics
import struct
import subprocess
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


def timed(argv):
    """Runs argv to completion; returns (seconds, stdout)."""
    start = time.perf_counter()
    proc = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if proc.returncode not in (0, 1):  # grep -c exits 1 when it counts nothing
        raise SystemExit("command failed (%d): %s" % (proc.returncode, " ".join(argv)))
    return elapsed, proc.stdout


def run_plain(binary, log, workdir, env):
    """grpaudit with stdout on a pipe; returns (seconds, peak RSS KiB)."""
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.chdir(workdir)
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        os.execve(binary, [binary, log], env)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("grpaudit (plain) failed with %d" % os.waitstatus_to_exitcode(status))
    return elapsed, usage.ru_maxrss


def run_pty(binary, log, workdir, env):
    """grpaudit in a pseudo-terminal of 80 x 25, output drained; returns seconds."""
    start = time.perf_counter()
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(workdir)
        os.execve(binary, [binary, log], dict(env, TERM="xterm-256color"))
    while True:
        try:
            if not os.read(master, 65536):
                break
        except OSError:
            break
    _, status, _ = os.wait4(pid, 0)
    os.close(master)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("grpaudit (pty) failed with %d" % os.waitstatus_to_exitcode(status))
    return elapsed


def report_names(workdir):
    with open(os.path.join(workdir, "GRPAUDIT.RPT"), "rb") as f:
        lines = f.read().split(b"\r\n")
    # Heading of six lines; then the names, an empty line, "<eof>" and the final line end.
    return lines[6:-3]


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

    binary = os.path.abspath(args.binary)
    os.makedirs(args.data_dir, exist_ok=True)
    size = int(args.size_mb * 1_000_000)
    log = os.path.join(args.data_dir, "uucp-%d.log" % size)
    if not os.path.exists(log) or os.path.getsize(log) < size:
        print("writing %s (%.0f MB) ..." % (log, size / 1e6), flush=True)
        write_log(log + ".part", size)
        os.replace(log + ".part", log)

    workdir = tempfile.mkdtemp(prefix="grpaudit-bench-")
    write_makewild(workdir)
    env = {"PATH": "/usr/bin:/bin", "WCHOME": workdir + "/", "LC_ALL": "C.UTF-8"}

    awk_argv = ["sh", "-c", AWK_ONE_LINER.replace("LOG", "'%s'" % log)]
    grep_argv = ["grep", "-cF", MARKER.decode(), log]

    times = {"a": [], "b": [], "c": [], "d": []}
    rss = []
    awk_names = None
    for run in range(args.runs):
        t, _ = timed(grep_argv)
        times["a"].append(t)
        t, out = timed(awk_argv)
        times["b"].append(t)
        awk_names = out.split(b"\n")[:-1]
        t, peak = run_plain(binary, log, workdir, env)
        times["c"].append(t)
        rss.append(peak)
        times["d"].append(run_pty(binary, log, workdir, env))
        print("run %d: a %.3fs  b %.3fs  c %.3fs  d %.3fs" %
              (run + 1, times["a"][-1], times["b"][-1], times["c"][-1], times["d"][-1]),
              flush=True)

    names = report_names(workdir)
    same = names == awk_names
    med = {k: statistics.median(v) for k, v in times.items()}
    peak_mib = max(rss) / 1024

    print()
    print("log: %.0f MB, %d runs, %d distinct names" % (size / 1e6, args.runs, len(names)))
    print("| run | median |")
    print("|---|---|")
    print("| (a) grep -cF (floor) | %.3f s |" % med["a"])
    print("| (b) awk + sort | %.3f s |" % med["b"])
    print("| (c) grpaudit, plain mode | %.3f s |" % med["c"])
    print("| (d) grpaudit, full screen in a pty | %.3f s |" % med["d"])
    print("| grpaudit peak resident memory | %.1f MiB |" % peak_mib)

    goals = [
        ("(c) <= 1.5 x (a)", med["c"] / med["a"], med["c"] <= 1.5 * med["a"]),
        ("(b) >= 5 x (c)", med["b"] / med["c"], med["b"] >= 5 * med["c"]),
        ("(d) <= 1.1 x (c)", med["d"] / med["c"], med["d"] <= 1.1 * med["c"]),
        ("peak memory <= 64 MiB", peak_mib, peak_mib <= 64),
        ("(b) and (c) find the same names", float(len(names)), same),
    ]
    if args.memory_check_mb:
        big = os.path.join(args.data_dir, "uucp-big-%d.log" % int(args.memory_check_mb))
        if not os.path.exists(big):
            copies = max(1, round(args.memory_check_mb * 1e6 / size))
            with open(big + ".part", "wb") as out:
                for _ in range(copies):
                    with open(log, "rb") as f:
                        shutil.copyfileobj(f, out, 1 << 20)
            os.replace(big + ".part", big)
        _, big_peak = run_plain(binary, big, workdir, env)
        big_mib = big_peak / 1024
        print("| grpaudit peak memory, %.0f MB log | %.1f MiB |" %
              (os.path.getsize(big) / 1e6, big_mib))
        goals.append(("memory at the large log no larger", big_mib, big_mib <= peak_mib * 1.05 + 1))

    print()
    all_met = True
    for name, value, met in goals:
        all_met &= met
        print("%-36s %8.2f  %s" % (name, value, "met" if met else "NOT MET"))
    print("all goals met" if all_met else "some goals not met")
    shutil.rmtree(workdir, ignore_errors=True)
    return 0 if all_met or args.no_goals else 1


if __name__ == "__main__":
    sys.exit(main())
