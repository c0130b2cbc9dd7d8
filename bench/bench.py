#!/usr/bin/env python3
"""Times grpaudit against the floor and the shell alternative, and on hostile logs.

It writes synthetic wcGATE logs of --size-mb (default 200 MB) and times, in
one run, alternating:

  on two synthetic logs, "normal" (95 % ordinary lines of 50-80 characters,
  5 % counting lines with 1-8 names from a pool of 3,000) and "paren" (the
  same, but every ordinary line about 180 characters and carrying a '(', as
  "Importing packet ... (N bytes)" does):
    (a) grep -cF ' do(es) not exist in '   the floor: every byte looked at once
    (b) the awk one-liner plus sort         what a user would write instead
    (c) grpaudit in plain mode              stdout on /dev/null
    (d) grpaudit full screen                in a pseudo-terminal of 80 x 25

  grpaudit in plain mode on hostile logs of the same size:
    nul        all NUL bytes
    open       all '('
    collision  5,000 names alt.binaries.group.XY, then lines that each repeat
               1,000 of them
    twin       the same names with their varying bytes in front
  and on logs of five times that size (1 GB at the default):
    line       one line of " ," over and over with the marker at its end
    line-pipe  the same through a named pipe
    and cat reading that pipe into /dev/null: what the pipe itself costs
    normal-5x  the normal log five times over

Every command is started through /usr/bin/time, which gives each run's peak
resident memory (a child forked from Python would count the interpreter's
memory too). grpaudit runs with TMPDIR naming a directory that does not
exist, and its directory must hold nothing but MAKEWILD.DAT and the report
after each run. The logs are read once beforehand and every command runs
once untimed, so all of them find their log in the page cache; each timed
round starts with the next command in turn. It checks that (b), (c) and (d)
find the same names in every run, and that the hostile logs give the names
they hold. It prints the medians, each hostile log's time relative to the
normal log of its size, the peak memory of each, and the goals. The exit
status is 1 when a goal is missed (unless --no-goals) or a command fails.

    bench/bench.py [--size-mb 200] [--runs 5] [--binary build/src/grpaudit]
                   [--data-dir /tmp/grpaudit-bench] [--no-goals]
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
TIME = "/usr/bin/time"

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


def write_lines(path, size_bytes, next_line):
    """Writes lines from next_line() until the file holds size_bytes."""
    written = 0
    chunk = []
    with open(path, "wb") as f:
        while written < size_bytes:
            line = next_line()
            chunk.append(line)
            written += len(line)
            if len(chunk) >= 65536:
                f.write(b"".join(chunk))
                chunk.clear()
        f.write(b"".join(chunk))


def write_log(path, size_bytes, paren=False, seed=1):
    """The normal log, or with `paren` the one whose every ordinary line is
    about 180 characters and carries a '('."""
    rng = random.Random(seed)
    pool = make_pool(rng, 3000)
    letters = "abcdefghijklmnopqrstuvwxyz0123456789 :/.-"
    # Ordinary lines are drawn from a fixed set so that writing stays fast.
    ordinary = []
    for _ in range(4096):
        stamp = "12/%02d %02d:%02d:%02d " % (rng.randint(1, 28), rng.randint(0, 23),
                                            rng.randint(0, 59), rng.randint(0, 59))
        if paren:
            n = rng.randint(160, 200)
            tail = " (%d bytes)" % rng.randint(100, 999999)
            head = stamp + "Importing packet "
            body = "".join(rng.choice(letters) for _ in range(max(0, n - len(head) - len(tail))))
            text = head + body + tail
        else:
            n = rng.randint(50, 80)
            body = "".join(rng.choice(letters) for _ in range(max(0, n - len(stamp))))
            text = (stamp + body)[:n]
        ordinary.append(text.encode() + b"\r\n")

    def next_line():
        if rng.random() < 0.05:
            names = rng.sample(pool, rng.randint(1, 8))
            return b"* " + ", ".join(names).encode() + MARKER + b"NEWSGROUPS.DAT\r\n"
        return ordinary[rng.randrange(len(ordinary))]

    write_lines(path, size_bytes, next_line)


def collision_names(twin):
    """5,000 names alt.binaries.group.XY; for the twin, XY in front. X and Y
    are printable ASCII characters other than the blank and the comma."""
    alphabet = "".join(chr(c) for c in range(33, 127) if chr(c) != ",")
    names = []
    for i in range(5000):
        xy = alphabet[i // len(alphabet)] + alphabet[i % len(alphabet)]
        names.append((xy + ".alt.binaries.group") if twin else ("alt.binaries.group." + xy))
    return names


def write_collision_log(path, size_bytes, twin):
    """Every name once, then lines that each repeat 1,000 of them: the first
    thousand, the second, and so on round."""
    names = collision_names(twin)
    lines = [b"* " + ",".join(names[i:i + 1000]).encode() + MARKER + b"X\r\n"
             for i in range(0, 5000, 1000)]
    state = {"n": 0}

    def next_line():
        state["n"] += 1
        return lines[(state["n"] - 1) % len(lines)]

    write_lines(path, size_bytes, next_line)


def write_repeated(path, size_bytes, piece, head=b"", tail=b""):
    block = piece * max(1, (1 << 20) // len(piece))
    with open(path, "wb") as f:
        f.write(head)
        left = size_bytes - len(head) - len(tail)
        while left > 0:
            f.write(block[:left])
            left -= len(block)
        f.write(tail)


def write_makewild(directory):
    block = bytearray(1280)
    block[0:5] = bytes([4]) + b"4.10"
    board = b"Benchmark Board"
    block[99:100 + len(board)] = bytes([len(board)]) + board
    block[1105:1109] = struct.pack("<HH", 250, 120)
    with open(os.path.join(directory, "MAKEWILD.DAT"), "wb") as f:
        f.write(block)


def spawn(argv, env, peak_file, workdir=None, stdout=None, terminal=False):
    """Starts argv through /usr/bin/time (its peak memory into peak_file),
    with stdin and stderr on /dev/null and stdout on the open file `stdout`
    (or /dev/null), or all three on a new pseudo-terminal of 80 x 25; returns
    (pid, master fd or None). Every command is started this same way, so that
    none is timed with a different launcher."""
    argv = [TIME, "-f", "%M", "-o", peak_file] + argv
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
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)  # exec failed: never run on as a copy of the benchmark
    return pid, master


def finish(pid, name, peak_file, allowed=(0,)):
    """Waits for pid; returns the command's peak resident memory in KiB.
    Fails on an unexpected exit."""
    _, status, _ = os.wait4(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code not in allowed:
        raise SystemExit("%s failed with exit status %d" % (name, code))
    with open(peak_file) as f:
        return int(f.read().split()[-1])


def drain(master):
    """Reads the terminal's output as it comes (a few repaints: the drain
    never holds grpaudit up) until its other side is closed."""
    while True:
        try:
            if not os.read(master, 1 << 16):
                break
        except OSError:  # EIO: the terminal's other side is closed
            break
    os.close(master)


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


def make(path, writer):
    """Writes the log at path with writer(path) unless it is there already."""
    if not os.path.exists(path):
        print("writing %s ..." % path, flush=True)
        writer(path + ".part")
        os.replace(path + ".part", path)
    return path


def make_logs(data_dir, size):
    big = 5 * size
    name = lambda kind, n=size: os.path.join(data_dir, "%s-%d.log" % (kind, n))
    logs = {
        "normal": make(name("normal"), lambda p: write_log(p, size)),
        "paren": make(name("paren"), lambda p: write_log(p, size, paren=True)),
        "nul": make(name("nul"), lambda p: write_repeated(p, size, b"\0")),
        "open": make(name("open"), lambda p: write_repeated(p, size, b"(")),
        "collision": make(name("collision"), lambda p: write_collision_log(p, size, False)),
        "twin": make(name("twin"), lambda p: write_collision_log(p, size, True)),
        "line": make(name("line", big), lambda p: write_repeated(
            p, big, b" ,", head=b"* ", tail=b"a.b" + MARKER + b"X\r\n")),
    }

    def five_times(path):
        with open(path, "wb") as out:
            for _ in range(5):
                with open(logs["normal"], "rb") as f:
                    shutil.copyfileobj(f, out, 1 << 20)

    logs["normal-5x"] = make(name("normal-5x", big), five_times)
    return logs


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size-mb", type=float, default=200)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--binary", default=os.path.join(here, "..", "build", "src", "grpaudit"))
    parser.add_argument("--data-dir", default=os.path.join(tempfile.gettempdir(), "grpaudit-bench"))
    parser.add_argument("--no-goals", action="store_true",
                        help="print the figures but do not fail when a goal is missed")
    args = parser.parse_args()
    if args.runs < 1 or args.size_mb <= 0:
        parser.error("--runs and --size-mb must be positive")

    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        raise SystemExit("no grpaudit binary at %s (build it first, or give --binary)" % binary)
    if not os.access(TIME, os.X_OK):
        raise SystemExit("no %s (Debian package time; scripts/bootstrap.sh installs it)" % TIME)
    # grpaudit runs in its own directory, so every path it is given is absolute.
    args.data_dir = os.path.abspath(args.data_dir)
    os.makedirs(args.data_dir, exist_ok=True)
    size = int(args.size_mb * 1_000_000)
    logs = make_logs(args.data_dir, size)

    scratch = tempfile.mkdtemp(prefix="grpaudit-bench-")
    try:
        return measure(args, binary, logs, size, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def measure(args, binary, logs, size, scratch):
    workdir = os.path.join(scratch, "run")  # where grpaudit runs: MAKEWILD.DAT and the report
    os.mkdir(workdir)
    write_makewild(workdir)
    fifo = os.path.join(scratch, "pipe", "UUCP.LOG")
    os.mkdir(os.path.dirname(fifo))
    os.mkfifo(fifo)
    peak_file = os.path.join(scratch, "peak")
    shell_env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
    grpaudit_env = {"PATH": "/usr/bin:/bin", "WCHOME": workdir + "/", "LC_ALL": "C.UTF-8",
                    "TMPDIR": os.path.join(scratch, "no-such-directory")}
    report = os.path.join(workdir, "GRPAUDIT.RPT")

    expected = {
        "nul": [], "open": [], "line": [b"a.b"],
        "collision": sorted(n.encode() for n in collision_names(False)),
        "twin": sorted(n.encode() for n in collision_names(True)),
    }

    def check_report(kind, mode):
        names = report_names(workdir)
        if expected.setdefault(kind, names) != names:
            raise SystemExit("grpaudit (%s) found other names in the %s log" % (mode, kind))
        if sorted(os.listdir(workdir)) != ["GRPAUDIT.RPT", "MAKEWILD.DAT"]:
            raise SystemExit("grpaudit left a file beside the report: %s" % os.listdir(workdir))

    def captured(argv, name, allowed=(0,)):
        """argv with stdout into a file; returns (seconds, peak, stdout). Not
        /dev/null: GNU grep stops at the first match when it sees its output
        goes there."""
        with tempfile.TemporaryFile(dir=scratch) as out:
            start = time.perf_counter()
            pid, _ = spawn(argv, shell_env, peak_file, stdout=out.fileno())
            peak = finish(pid, name, peak_file, allowed)
            elapsed = time.perf_counter() - start
            out.seek(0)
            return elapsed, peak, out.read()

    def grep_run(kind):
        def run():
            argv = ["grep", "-cF", MARKER.decode(), logs[kind]]
            t, peak, out = captured(argv, "grep", allowed=(0, 1))
            expected.setdefault(kind + " lines", int(out))
            return t, peak
        return run

    def awk_run(kind):
        # bash for pipefail: a failing awk must not hide behind a succeeding sort.
        argv = ["bash", "-o", "pipefail", "-c",
                AWK_ONE_LINER.replace("LOG", shlex.quote(logs[kind]))]

        def run():
            t, peak, out = captured(argv, "awk + sort")
            names = out.split(b"\n")[:-1]
            if expected.setdefault(kind, names) != names:
                raise SystemExit("the awk one-liner found different names from one run to the next")
            return t, peak
        return run

    def grpaudit_run(kind, terminal=False):
        """grpaudit in plain mode with stdout on /dev/null, or full screen in
        a pseudo-terminal of 80 x 25, its output drained as it comes."""
        mode = "pty" if terminal else "plain"
        env = dict(grpaudit_env, TERM="xterm-256color") if terminal else grpaudit_env

        def run():
            if os.path.exists(report):
                os.remove(report)
            start = time.perf_counter()
            pid, master = spawn([binary, logs[kind]], env, peak_file, workdir, terminal=terminal)
            if master is not None:
                drain(master)
            peak = finish(pid, "grpaudit (%s, %s)" % (mode, kind), peak_file)
            elapsed = time.perf_counter() - start
            check_report(kind, mode)
            return elapsed, peak
        return run

    def pipe_run(kind, floor=False):
        """grpaudit reading the log through the named pipe; with `floor`, cat
        reading it into /dev/null instead: what the pipe itself costs."""
        reader = ["/bin/cat", fifo] if floor else [binary, fifo]
        def run():
            if os.path.exists(report):
                os.remove(report)
            start = time.perf_counter()
            pid, _ = spawn(reader, grpaudit_env, peak_file, workdir)
            # Opens once the reader has opened its end; cat then streams the log.
            while True:
                try:
                    writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
                    break
                except OSError:  # ENXIO: no reader yet
                    if os.waitpid(pid, os.WNOHANG)[0] != 0:
                        raise SystemExit("%s ended before it opened the pipe" % reader[0])
                    time.sleep(0.0005)
            os.set_blocking(writer, True)
            cat = os.fork()
            if cat == 0:
                try:
                    os.dup2(writer, 1)
                    os.execv("/bin/cat", ["cat", logs[kind]])
                finally:
                    os._exit(127)
            os.close(writer)
            peak = finish(pid, "%s (pipe, %s)" % (reader[0], kind), peak_file)
            elapsed = time.perf_counter() - start
            os.waitpid(cat, 0)
            if not floor:
                check_report(kind, "pipe")
            return elapsed, peak
        return run

    commands = []
    for kind in ("normal", "paren"):
        commands += [(kind, "a", grep_run(kind)), (kind, "b", awk_run(kind)),
                     (kind, "c", grpaudit_run(kind)), (kind, "d", grpaudit_run(kind, True))]
    for kind in ("nul", "open", "collision", "twin", "line", "normal-5x"):
        commands.append((kind, "c", grpaudit_run(kind)))
    commands.append(("line-pipe", "c", pipe_run("line")))
    commands.append(("line-pipe-floor", "c", pipe_run("line", floor=True)))

    times = {(k, m): [] for k, m, _ in commands}
    peaks = {(k, m): [] for k, m, _ in commands}
    for path in logs.values():
        warm(path)
    for _, _, command in commands:  # one round untimed: caches warm, results checked
        command()
    for run in range(args.runs):
        # Each run starts with another command, so none always follows the same one.
        shift = run % len(commands)
        for kind, mode, command in commands[shift:] + commands[:shift]:
            t, peak = command()
            times[(kind, mode)].append(t)
            peaks[(kind, mode)].append(peak)
        print("run %d of %d done" % (run + 1, args.runs), flush=True)

    med = {key: statistics.median(v) for key, v in times.items()}
    peak_mib = {key: max(v) / 1024 for key, v in peaks.items()}

    print()
    print("machine: %s" % machine())
    print("logs: %.0f MB (and %.0f MB); %d runs, medians; peak memory from /usr/bin/time" %
          (size / 1e6, 5 * size / 1e6, args.runs))
    for kind in ("normal", "paren"):
        print("%s log: %d counting lines, %d distinct names" %
              (kind, expected[kind + " lines"], len(expected[kind])))
    print()
    print("| log | (a) grep -cF | (b) awk + sort | (c) grpaudit plain | (d) grpaudit full screen "
          "| (c) / (a) | (b) / (c) | (d) / (c) | peak memory (c) / (d) |")
    print("|---|---|---|---|---|---|---|---|---|")
    for kind in ("normal", "paren"):
        a, b, c, d = (med[(kind, m)] for m in "abcd")
        print("| %s, %.0f MB | %.3f s | %.3f s | %.3f s | %.3f s | %.2f | %.1f | %.2f "
              "| %.1f / %.1f MiB |" % (kind, size / 1e6, a, b, c, d, c / a, b / c, d / c,
                                       peak_mib[(kind, "c")], peak_mib[(kind, "d")]))
    print()
    print("| log (grpaudit, plain mode) | size | time | relative to the normal log of its size "
          "| peak memory |")
    print("|---|---|---|---|---|")
    hostile = [("nul", "all NUL", "normal"), ("open", "all '('", "normal"),
               ("collision", "collision", "normal"), ("twin", "collision twin", "normal"),
               ("line", "one line, late marker", "normal-5x"),
               ("line-pipe", "the same through a pipe", "normal-5x"),
               ("line-pipe-floor", "cat instead, through the same pipe", "normal-5x"),
               ("normal-5x", "normal, five times over", "normal-5x")]
    for kind, label, base in hostile:
        n = 5 * size if base == "normal-5x" else size
        print("| %s | %.0f MB | %.3f s | %.2f | %.1f MiB |" %
              (label, n / 1e6, med[(kind, "c")], med[(kind, "c")] / med[(base, "c")],
               peak_mib[(kind, "c")]))

    goals = []
    for kind in ("normal", "paren"):
        a, b, c, d = (med[(kind, m)] for m in "abcd")
        goals += [("%s: (c) <= 0.6 x (a)" % kind, c / a, c <= 0.6 * a),
                  ("%s: (b) >= 10 x (c)" % kind, b / c, b >= 10 * c),
                  ("%s: (d) <= 1.05 x (c)" % kind, d / c, d <= 1.05 * c)]
    for kind, label, base in hostile:
        if kind in ("twin", "normal-5x", "line-pipe-floor"):
            continue  # not hostile: what the others are held against, or the pipe's own cost
        ratio = med[(kind, "c")] / med[(base, "c")]
        goals.append(("%s <= 2 x normal" % label, ratio, ratio <= 2))
    ratio = med[("collision", "c")] / med[("twin", "c")]
    goals.append(("collision <= 2 x its twin", ratio, ratio <= 2))
    grpaudit_peak = max(v for (k, m), v in peak_mib.items() if m in "cd" and k != "line-pipe-floor")
    goals.append(("peak memory <= 16 MiB", grpaudit_peak, grpaudit_peak <= 16))

    print()
    print("(b), (c) and (d) found the same names in every run; no file beside the report")
    all_met = True
    for name, value, met in goals:
        all_met &= met
        print("%-40s %8.2f  %s" % (name, value, "met" if met else "NOT MET"))
    print("all goals met" if all_met else "some goals not met")
    return 0 if all_met or args.no_goals else 1


if __name__ == "__main__":
    sys.exit(main())
