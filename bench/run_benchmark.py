#!/usr/bin/env python3
"""What a run of qev costs on one processor, against the floors of the same work.

Every input is generated afresh in a temporary directory, which is removed at
the end (--keep leaves it in place). docs/performance.md says what each row
and floor means; in short:

  Each conversion row runs on processor 0 (`taskset -c 0`), in turn with its
  two floors on the same processor, A B C A B C ... after one warm-up of each:
  A is qev; B is `cat INPUTS > OUTPUT`, the bytes the run must read copied
  (for -P and -L the list and the TAG files it names); C is bench/floor.cpp,
  which reads the same inputs in blocks of 1 MiB, sweeps them for line ends
  with memchr and writes as many bytes to the output and to standard output
  as qev did. The ratios are taken round by round and their medians shown;
  the processor time (user and system) of qev against cat's is the figure
  set against the target, wall time is shown beside it.

  Instructions an input byte come from valgrind --tool=callgrind (the total
  Ir of one run over the bytes of its inputs), for qev and for the floor
  program on the same inputs.

  The batch row runs 15 conversions of different lists at once (`xargs -P
  15`, on every processor) against the same batch of cat, by wall time. The
  one-entry row counts the instructions of a one-entry qev run against those
  of a C++ program that prints one line.

Lists come in three shapes (--shape): `45`, entries such as
`DOC007.TXT(1234):word comment text 17` (about 45 bytes); `15`, entries such
as `D07(1234):abc` (about 15 bytes); `sjis`, entries with comments of 200
bytes of Shift-JIS text. In each shape the entries name 50 TAG files of
20 000 lines in random order, and the keys are spread so that each of the six
hash ranges of a binary index gets as many. The rows that do not depend on the
shape (the missing TAG file, qevtool, the one entry) run with the first shape
(45 when it is chosen).

Nothing passes or fails on time: only a command that exits with an unexpected
status, or a wrong round trip of line numbers, stops the script.

Usage: run_benchmark.py [QEV] [--qevtool QEVTOOL] [--shape NAME ...] [--case LABEL ...]
                        [--runs N] [--quick] [--cpu N] [--no-callgrind] [--keep] [--seed N]
(defaults: build/qev, qevtool beside it, every shape, every row, 7 rounds a row)
"""

import argparse
import datetime
import os
import random
import shutil
import statistics
import string
import subprocess
import sys
import tempfile
import time

PIN = ["taskset", "-c", "0"]
TAG_FILES = 50
TAG_FILE_LINES = 20_000
BIG = 1_000_000
SMALL = 100_000
KEYED = 60_000
BUCKETS = 6
HASHES_PER_BUCKET = 171
BATCH = 15
MISSING_ENTRIES = 1000
FOLDER_FILES = 20_000
FIND_KEYS = 1000
SINGLE_RUNS = 10
FIND_SAMPLES = 20
RUNS = 7
QUICK_RUNS = 3
CALLGRIND_TIMEOUT = 600
MIB = 1024 * 1024
PLAIN_MEMORY = 4 * MIB
BINARY_MEMORY = 8 * MIB
# A held line table costs 4 bytes a line of its TAG file.
HELD_MEMORY = BINARY_MEMORY + 4 * TAG_FILES * TAG_FILE_LINES
# qevtool tags may hold the tags it writes, to sort them, and this much besides.
TAGS_MEMORY = 8 * MIB
ONE_ENTRY = b"DOC007.TXT(1234):word comment text 17"

WORDS = (b"alpha beta gamma delta epsilon zeta theta iota kappa lambda sigma omega "
         b"search index list entry record buffer offset pointer line table value "
         b"report notice summary chapter section figure margin paper draft").split()
LOWER = string.ascii_lowercase.encode()


def power(count):
    return "10^%d" % (len(str(count)) - 1)


# ---------------------------------------------------------------- the inputs

def sjis_upper(key):
    """ASCII a to z upper-cased; the second byte of a double-byte character left as it is."""
    out = bytearray()
    i = 0
    while i < len(key):
        c = key[i]
        if (0x81 <= c <= 0x9F or 0xE0 <= c <= 0xFC) and i + 1 < len(key):
            out += key[i:i + 2]
            i += 2
            continue
        out.append(c - 32 if 0x61 <= c <= 0x7A else c)
        i += 1
    return bytes(out)


def key_hash(key):
    """The hash of an index key: v = 1, v = (v * c mod 65536) XOR c for each byte, the low 10 bits."""
    v = 1
    for c in sjis_upper(key):
        v = ((v * c) & 0xFFFF) ^ c
    return v & 1023


def sjis_chars(rng, count):
    """`count` double-byte Shift-JIS characters: hiragana, katakana and kanji."""
    out = bytearray()
    for _ in range(count):
        kind = rng.randrange(3)
        if kind == 0:
            out += bytes((0x82, rng.randint(0x9F, 0xF1)))
        elif kind == 1:
            out += bytes((0x83, rng.choice((rng.randint(0x40, 0x7E), rng.randint(0x80, 0x96)))))
        else:
            out += bytes((rng.randint(0x89, 0x9F), rng.choice((rng.randint(0x40, 0x7E), rng.randint(0x80, 0xFC)))))
    return bytes(out)


class Shape:
    """How the entries of a list look: the names of its TAG files, its keys and its lines."""

    def __init__(self, name, about, tag_name, make_key, make_line):
        self.name, self.about, self.tag_name, self.make_key, self.make_line = name, about, tag_name, make_key, make_line


def line_45(rng, tag, line, key):
    return b"%s(%d):%s %s %s %d\r\n" % (tag, line, key, rng.choice(WORDS), rng.choice(WORDS), rng.randint(1, 9999))


def line_15(rng, tag, line, key):
    return b"%s(%d):%s\r\n" % (tag, line, key)


def line_sjis(rng, tag, line, key):
    return b"%s(%d):%s %s\r\n" % (tag, line, key, sjis_chars(rng, (199 - len(key)) // 2))


SHAPES = {
    "45": Shape("45", "entries such as `DOC007.TXT(1234):word comment text 17`, about 45 bytes",
                lambda k: b"DOC%03d.TXT" % k,
                lambda rng: bytes(rng.choice(LOWER) for _ in range(rng.randint(4, 10))), line_45),
    "15": Shape("15", "entries such as `D07(1234):abc`, about 15 bytes",
                lambda k: b"D%02d" % k,
                lambda rng: bytes(rng.choice(LOWER) for _ in range(3)), line_15),
    "sjis": Shape("sjis", "entries such as `DOC007.TXT(1234):` and a comment of 200 bytes of Shift-JIS text",
                  lambda k: b"DOC%03d.TXT" % k,
                  lambda rng: sjis_chars(rng, rng.randint(2, 4)), line_sjis),
}


def key_pools(shape, rng, size=200):
    """Keys of the shape, sorted by the hash range of a binary index they fall into."""
    pools = [set() for _ in range(BUCKETS)]
    for _ in range(200_000):
        key = shape.make_key(rng)
        pool = pools[key_hash(key) // HASHES_PER_BUCKET]
        if len(pool) < size:
            pool.add(key)
        if all(len(p) == size for p in pools):
            break
    if not all(pools):
        sys.exit("shape %s: no key falls into some hash range" % shape.name)
    return [sorted(p) for p in pools]


def write_lines(path, lines):
    with open(path, "wb") as out:
        out.write(b"".join(lines))


def write_tag_files(directory, rng):
    """TAG files tags/T00 ... of TAG_FILE_LINES lines of text each."""
    os.makedirs(os.path.join(directory, "tags"))
    paths = []
    for number in range(TAG_FILES):
        path = os.path.join(directory, "tags", "T%02d" % number)
        write_lines(path, [b" ".join(rng.choices(WORDS, k=rng.randint(1, 12))) + b"\r\n"
                           for _ in range(TAG_FILE_LINES)])
        paths.append(path)
    return paths


def tag_list_lines(shape, count, rng):
    """`count` entries naming the TAG files at random; entry i takes a key of hash range i mod 6,
    so that any first 6 x 10^4 entries fill each range of a binary index alike."""
    pools = key_pools(shape, rng)
    names = [shape.tag_name(k) for k in range(TAG_FILES)]
    return [shape.make_line(rng, names[rng.randrange(TAG_FILES)], rng.randint(1, TAG_FILE_LINES),
                            rng.choice(pools[i % BUCKETS])) for i in range(count)]


def rotated(lines, part, parts):
    cut = len(lines) * part // parts
    return lines[cut:] + lines[:cut]


def write_missing_folders(directory):
    """Two folders with a list of MISSING_ENTRIES entries naming DOCS\\MISSING.TXT: in `missing-full`
    DOCS holds FOLDER_FILES files, in `missing-empty` none."""
    lines = [b"DOCS\\MISSING.TXT(%d):text\r\n" % (i + 1) for i in range(MISSING_ENTRIES)]
    for name, files in (("missing-full", FOLDER_FILES), ("missing-empty", 0)):
        docs = os.path.join(directory, name, "DOCS")
        os.makedirs(docs)
        for i in range(files):
            with open(os.path.join(docs, "F%05d.TXT" % i), "wb"):
                pass
        write_lines(os.path.join(directory, name, "missing.lst"), lines)
        # A folder that was written to in the last two seconds is listed again
        # at every lookup (a change within the same tick of the clock would go
        # unseen); these stand for folders that are not being written to.
        hour_ago = time.time() - 3600
        os.utime(docs, (hour_ago, hour_ago))


def write_tags_file(path, keys, rng):
    """A sorted tags file of the keys, for readtags."""
    lines = sorted(b"%s\tDOCS/FILE%02d.TXT\t%d;\"\tl\n" % (key, rng.randrange(TAG_FILES), rng.randint(1, TAG_FILE_LINES))
                   for key in keys)
    write_lines(path, [b"!_TAG_FILE_FORMAT\t2\t/extended format/\n",
                       b"!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"] + lines)


# ---------------------------------------------------------------- running

class Step:
    """One process of a timed job: its arguments, its folder, where its standard output goes (None:
    thrown away), the files removed before it starts (untimed, so that every run writes new
    files), the exit statuses that are fine, and whether it runs on processor 0 alone."""

    def __init__(self, argv, cwd, stdout=None, remove=(), accept=(0,), pin=True):
        self.argv, self.cwd, self.stdout, self.remove, self.accept, self.pin = argv, cwd, stdout, remove, accept, pin


def remove_files(cwd, names):
    for name in names:
        try:
            os.unlink(os.path.join(cwd, name))
        except FileNotFoundError:
            pass


def check_status(step, status, err_path):
    status = os.waitstatus_to_exitcode(status)
    if status not in step.accept:
        with open(err_path, "rb") as err:
            tail = err.read()[-400:]
        sys.exit("%s exited with status %d; stderr ends: %r" % (" ".join(step.argv), status, tail))


def run_step(step):
    """Runs the step; returns its wall seconds and its processor seconds (user and system, its
    waited-for children included)."""
    remove_files(step.cwd, list(step.remove) + ([step.stdout] if step.stdout else []))
    out = open(os.path.join(step.cwd, step.stdout), "wb") if step.stdout else subprocess.DEVNULL
    err_path = os.path.join(step.cwd, "step.stderr")
    try:
        with open(err_path, "wb") as err:
            start = time.perf_counter()
            child = subprocess.Popen((PIN if step.pin else []) + step.argv, cwd=step.cwd, stdin=subprocess.DEVNULL,
                                     stdout=out, stderr=err)
            _, status, usage = os.wait4(child.pid, 0)
            wall = time.perf_counter() - start
    finally:
        if step.stdout:
            out.close()
    check_status(step, status, err_path)
    return wall, usage.ru_utime + usage.ru_stime


def run_job(steps):
    figures = [run_step(step) for step in steps]
    return sum(f[0] for f in figures), sum(f[1] for f in figures)


def rounds(jobs, runs):
    """The jobs in turn, after a warm-up of each, `runs` times. Returns for each job its medians of
    wall and processor time, and for each job after the first the medians of the first's wall and
    processor time over its own, round by round."""
    for job in jobs:
        run_job(job)
    taken = [[run_job(job) for job in jobs] for _ in range(runs)]

    def median_of(which, j):
        return statistics.median(r[j][which] for r in taken)

    def ratio(which, j):
        return statistics.median(r[0][which] / r[j][which] if r[j][which] > 0 else float("inf") for r in taken)
    return {"wall": [median_of(0, j) for j in range(len(jobs))], "cpu": [median_of(1, j) for j in range(len(jobs))],
            "wall_ratio": [None] + [ratio(0, j) for j in range(1, len(jobs))],
            "cpu_ratio": [None] + [ratio(1, j) for j in range(1, len(jobs))]}


def peak_memory(step):
    """Runs the step once more, untimed; returns the peak resident bytes of its process.

    ru_maxrss of a child counts the image of the process it was forked from
    (here this script, with the generated lists), so the peak is read from
    VmHWM in /proc/PID/status, sampled every half millisecond until it ends.
    """
    remove_files(step.cwd, step.remove)
    with open(os.path.join(step.cwd, "peak.stdout"), "wb") as out, open(os.path.join(step.cwd, "peak.stderr"), "wb") as err:
        child = subprocess.Popen(PIN + step.argv, cwd=step.cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        return watch(child)[0]


def watch(child):
    """Waits for the child, reading its VmHWM every half millisecond; returns the highest read, its
    wait status and its resource usage."""
    peak = 0
    status_path = "/proc/%d/status" % child.pid
    while True:
        try:
            with open(status_path, "rb") as status_file:
                for line in status_file:
                    if line.startswith(b"VmHWM:"):
                        peak = max(peak, int(line.split()[1]) * 1024)
                        break
        except OSError:
            pass
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid != 0:
            return peak, status, usage
        time.sleep(0.0005)


def instructions(argv, cwd, remove=(), stdout=None):
    """The total instructions (callgrind's Ir) of one run of argv."""
    remove_files(cwd, remove)
    profile = os.path.join(cwd, "callgrind.profile")
    with open(os.path.join(cwd, stdout or "callgrind.stdout"), "wb") as out, \
            open(os.path.join(cwd, "callgrind.stderr"), "wb") as err:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile] + argv, cwd=cwd,
                       stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=CALLGRIND_TIMEOUT, check=True)
    total = None
    with open(profile, "rb") as source:
        for line in source:
            if line.startswith((b"totals:", b"summary:")):
                total = int(line.split()[1])
    os.unlink(profile)
    if total is None:
        sys.exit("callgrind gave no total for %s" % " ".join(argv))
    return total


def size_of(cwd, names):
    return sum(os.path.getsize(os.path.join(cwd, name)) for name in names)


# ---------------------------------------------------------------- the rows

class Bench:
    def __init__(self, qev, qevtool, floor, work, runs, callgrind):
        self.qev, self.qevtool, self.floor, self.work, self.runs, self.callgrind = (qev, qevtool, floor, work, runs,
                                                                                    callgrind)

    def floor_step(self, cwd, inputs, output, output_bytes, stdout_bytes):
        return Step([self.floor, output, str(output_bytes), str(stdout_bytes)] + inputs, cwd, stdout="floor.stdout",
                    remove=[output])

    def conversion(self, cwd, label, args, inputs, target, memory):
        """A qev run on processor 0 against cat and the floor program."""
        output = args[2]
        qev = Step([self.qev] + args, cwd, stdout="qev.stdout", remove=[output])
        run_step(qev)
        floor = self.floor_step(cwd, inputs, "floor.out", size_of(cwd, [output]), size_of(cwd, ["qev.stdout"]))
        cat = Step(["cat"] + inputs, cwd, stdout="cat.out")
        figures = rounds([[qev], [cat], [floor]], self.runs)
        return {"label": label, "input": size_of(cwd, inputs), "figures": figures, "target": target,
                "peak": peak_memory(qev), "memory": memory}

    def instruction_row(self, cwd, label, args, inputs, target):
        if not self.callgrind:
            return {"label": label, "target": target, "skipped": self.callgrind_missing}
        output = args[2]
        qev_ir = instructions([self.qev] + args, cwd, remove=[output])
        floor_ir = instructions([self.floor, "floor.out", str(size_of(cwd, [output])),
                                 str(size_of(cwd, ["callgrind.stdout"]))] + inputs, cwd, remove=["floor.out"],
                                stdout="floor.stdout")
        size = size_of(cwd, inputs)
        return {"label": label, "target": target, "input": size, "qev": qev_ir / size, "floor": floor_ir / size}

    def batch(self, cwd, label, lists, target):
        """Every list converted at once, `xargs -P` as many, on every processor, against cat."""
        names = "".join(name + "\n" for name in lists)
        with open(os.path.join(cwd, "batch.names"), "w") as out:
            out.write(names)
        qev = Step(["sh", "-c", "xargs -P %d -n 1 sh -c 'exec \"$0\" TTT \"$1\" \"$1.out\" > \"$1.stdout\"' %s "
                    "< batch.names" % (len(lists), self.qev)], cwd, remove=[n + ".out" for n in lists], pin=False)
        cat = Step(["sh", "-c", "xargs -P %d -n 1 sh -c 'exec cat \"$1\" > \"$1.out\"' sh < batch.names"
                    % len(lists)], cwd, remove=[n + ".out" for n in lists], pin=False)
        figures = rounds([[qev], [cat]], self.runs)
        return {"label": label, "against": "the same batch of cat", "a": figures["wall"][0], "b": figures["wall"][1],
                "ratio": figures["wall_ratio"][1], "unit": "s wall", "target": target,
                "note": "cpu %.2fx" % figures["cpu_ratio"][1]}


def shape_rows(bench, shape, tag_paths, count, cases, rng):
    """The rows of one shape of list: inputs made in their own folder, then measured."""
    cwd = os.path.join(bench.work, shape.name)
    os.makedirs(cwd)
    for number, path in enumerate(tag_paths):
        os.link(path, os.path.join(cwd, shape.tag_name(number).decode()))
    tag_files = [shape.tag_name(k).decode() for k in range(TAG_FILES)]
    print("generating the %s lists ..." % shape.name, file=sys.stderr)
    lines = tag_list_lines(shape, count, rng)
    sizes = [n for n in (SMALL, BIG) if n <= count]
    for n in sizes:
        write_lines(os.path.join(cwd, "list%d.lst" % n), lines[:n])
    write_lines(os.path.join(cwd, "keyed.lst"), lines[:KEYED])
    batch_lists = []
    for part in range(BATCH):
        name = "batch%02d.lst" % part
        write_lines(os.path.join(cwd, name), rotated(lines, part, BATCH))
        batch_lists.append(name)
    del lines
    setups = [["TTI", "list%d.lst" % n, "index%d.idx" % n] for n in sizes]
    setups += [["TTI", "keyed.lst", "keyed.idx"], ["TTT", "list%d.lst" % SMALL, "pointers.out", "-P"],
               ["TBI", "keyed.lst", "order.bdx", "-P"]]
    for setup in setups:
        run_step(Step([bench.qev] + setup, cwd, stdout="setup.stdout"))

    def wanted(label):
        return not cases or label in cases

    rows, instruction_rows = [], []
    for n in sizes:
        p = power(n)
        for mode, source, target in (("TTT", "list%d.lst" % n, 2.5), ("TTI", "list%d.lst" % n, 2.5 if n == BIG else None),
                                     ("ITT", "index%d.idx" % n, 3 if n == BIG else None),
                                     ("ITI", "index%d.idx" % n, 3 if n == BIG else None)):
            label = "%s %s" % (mode, p)
            if wanted(label):
                print("running %s %s ..." % (shape.name, label), file=sys.stderr)
                rows.append(bench.conversion(cwd, label, [mode, source, "out.%s" % mode.lower()], [source], target,
                                             PLAIN_MEMORY))
    for mode, source in (("TBI", "keyed.lst"), ("IBI", "keyed.idx")):
        label = "%s 6x10^4" % mode
        if wanted(label):
            print("running %s %s ..." % (shape.name, label), file=sys.stderr)
            rows.append(bench.conversion(cwd, label, [mode, source, "out.bdx"], [source], 4, BINARY_MEMORY))
    for n in sizes:
        label = "TTT -P %s" % power(n)
        if wanted(label):
            print("running %s %s ..." % (shape.name, label), file=sys.stderr)
            rows.append(bench.conversion(cwd, label, ["TTT", "list%d.lst" % n, "out.ptr", "-P"],
                                         ["list%d.lst" % n] + tag_files, 3 if n == BIG else None, HELD_MEMORY))
    label = "TTT -L 10^5"
    if wanted(label):
        print("running %s %s ..." % (shape.name, label), file=sys.stderr)
        rows.append(bench.conversion(cwd, label, ["TTT", "pointers.out", "out.lines", "-L"],
                                     ["pointers.out"] + tag_files, 2, HELD_MEMORY))
        if line_numbers(os.path.join(cwd, "out.lines")) != line_numbers(os.path.join(cwd, "list%d.lst" % SMALL)):
            sys.exit("the -P then -L round trip did not give back the line numbers of the list")
    label = "ITT -L 6x10^4"
    if wanted(label):
        print("running %s %s ..." % (shape.name, label), file=sys.stderr)
        rows.append(bench.conversion(cwd, label, ["ITT", "order.bdx", "out.itl", "-L"], ["order.bdx"] + tag_files,
                                     None, HELD_MEMORY))

    for mode, source, target in (("TTT", "list%d.lst" % SMALL, 5), ("ITT", "index%d.idx" % SMALL, 6),
                                 ("TBI", "keyed.lst", 10)):
        label = "%s %s" % (mode, "6x10^4" if mode == "TBI" else power(SMALL))
        if wanted("Ir " + label):
            print("counting the instructions of %s %s ..." % (shape.name, label), file=sys.stderr)
            instruction_rows.append(bench.instruction_row(cwd, label, [mode, source, "out.ir"], [source], target))

    other = []
    label = "batch %dx%s" % (BATCH, power(count))
    if wanted(label):
        print("running %s %s ..." % (shape.name, label), file=sys.stderr)
        other.append(bench.batch(cwd, label, batch_lists, 2))
    remove_files(cwd, [name + suffix for name in batch_lists for suffix in ("", ".out", ".stdout")])
    return cwd, rows, instruction_rows, other


def line_numbers(path):
    """The line numbers of a TAG list's entries, in order (comment lines skipped)."""
    numbers = []
    with open(path, "rb") as source:
        for line in source:
            if line.startswith(b";") or b"(" not in line:
                continue
            numbers.append(int(line.split(b"(", 1)[1].split(b")", 1)[0]))
    return numbers


def find_takes_keys(qevtool):
    """True when qevtool's find reads its keys from a file with --keys."""
    result = subprocess.run([qevtool, "find", "--help"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return b"--keys" in result.stdout


def find_keys_argv(qevtool, keys_file, index):
    """The one run that looks up every key of keys_file (one a line) in index."""
    return [qevtool, "find", "--keys", keys_file, index]


def paired_row(bench, label, a, b, against, target):
    figures = rounds([a, b], bench.runs)
    return {"label": label, "against": against, "a": figures["wall"][0], "b": figures["wall"][1],
            "ratio": figures["wall_ratio"][1], "unit": "s wall", "target": target,
            "note": "cpu %.2fx" % figures["cpu_ratio"][1]}


def tags_row(bench, cwd, label, source):
    """qevtool tags of a list against `qevtool dump` of it through `LC_ALL=C sort`, by processor
    time (the whole pipeline's, its shell's waited-for children included); the peak memory of
    tags against the size of the tags file it wrote plus TAGS_MEMORY."""
    tags = Step([bench.qevtool, "tags", source], cwd, stdout="tags.out")
    pipeline = Step(["sh", "-c", '"$0" dump "$1" | LC_ALL=C sort > sorted.out', bench.qevtool, source], cwd,
                    remove=["sorted.out"])
    run_step(tags)
    entries = sum(1 for line in open(os.path.join(cwd, "tags.out"), "rb") if not line.startswith(b"!_"))
    written = size_of(cwd, ["tags.out"])
    figures = rounds([[tags], [pipeline]], bench.runs)
    peak = peak_memory(tags)
    return {"label": label, "against": "qevtool dump piped to LC_ALL=C sort", "a": figures["cpu"][0], "b": figures["cpu"][1],
            "ratio": figures["cpu_ratio"][1], "unit": "s cpu", "target": 1,
            "note": "%d tags; wall %.2fx; peak %.1f MiB %s %.1f (tags file %.1f + %d)"
                    % (entries, figures["wall_ratio"][1], peak / MIB, "<" if peak < written + TAGS_MEMORY else ">=",
                       (written + TAGS_MEMORY) / MIB, written / MIB, TAGS_MEMORY // MIB)}


def once_rows(bench, cwd, cases, rng, count):
    """The rows that do not depend on the shape of the list: the missing TAG file, qevtool, one entry;
    `count` is the size of the largest list."""
    def wanted(label):
        return not cases or label in cases

    qev, qevtool, work = bench.qev, bench.qevtool, bench.work
    rows = []
    if wanted("missing file"):
        print("running missing file ...", file=sys.stderr)
        write_missing_folders(work)
        runs = [[Step([qev, "TTT", "missing.lst", "missing.out", "-P"], os.path.join(work, folder),
                      stdout="missing.stdout", remove=["missing.out"])] for folder in ("missing-full", "missing-empty")]
        rows.append(paired_row(bench, "missing file", runs[0], runs[1], "the same run in an empty folder", 10))
    if wanted("check --files 10^5"):
        print("running check --files ...", file=sys.stderr)
        rows.append(paired_row(bench, "check --files 10^5",
                               [Step([qevtool, "check", "--files", "list%d.lst" % SMALL], cwd, accept=(0, 1))],
                               [Step([qev, "TTT", "list%d.lst" % SMALL, "check.out", "-P"], cwd, stdout="check.stdout",
                                     remove=["check.out"])], "qev TTT -P", 2))
    keys = []
    with open(os.path.join(cwd, "keyed.lst"), "rb") as source:
        for line in source:
            keys.append(line.split(b":", 1)[1].split(b" ", 1)[0].strip())
    present = rng.sample(sorted(set(keys)), min(FIND_KEYS, len(set(keys))))
    if wanted("find --keys 1000") or wanted("find"):
        run_step(Step([qev, "IBI", "keyed.idx", "find.bdx"], cwd, stdout="setup.stdout"))
        write_lines(os.path.join(cwd, "keys.txt"), [key + b"\n" for key in present])
        write_tags_file(os.path.join(cwd, "find.tags"), [sjis_upper(k) for k in present], rng)
    if wanted("find --keys 1000"):
        if find_takes_keys(qevtool):
            print("running find --keys ...", file=sys.stderr)
            rows.append(paired_row(bench, "find --keys 1000", [Step(find_keys_argv(qevtool, "keys.txt", "find.bdx"), cwd)],
                                   [Step([qevtool, "find", key.decode(), "find.bdx"], cwd)
                                    for key in present[:SINGLE_RUNS]], "%d single finds" % SINGLE_RUNS, 1))
        else:
            rows.append({"label": "find --keys 1000", "target": 1, "skipped": "qevtool find takes no --keys yet"})
    if wanted("find"):
        readtags = shutil.which("readtags")
        if readtags:
            print("running find ...", file=sys.stderr)
            sample = [key.decode() for key in present[:FIND_SAMPLES]]
            rows.append(paired_row(bench, "find", [Step([qevtool, "find", key, "find.bdx"], cwd) for key in sample],
                                   [Step([readtags, "-t", "find.tags", key.upper()], cwd) for key in sample],
                                   "readtags -t", 2))
        else:
            rows.append({"label": "find", "target": 2, "skipped": "readtags is not installed"})
    for label, source in (("tags %s" % power(count), "list%d.lst" % count), ("tags bdx 6x10^4", "tags.bdx")):
        if wanted(label):
            if source == "tags.bdx":
                run_step(Step([qev, "TBI", "keyed.lst", "tags.bdx"], cwd, stdout="setup.stdout"))
            print("running %s ..." % label, file=sys.stderr)
            rows.append(tags_row(bench, cwd, label, source))
    if wanted("one entry"):
        if bench.callgrind:
            print("counting the instructions of one entry ...", file=sys.stderr)
            write_lines(os.path.join(cwd, "one.lst"), [ONE_ENTRY + b"\r\n"])
            a = instructions([qev, "TTT", "one.lst", "one.out"], cwd, remove=["one.out"])
            b = instructions([bench.floor, "--line", ONE_ENTRY.decode()], cwd)
            rows.append({"label": "one entry", "against": "a C++ program that prints one line", "a": a / 1e6,
                         "b": b / 1e6, "ratio": a / b, "unit": "M instructions", "target": 1.1})
        else:
            rows.append({"label": "one entry", "target": 1.1, "skipped": bench.callgrind_missing})
    return rows


# ---------------------------------------------------------------- the tables

def table(header, rows, right_from=1):
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]

    def show(row):
        return "| " + " | ".join(("%*s" if i >= right_from else "%-*s") % (widths[i], row[i])
                                 for i in range(len(row))) + " |"
    print(show(header))
    print("|" + "|".join("-" * (w + 2) if i < right_from else "-" * (w + 1) + ":" for i, w in enumerate(widths)) + "|")
    for row in rows:
        print(show(row))
    print()


def target_text(target, factor):
    if target is None:
        return "-"
    return "<= %gx" % (target * factor) + (" (2 x %gx)" % target if factor != 1 else "")


def within(value, target, factor):
    return "-" if target is None else ("yes" if value <= target * factor else "no")


def print_shape(shape, rows, instruction_rows, other, factor):
    print("### Shape %s: %s" % (shape.name, shape.about))
    print()
    if rows:
        print("Processor time (user + system) on processor %s; medians of the rounds, ms:" % PIN[2])
        print()
        lines = []
        for r in rows:
            f = r["figures"]
            lines.append((r["label"], "%.1f" % (r["input"] / MIB), "%.1f" % (f["cpu"][0] * 1e3), "%.1f" % (f["cpu"][1] * 1e3),
                          "%.1f" % (f["cpu"][2] * 1e3), "%.2fx" % f["cpu_ratio"][1], target_text(r["target"], factor),
                          within(f["cpu_ratio"][1], r["target"], factor), "%.2fx" % f["cpu_ratio"][2],
                          "%.1f" % (f["wall"][0] * 1e3), "%.2fx" % f["wall_ratio"][1], "%.2fx" % f["wall_ratio"][2],
                          "%.1f (%s %.1f)" % (r["peak"] / MIB, "<" if r["peak"] < r["memory"] else ">=",
                                              r["memory"] / MIB)))
        table(("row", "input MiB", "qev cpu", "cat cpu", "floor cpu", "qev/cat", "target", "within", "qev/floor",
               "qev wall", "qev/cat wall", "qev/floor wall", "peak MiB (limit)"), lines)
    if instruction_rows:
        print("Instructions an input byte (callgrind, one run):")
        print()
        lines = []
        for r in instruction_rows:
            if "skipped" in r:
                lines.append((r["label"], "-", "-", "-", target_text(r["target"], factor), "not measured: " + r["skipped"]))
                continue
            lines.append((r["label"], "%.1f" % (r["input"] / MIB), "%.2f" % r["qev"], "%.2f" % r["floor"],
                          target_text(r["target"], factor), within(r["qev"], r["target"], factor)))
        table(("row", "input MiB", "qev", "floor", "target", "within"), lines)
    print_other(other, factor)


def print_other(other, factor):
    if not other:
        return
    lines = []
    for r in other:
        if "skipped" in r:
            lines.append((r["label"], "-", "-", "-", "-", target_text(r["target"], factor),
                          "not measured: " + r["skipped"], "-"))
            continue
        lines.append((r["label"], r["against"], "%.3f" % r["a"], "%.3f" % r["b"], "%.2fx" % r["ratio"],
                      target_text(r["target"], factor), within(r["ratio"], r["target"], factor) + " (" + r["unit"] + ")",
                      r.get("note", "")))
    table(("row", "against (B)", "A", "B", "A/B", "target", "within", "beside"), lines, right_from=2)


def describe_build(qev):
    stamp = datetime.datetime.fromtimestamp(os.path.getmtime(qev)).strftime("%Y-%m-%d %H:%M")
    source = os.path.dirname(os.path.dirname(qev))
    commit = subprocess.run(["git", "-C", source, "log", "-1", "--format=%h %s"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True).stdout.strip()
    return "%s (built %s%s)" % (qev, stamp, ", tree at " + commit if commit else "")


def main():
    parser = argparse.ArgumentParser(description="What a run of qev costs on one processor, against its floors.")
    parser.add_argument("qev", nargs="?", default=os.path.join("build", "qev"), help="the qev binary")
    parser.add_argument("--qevtool", help="the qevtool binary (default: beside qev)")
    parser.add_argument("--shape", action="append", dest="shapes", choices=sorted(SHAPES),
                        help="a shape of list (repeatable; default: 45, 15 and sjis, or 45 with --quick)")
    parser.add_argument("--case", action="append", dest="cases", metavar="LABEL",
                        help="run only this row (repeatable), e.g. --case 'TTT -P 10^6', --case 'Ir TTT 10^5'")
    parser.add_argument("--runs", type=int, help="timed rounds of each row (default %d, %d with --quick)"
                        % (RUNS, QUICK_RUNS))
    parser.add_argument("--quick", action="store_true", help="fewer rounds, lists of 10^5 entries only, one shape")
    parser.add_argument("--cpu", type=int, default=0, help="the one processor of the timed runs (default 0)")
    parser.add_argument("--no-callgrind", action="store_true", help="skip the instruction counts")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--seed", type=int, default=1, help="seed of the generated inputs")
    args = parser.parse_args()
    qev = os.path.abspath(args.qev)
    if not os.access(qev, os.X_OK):
        sys.exit("no executable qev at %s" % qev)
    qevtool = os.path.abspath(args.qevtool or os.path.join(os.path.dirname(qev), "qevtool"))
    if not os.access(qevtool, os.X_OK):
        sys.exit("no executable qevtool at %s" % qevtool)
    if not shutil.which("taskset"):
        sys.exit("taskset is needed to hold every run to one processor")
    shapes = [SHAPES[name] for name in (args.shapes or (["45"] if args.quick else ["45", "15", "sjis"]))]
    shapes.sort(key=lambda shape: shape.name != "45")
    PIN[2] = str(args.cpu)
    runs = args.runs or (QUICK_RUNS if args.quick else RUNS)
    count = SMALL if args.quick else BIG

    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="qev-bench-")
    load_before = open("/proc/loadavg").read().split()[:3]
    started = datetime.datetime.now()
    try:
        floor = os.path.join(work, "floor")
        subprocess.run(["c++", "-std=c++20", "-O2", "-o", floor,
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor.cpp")], check=True)
        bench = Bench(qev, qevtool, floor, work, runs, shutil.which("valgrind") is not None and not args.no_callgrind)
        bench.callgrind_missing = "valgrind is not installed" if not shutil.which("valgrind") else "--no-callgrind"
        print("generating inputs in %s ..." % work, file=sys.stderr)
        tag_paths = write_tag_files(work, rng)
        results = []
        once = []
        for number, shape in enumerate(shapes):
            cwd, rows, instruction_rows, other = shape_rows(bench, shape, tag_paths, count, args.cases, rng)
            if number == 0:
                once = once_rows(bench, cwd, args.cases, rng, count)
            results.append((shape, rows, instruction_rows, other))

        print()
        print("qev: %s" % describe_build(qev))
        print("started %s, %d rounds a row; load average (1, 5, 15 min) %s at the start, %s at the end"
              % (started.strftime("%Y-%m-%d %H:%M"), runs, " ".join(load_before),
                 " ".join(open("/proc/loadavg").read().split()[:3])))
        print()
        for shape, rows, instruction_rows, other in results:
            print_shape(shape, rows, instruction_rows, other, 1 if shape.name == "45" else 2)
        if once:
            print("### Rows that do not depend on the shape (lists of shape %s)" % shapes[0].name)
            print()
            print_other(once, 1)
        print("qev/cat and qev/floor are medians of the ratios round by round. The floor program reads the")
        print("inputs, sweeps them for line ends and writes as many bytes as qev wrote to its output and to")
        print("standard output. Peak is qev's VmHWM. The rows of the shapes other than 45 are held to twice")
        print("the target.")
    finally:
        if args.keep:
            print("inputs and outputs kept in %s" % work, file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
