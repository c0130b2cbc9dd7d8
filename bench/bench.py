#!/usr/bin/env python3
"""Times grpaudit against grep, the floor and the shell alternative, and on hostile logs.

It writes synthetic wcGATE logs of --size-mb (default 200 MB) and times, in
one run, alternating:

  on an empty log, on the first 1 MB, 5 MB and 20 MB of the normal log (cut
  at a line end; a normal log smaller than the cut is taken whole, and the
  row says so), and on two synthetic logs, "normal" (95 % ordinary lines of
  50-80 characters, 5 % counting lines with 1-8 names from a pool of 3,000)
  and "paren" (the same, but every ordinary line about 180 characters and
  carrying a '(', as "Importing packet ... (N bytes)" does):
    (a) grep -cF ' do(es) not exist in '   every byte looked at once
    (b) the awk one-liner plus sort         what a user would write instead
    (c) grpaudit in plain mode              stdout on /dev/null
    (d) grpaudit full screen                in a pseudo-terminal of 80 x 25
    (e) the floor (bench/floor.c)           what any program doing this
        work must pay: it reads the log with grpaudit's read size (taken
        from src/logscan/log_reader.h), looks at every byte once (memchr
        for CR), writes a file of the report's size, syncs it and renames
        it; grep writes no file and syncs nothing, so on small logs the
        floor, not grep, is the limit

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

Everything runs pinned to one core (--core, default the last one this
process may use), as under taskset -c, the benchmark itself too (it drains
the full screen's terminal), but for the cat that writes the named pipe,
which stands for the program writing the log and runs on the other cores. The timed commands are started
directly (posix_spawn), so that no launcher's own start-up is counted: on an empty log that would be a third
of grep's time. Each row gives the wall time and the CPU time (user + sys of
the whole process and of the processes it waited for, from wait4) of each
command. The peak resident memory comes from the untimed round, in which
every command runs through /usr/bin/time instead (a child of the Python
process would count the interpreter's memory too). grpaudit runs with
TMPDIR naming a directory that does not exist, and its directory must hold
nothing but MAKEWILD.DAT and the report after each run. The logs are read
once beforehand and every command runs once untimed, so all of them find
their log in the page cache; each timed round starts with the next command
in turn. It checks that (b), (c) and (d) find the same names in every run,
and that the hostile logs give the names they hold.

It prints the processor's model, the medians, the ratios of grpaudit to
grep and to the floor (wall and CPU), the peak memory of each command, and,
from one more untimed run each under strace -c -w,
the time the normal log's read() calls take in grpaudit beside a plain read
loop (the floor reading only, into a page-aligned buffer), with the loop's
own clock as well: how fast this machine's kernel copies. Then the goals:

  full-size logs (normal, paren)   (c) at most 0.6 times (a), wall and CPU
  20 MB                            (c) at most 0.9 times (a), wall
  5 MB                             (c) at most 1.1 times (a), wall
  empty and 1 MB logs              (c) at most 1.3 times (e), wall, and at
                                   most 1.3 times (a), CPU
  1 MB and full-size logs          (d) at most 1.05 times (c), wall
  full-size logs                   (b) at least 10 times (c), wall
  nul, open                        at most 2 times the normal log, wall per byte
  collision                        at most 2 times its twin, wall
  line-pipe                        at most 1.1 times cat through the same pipe, wall
  every grpaudit run               peak memory at most 16 MiB, no file beside the report

The exit status is 1 when a goal is missed (unless --no-goals) or a command
fails. It needs a C and a C++ compiler (cc, c++) for the floor.

    bench/bench.py [--size-mb 200] [--runs 5] [--binary build/src/grpaudit]
                   [--data-dir /tmp/grpaudit-bench] [--core N] [--no-goals]
"""

import argparse
import fcntl
import os
import random
import shlex
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

MARKER = b" do(es) not exist in "
TIME = "/usr/bin/time"
MB = 1_000_000
CUTS = (1 * MB, 5 * MB, 20 * MB)  # the cuts of the normal log, beside the empty log

AWK_PROGRAM = (
    'BEGIN { RS = "\\r\\n" } '
    '{ p = index($0, " do(es) not exist in "); '
    'if (p >= 5) { n = split(substr($0, 3, p - 3), a, ","); '
    'for (i = 1; i <= n; i++) { g = a[i]; sub(/^ +/, "", g); sub(/ +$/, "", g); '
    'if (g != "" && !(g in seen)) { seen[g] = 1; print g } } } }'
)
# What docs/benchmark.md shows a user could type instead of grpaudit.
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


class Measure:
    """One run of a command: wall and CPU seconds, and the peak resident
    memory in KiB when it ran through /usr/bin/time."""

    def __init__(self, wall, cpu, peak=None):
        self.wall, self.cpu, self.peak = wall, cpu, peak


class Launcher:
    """Starts every command the same way: posix_spawn, so that the child is
    not a copy of the Python process, with stdin and stderr on /dev/null and
    stdout on a given file (or /dev/null), or all three on a new
    pseudo-terminal of 80 x 25 of which it is the controlling terminal. The
    signals that Python ignores are given their default again, as a shell
    would. With `memory`, the command runs through /usr/bin/time, which writes
    its peak resident memory into a scratch file."""

    def __init__(self, peak_file):
        self.peak_file = peak_file
        self.sigdef = (signal.SIGPIPE, signal.SIGXFSZ)

    def spawn(self, argv, env, elsewhere=None, **options):
        """Returns (pid, start time). With `elsewhere`, a set of cores, the
        command runs there rather than on this process's core."""
        here = os.sched_getaffinity(0)
        if elsewhere:
            os.sched_setaffinity(0, elsewhere)
        try:
            start = time.perf_counter()
            pid = os.posix_spawn(argv[0], argv, env, setsigdef=self.sigdef, **options)
        finally:
            if elsewhere:
                os.sched_setaffinity(0, here)
        return pid, start

    def start(self, argv, env, stdout=None, terminal=False, memory=False, elsewhere=None):
        """Returns (pid, the terminal's master side or None, start time)."""
        if memory:
            argv = [TIME, "-f", "%M", "-o", self.peak_file] + argv
        if terminal:
            master, slave = os.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            # The new session's leader opens the terminal, which makes it the
            # controlling one, its process group in the foreground.
            actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                       (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
            try:
                pid, start = self.spawn(argv, env, file_actions=actions, setsid=True)
            finally:
                os.close(slave)  # the master reads EIO once the command's side is closed
            return pid, master, start
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 2)]
        if stdout is not None:
            actions.append((os.POSIX_SPAWN_DUP2, stdout, 1))
        else:
            actions.append((os.POSIX_SPAWN_DUP2, 0, 1))
        pid, start = self.spawn(argv, env, elsewhere, file_actions=actions)
        return pid, None, start

    def finish(self, pid, start, name, memory, allowed=(0,)):
        """Waits for pid; fails on an unexpected exit."""
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        if code not in allowed:
            raise SystemExit("%s failed with exit status %d" % (name, code))
        peak = None
        if memory:
            with open(self.peak_file) as f:
                peak = int(f.read().split()[-1])
        return Measure(wall, usage.ru_utime + usage.ru_stime, peak)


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


def processor():
    """The processor's model as lscpu gives it (or /proc/cpuinfo), and the
    number of CPUs."""
    model = None
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True, check=True,
                             env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"}).stdout
        model = next((line.split(":", 1)[1].strip() for line in out.splitlines()
                      if line.startswith("Model name:")), None)
    except (OSError, subprocess.CalledProcessError):
        pass
    if model is None:
        try:
            with open("/proc/cpuinfo") as f:
                model = next((line.split(":", 1)[1].strip() for line in f
                              if line.startswith("model name")), None)
        except OSError:
            pass
    return "%s, %d CPUs" % (model or "unknown processor", os.cpu_count() or 0)


def build_floor(here, scratch):
    """Builds bench/floor.c and returns (its path, grpaudit's read size). The
    read size comes from the log reader's header, through a program that
    prints it, so the floor reads as the reader does whatever it is set to."""
    for compiler in ("cc", "c++"):
        if shutil.which(compiler) is None:
            raise SystemExit("no %s: the floor is built with cc and c++" % compiler)
    floor = os.path.join(scratch, "floor-program")
    reader = os.path.join(scratch, "read-size")
    source = os.path.join(here, "..", "src")
    subprocess.run(["cc", "-O2", "-o", floor, os.path.join(here, "floor.c")], check=True)
    subprocess.run(["c++", "-std=c++20", "-O1", "-I", source, "-o", reader,
                    os.path.join(here, "read_size.cc")], check=True)
    read_size = int(subprocess.run([reader], capture_output=True, text=True,
                                   check=True).stdout)
    return floor, read_size


def strace_reads(launcher, argv, env, scratch):
    """The read() calls of one run of argv under strace -c -w, on the core
    of the timed runs: (calls, seconds in them), or None without strace."""
    strace = shutil.which("strace", path="/usr/bin:/bin")
    if strace is None:
        return None
    summary = os.path.join(scratch, "strace")
    pid, _, start = launcher.start([strace, "-c", "-w", "-e", "trace=read", "-o", summary] + argv,
                                   env)
    launcher.finish(pid, start, "strace " + argv[0], False)
    with open(summary) as f:
        for line in f:
            fields = line.split()
            if fields and fields[-1] == "read":
                return int(fields[3]), float(fields[1])
    return 0, 0.0


def make(path, writer):
    """Writes the log at path with writer(path) unless it is there already."""
    if not os.path.exists(path):
        print("writing %s ..." % path, flush=True)
        writer(path + ".part")
        os.replace(path + ".part", path)
    return path


def write_cut(source, path, size):
    """The first `size` bytes of source, up to the end of its last whole line."""
    with open(source, "rb") as f:
        head = f.read(size)
    with open(path, "wb") as out:
        out.write(head[:head.rfind(b"\r\n") + 2])


def make_logs(data_dir, size):
    big = 5 * size
    name = lambda kind, n=size: os.path.join(data_dir, "%s-%d.log" % (kind, n))
    logs = {
        "empty": make(os.path.join(data_dir, "empty.log"), lambda p: open(p, "wb").close()),
        "normal": make(name("normal"), lambda p: write_log(p, size)),
        "paren": make(name("paren"), lambda p: write_log(p, size, paren=True)),
        "nul": make(name("nul"), lambda p: write_repeated(p, size, b"\0")),
        "open": make(name("open"), lambda p: write_repeated(p, size, b"(")),
        "collision": make(name("collision"), lambda p: write_collision_log(p, size, False)),
        "twin": make(name("twin"), lambda p: write_collision_log(p, size, True)),
        "line": make(name("line", big), lambda p: write_repeated(
            p, big, b" ,", head=b"* ", tail=b"a.b" + MARKER + b"X\r\n")),
    }
    for cut in CUTS:
        # A cut no smaller than the log is the log itself.
        path = os.path.join(data_dir, "normal-%d-first-%d.log" % (size, cut))
        logs["cut-%d" % cut] = logs["normal"] if cut >= size else make(
            path, lambda p, cut=cut: write_cut(logs["normal"], p, cut))

    def five_times(path):
        with open(path, "wb") as out:
            for _ in range(5):
                with open(logs["normal"], "rb") as f:
                    shutil.copyfileobj(f, out, 1 << 20)

    logs["normal-5x"] = make(name("normal-5x", big), five_times)
    return logs


def size_text(n):
    if n == 0:
        return "0 B"
    return "%.0f MB" % (n / MB) if n >= 10 * MB else "%.1f MB" % (n / MB)


def ms(seconds):
    value = seconds * 1000
    return "%.2f" % value if value < 10 else "%.1f" % value if value < 1000 else "%.0f" % value


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size-mb", type=float, default=200)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--binary", default=os.path.join(here, "..", "build", "src", "grpaudit"))
    parser.add_argument("--data-dir", default=os.path.join(tempfile.gettempdir(), "grpaudit-bench"))
    parser.add_argument("--core", type=int, default=max(os.sched_getaffinity(0)),
                        help="the core every timed command is pinned to")
    parser.add_argument("--no-goals", action="store_true",
                        help="print the figures but do not fail when a goal is missed")
    args = parser.parse_args()
    if args.runs < 1 or args.size_mb <= 0:
        parser.error("--runs and --size-mb must be positive")
    if args.core not in os.sched_getaffinity(0):
        parser.error("--core %d is not one this process may use" % args.core)
    # Everything runs on the one core, as under taskset -c: the commands
    # inherit it, and the benchmark that waits for them wakes where they ran.
    all_cores = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {args.core})

    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        raise SystemExit("no grpaudit binary at %s (build it first, or give --binary)" % binary)
    if not os.access(TIME, os.X_OK):
        raise SystemExit("no %s (Debian package time; scripts/bootstrap.sh installs it)" % TIME)
    # grpaudit runs in its own directory, so every path it is given is absolute.
    args.data_dir = os.path.abspath(args.data_dir)
    os.makedirs(args.data_dir, exist_ok=True)
    size = int(args.size_mb * MB)
    logs = make_logs(args.data_dir, size)

    scratch = tempfile.mkdtemp(prefix="grpaudit-bench-")
    here_before = os.getcwd()
    try:
        floor, read_size = build_floor(here, scratch)
        return measure(args, binary, logs, size, scratch, floor, read_size, all_cores)
    finally:
        os.chdir(here_before)
        shutil.rmtree(scratch, ignore_errors=True)


def measure(args, binary, logs, size, scratch, floor, read_size, all_cores):
    workdir = os.path.join(scratch, "run")  # where grpaudit runs: MAKEWILD.DAT and the report
    os.mkdir(workdir)
    write_makewild(workdir)
    # posix_spawn has no directory of its own: every command starts in the
    # one grpaudit needs, and all of them are given absolute paths.
    os.chdir(workdir)
    fifo = os.path.join(scratch, "pipe", "UUCP.LOG")
    os.mkdir(os.path.dirname(fifo))
    os.mkfifo(fifo)
    launcher = Launcher(os.path.join(scratch, "peak"))
    other_cores = (all_cores - {args.core}) or all_cores
    floor_dir = os.path.join(scratch, "floor")  # where the floor writes its file
    os.mkdir(floor_dir)
    report_sizes = {}  # grpaudit's report of each log, which the floor writes as much as
    shell_env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
    grpaudit_env = {"PATH": "/usr/bin:/bin", "WCHOME": workdir + "/", "LC_ALL": "C.UTF-8",
                    "TMPDIR": os.path.join(scratch, "no-such-directory")}
    report = os.path.join(workdir, "GRPAUDIT.RPT")
    strays = set()  # files that grpaudit left beside the report

    expected = {
        "empty": [], "nul": [], "open": [], "line": [b"a.b"],
        "collision": sorted(n.encode() for n in collision_names(False)),
        "twin": sorted(n.encode() for n in collision_names(True)),
    }

    def check_report(kind, mode):
        report_sizes[kind] = os.path.getsize(report)
        names = report_names(workdir)
        if expected.setdefault(kind, names) != names:
            raise SystemExit("grpaudit (%s) found other names in the %s log" % (mode, kind))
        for entry in os.listdir(workdir):
            if entry not in ("GRPAUDIT.RPT", "MAKEWILD.DAT"):
                strays.add(entry)
                os.remove(os.path.join(workdir, entry))  # so the next run is judged on its own

    def captured(argv, name, memory, allowed=(0,)):
        """argv with stdout into a file; returns (Measure, stdout). Not
        /dev/null: GNU grep stops at the first match when it sees its output
        goes there."""
        with tempfile.TemporaryFile(dir=scratch) as out:
            pid, _, start = launcher.start(argv, shell_env, stdout=out.fileno(), memory=memory)
            result = launcher.finish(pid, start, name, memory, allowed)
            out.seek(0)
            return result, out.read()

    def grep_run(kind):
        def run(memory):
            argv = ["/bin/grep", "-cF", MARKER.decode(), logs[kind]]
            result, out = captured(argv, "grep", memory, allowed=(0, 1))
            expected.setdefault(kind + " lines", int(out))
            return result
        return run

    def floor_run(kind):
        def run(memory):
            argv = [floor, str(read_size), logs[kind], str(report_sizes[kind]), floor_dir]
            result, out = captured(argv, "the floor", memory)
            if int(out) != expected.setdefault(kind + " CRs", int(out)):
                raise SystemExit("the floor counted other CRs in the %s log" % kind)
            return result
        return run

    def awk_run(kind):
        # bash for pipefail: a failing awk must not hide behind a succeeding sort.
        argv = ["/bin/bash", "-o", "pipefail", "-c",
                AWK_ONE_LINER.replace("LOG", shlex.quote(logs[kind]))]

        def run(memory):
            result, out = captured(argv, "awk + sort", memory)
            names = out.split(b"\n")[:-1]
            if expected.setdefault(kind, names) != names:
                raise SystemExit("the awk one-liner found different names from one run to the next")
            return result
        return run

    def grpaudit_run(kind, terminal=False):
        """grpaudit in plain mode with stdout on /dev/null, or full screen in
        a pseudo-terminal of 80 x 25, its output drained as it comes."""
        mode = "pty" if terminal else "plain"
        env = dict(grpaudit_env, TERM="xterm-256color") if terminal else grpaudit_env

        def run(memory):
            if os.path.exists(report):
                os.remove(report)
            pid, master, start = launcher.start([binary, logs[kind]], env, terminal=terminal,
                                                memory=memory)
            if master is not None:
                drain(master)
            result = launcher.finish(pid, start, "grpaudit (%s, %s)" % (mode, kind), memory)
            check_report(kind, mode)
            return result
        return run

    def pipe_run(kind, floor=False):
        """grpaudit reading the log through the named pipe; with `floor`, cat
        reading it into /dev/null instead: what the pipe itself costs. The
        cat that writes the pipe is not counted."""
        reader = ["/bin/cat", fifo] if floor else [binary, fifo]

        def run(memory):
            if os.path.exists(report):
                os.remove(report)
            pid, _, start = launcher.start(reader, grpaudit_env, memory=memory)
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
            try:
                # The writer stands for the program that writes the log: it
                # runs on the other cores.
                cat, _, _ = launcher.start(["/bin/cat", logs[kind]], shell_env, stdout=writer,
                                           elsewhere=other_cores)
            finally:
                os.close(writer)
            result = launcher.finish(pid, start, "%s (pipe, %s)" % (reader[0], kind), memory)
            os.waitpid(cat, 0)
            if not floor:
                check_report(kind, "pipe")
            return result
        return run

    # The rows of the first table: the log, its label, and the size whose
    # goals hold for it (0 for the empty log, None for the full-size ones).
    rows = [("empty", "empty", 0)]
    for cut in CUTS:
        label = "normal, first %s" % size_text(cut)
        if cut >= size:
            label += " (all %s there is)" % size_text(os.path.getsize(logs["normal"]))
        rows.append(("cut-%d" % cut, label, cut))
    rows += [("normal", "normal", None), ("paren", "paren", None)]

    commands = []
    for kind, _, _ in rows:
        commands += [(kind, "a", grep_run(kind)), (kind, "b", awk_run(kind)),
                     (kind, "c", grpaudit_run(kind)), (kind, "d", grpaudit_run(kind, True)),
                     (kind, "e", floor_run(kind))]
    for kind in ("nul", "open", "collision", "twin", "line", "normal-5x"):
        commands.append((kind, "c", grpaudit_run(kind)))
    commands.append(("line-pipe", "c", pipe_run("line")))
    commands.append(("line-pipe-floor", "c", pipe_run("line", floor=True)))

    results = {(k, m): [] for k, m, _ in commands}
    peaks = {}
    for path in set(logs.values()):
        warm(path)
    for kind, mode, command in commands:  # untimed: caches warm, results checked, memory
        peaks[(kind, mode)] = command(memory=True).peak / 1024
    for run in range(args.runs):
        # Each run starts with another command, so none always follows the same one.
        shift = run % len(commands)
        for kind, mode, command in commands[shift:] + commands[:shift]:
            results[(kind, mode)].append(command(memory=False))
        print("run %d of %d done" % (run + 1, args.runs), flush=True)
    # Untimed: where the normal log's read() calls go, in grpaudit and in a
    # plain read loop, the floor reading only; and the loop's own clock.
    reads = strace_reads(launcher, [binary, logs["normal"]], grpaudit_env, scratch)
    if reads is not None:
        check_report("normal", "strace")
        reads = (reads, strace_reads(launcher, [floor, str(read_size), logs["normal"]],
                                     shell_env, scratch))
    _, loop_clock = captured([floor, str(read_size), logs["normal"]], "the read loop", False)
    loop_reads, loop_seconds = loop_clock.decode().split()

    wall = {key: statistics.median(r.wall for r in v) for key, v in results.items()}
    cpu = {key: statistics.median(r.cpu for r in v) for key, v in results.items()}
    sizes = {kind: os.path.getsize(path) for kind, path in logs.items()}
    sizes["line-pipe"] = sizes["line-pipe-floor"] = sizes["line"]

    def both(key):
        return "%s / %s ms" % (ms(wall[key]), ms(cpu[key]))

    print()
    print("processor: %s; everything on CPU %d" % (processor(), args.core))
    print("logs: %s (and %s); %d runs, medians; each time is wall / CPU (user + sys); "
          "peak memory from /usr/bin/time; read size %d bytes"
          % (size_text(size), size_text(5 * size), args.runs, read_size))
    for kind in ("normal", "paren"):
        print("%s log: %d counting lines, %d distinct names" %
              (kind, expected[kind + " lines"], len(expected[kind])))
    print()
    print("| log | size | (a) grep -cF | (b) awk + sort | (c) grpaudit plain "
          "| (d) grpaudit full screen | (e) floor | peak memory (c) / (d) |")
    print("|---|---|---|---|---|---|---|---|")
    for kind, label, _ in rows:
        a, b, c, d, e = ((kind, m) for m in "abcde")
        print("| %s | %s | %s | %s | %s | %s | %s | %.1f / %.1f MiB |" %
              (label, size_text(sizes[kind]), both(a), both(b), both(c), both(d), both(e),
               peaks[c], peaks[d]))
    print()
    print("| log | (c) / (a) wall | (c) / (a) CPU | (c) / (e) wall | (c) / (e) CPU "
          "| (d) / (a) wall | (d) / (e) wall | (d) / (c) wall | (b) / (c) wall |")
    print("|---|---|---|---|---|---|---|---|---|")
    for kind, label, _ in rows:
        a, b, c, d, e = ((kind, m) for m in "abcde")
        print("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f |" %
              (label, wall[c] / wall[a], cpu[c] / cpu[a], wall[c] / wall[e], cpu[c] / cpu[e],
               wall[d] / wall[a], wall[d] / wall[e], wall[d] / wall[c], wall[b] / wall[c]))
    print()
    if reads is None:
        print("read() of the normal log: no strace (Debian package strace) to count it")
    else:
        (calls, seconds), (floor_calls, floor_seconds) = reads
        print("read() of the normal log (%s), strace -c -w: grpaudit %s ms in %d calls; "
              "a plain read loop %s ms in %d calls" %
              (size_text(sizes["normal"]), ms(seconds), calls, ms(floor_seconds), floor_calls))
    print("the plain read loop by its own clock, without strace: %s ms in %s calls" %
          (ms(float(loop_seconds)), loop_reads))

    # Each hostile log and what it is held against: per byte (the same log
    # kind at another size would not do), or a time as it stands.
    hostile = [("nul", "all NUL", "normal", True), ("open", "all '('", "normal", True),
               ("collision", "collision", "twin", False),
               ("twin", "collision twin", "normal", True),
               ("line", "one line, late marker", "normal-5x", True),
               ("line-pipe", "the same line through a named pipe", "line-pipe-floor", False),
               ("line-pipe-floor", "cat reading the same pipe", None, False),
               ("normal-5x", "normal, five times over", None, False)]
    labels = {kind: label for kind, label, _, _ in hostile}

    def relative(kind, base, per_byte):
        ratio = wall[(kind, "c")] / wall[(base, "c")]
        return ratio * sizes[base] / sizes[kind] if per_byte else ratio

    print()
    print("| log (grpaudit, plain mode) | size | wall / CPU | held against | wall, relative "
          "| peak memory |")
    print("|---|---|---|---|---|---|")
    for kind, label, base, per_byte in hostile:
        against = "-" if base is None else labels.get(base, base) + (", per byte" if per_byte else "")
        ratio = "-" if base is None else "%.2f" % relative(kind, base, per_byte)
        print("| %s | %s | %s | %s | %s | %.1f MiB |" %
              (label, size_text(sizes[kind]), both((kind, "c")), against, ratio,
               peaks[(kind, "c")]))

    goals = []

    def at_most(name, value, limit):
        goals.append(("%s <= %g" % (name, limit), value, value <= limit))

    for kind, label, cut in rows:
        a, b, c, d, e = ((kind, m) for m in "abcde")
        if cut is None:
            at_most("%s: (c) / (a), wall" % label, wall[c] / wall[a], 0.6)
            at_most("%s: (c) / (a), CPU" % label, cpu[c] / cpu[a], 0.6)
            goals.append(("%s: (b) / (c), wall >= 10" % label, wall[b] / wall[c],
                          wall[b] >= 10 * wall[c]))
        elif cut <= 1 * MB:
            at_most("%s: (c) / (e), wall" % label, wall[c] / wall[e], 1.3)
            at_most("%s: (c) / (a), CPU" % label, cpu[c] / cpu[a], 1.3)
        elif cut <= 5 * MB:
            at_most("%s: (c) / (a), wall" % label, wall[c] / wall[a], 1.1)
        else:
            at_most("%s: (c) / (a), wall" % label, wall[c] / wall[a], 0.9)
        if cut is None or cut == 1 * MB:
            at_most("%s: (d) / (c), wall" % label, wall[d] / wall[c], 1.05)
    for kind, limit in (("nul", 2), ("open", 2), ("collision", 2), ("line-pipe", 1.1)):
        base, per_byte = next((b, p) for k, _, b, p in hostile if k == kind)
        ratio = relative(kind, base, per_byte)
        goals.append(("%s <= %g x %s" % (labels[kind], limit, labels.get(base, base)), ratio,
                      ratio <= limit))
    grpaudit_peak = max(v for (k, m), v in peaks.items() if m in "cd" and k != "line-pipe-floor")
    goals.append(("peak memory <= 16 MiB", grpaudit_peak, grpaudit_peak <= 16))
    goals.append(("files beside the report", len(strays), not strays))

    print()
    print("(b), (c) and (d) found the same names in every run")
    if strays:
        print("grpaudit left files beside the report: %s" % ", ".join(sorted(strays)))
    all_met = True
    for name, value, met in goals:
        all_met &= met
        print("%-72s %8.2f  %s" % (name, value, "met" if met else "NOT MET"))
    print("all goals met" if all_met else "some goals not met")
    return 0 if all_met or args.no_goals else 1


if __name__ == "__main__":
    sys.exit(main())
