#!/usr/bin/env python3
"""Throughput and memory figures for qev on large generated lists.

Every input is generated afresh in a temporary directory, which is removed at
the end (--keep leaves it in place). The cases:
  TTT, TTI   a text TAG list of 500 000 lines, written as a TAG list and as
             an index;
  TBI, IBI   a TAG list and a text index of 65 394 entries each, built into a
             binary index; their keys are picked so that each of the six hash
             ranges of 171 hash values gets exactly 10 899 entries, the most
             one range may hold;
  -P, -L     the 500 000-line list, whose entries name 50 TAG files of 20 000
             lines in runs of one file each, converted to file pointers, and
             that output converted back to line numbers;
  ITT -L     a binary index of 60 000 keys over the same 50 TAG files, built
             from a list grouped by file with TBI -P (not timed), converted
             back to line numbers: the index groups its lines by the hash of
             the key, so neighbouring lines name different files;
  TTT -P random  60 000 entries whose TAG file is drawn at random among the
             50, converted to file pointers;
  find       qevtool find on a binary index of 60 000 of those keys, for keys
             present and absent: the bytes the lookup reads (the IndexHashTable
             and the key's group; the tests count them through the platform
             layer) and the time, against `grep -c` of the key in the text
             index qev writes from the same entries;
  check      qevtool check over that binary index.
qev runs in the temporary directory with relative names, its standard output
and standard error going to files there, since writing the running count is
part of the work it does. For each case the script prints the best wall time
of three runs, the peak resident size of the qev process, and the floor: the
best time of `cat` reading the same input and writing an output of the same
size. The figures are for reading only: nothing passes or fails on time; only
a non-zero exit status of qev (or a wrong round trip of line numbers) stops
the script.

Usage: run_benchmark.py [QEV_BINARY] [--qevtool QEVTOOL_BINARY] [--case LABEL ...] [--runs N]
(defaults: build/qev, qevtool beside it, every case, 3 runs)
"""

import argparse
import os
import random
import shutil
import string
import subprocess
import sys
import tempfile
import time

TAG_FILES = 50
TAG_FILE_LINES = 20_000
LIST_LINES = 500_000
INDEX_ENTRIES = 65_394
FIND_KEYS = 60_000
FIND_SAMPLES = 50
INDEX_TABLE_SIZE = 4104
BUCKETS = 6
HASHES_PER_BUCKET = 171
BUCKET_ROOM = 10_899
RUNS = 3
ORDER_ENTRIES = 60_000
MEMORY_BUDGET = 8 * 1024 * 1024
LINE_TABLE_BYTES = 4 * TAG_FILE_LINES
# The tables of every TAG file named stay in memory: 8 bytes a line at most.
ALL_TABLES_BYTES = 8 * TAG_FILES * TAG_FILE_LINES

WORDS = (b"alpha beta gamma delta epsilon zeta theta iota kappa lambda sigma omega "
         b"search index list entry record buffer offset pointer line table value "
         b"report notice summary chapter section figure margin paper draft").split()
KEY_ALPHABET = (string.ascii_uppercase + string.digits).encode()


def tag_file_name(number):
    """The DOS name of TAG file `number`, as a list names it."""
    return b"DOCS\\FILE%02d.TXT" % number


def comment(rng):
    return b" ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 6)))


def write_tag_files(directory, rng):
    """TAG files DOCS/FILE00.TXT ... of TAG_FILE_LINES lines of text each."""
    os.makedirs(os.path.join(directory, "DOCS"), exist_ok=True)
    paths = []
    for number in range(TAG_FILES):
        path = os.path.join(directory, "DOCS", "FILE%02d.TXT" % number)
        lines = []
        for _ in range(TAG_FILE_LINES):
            lines.append(b" ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 12))) + b"\r\n")
        with open(path, "wb") as out:
            out.write(b"".join(lines))
        paths.append(path)
    return paths


def write_tag_list(path, rng):
    """LIST_LINES TAG list lines grouped by file, each file named in one run."""
    per_file = LIST_LINES // TAG_FILES
    lines = []
    for number in range(TAG_FILES):
        name = tag_file_name(number)
        for _ in range(per_file):
            lines.append(b"%s(%d):%s\r\n" % (name, rng.randint(1, TAG_FILE_LINES), comment(rng)))
    with open(path, "wb") as out:
        out.write(b"".join(lines))


def key_bucket(key):
    """The hash range of a key: v = 1, v = (v * c mod 65536) XOR c for each byte."""
    v = 1
    for c in key:
        v = ((v * c) & 0xFFFF) ^ c
    return (v & 1023) // HASHES_PER_BUCKET


def spread_keys(rng):
    """INDEX_ENTRIES distinct keys, exactly BUCKET_ROOM in each hash range."""
    fill = [0] * BUCKETS
    seen = set()
    keys = []
    while len(keys) < INDEX_ENTRIES:
        key = b"K" + bytes(rng.choice(KEY_ALPHABET) for _ in range(rng.randint(4, 9)))
        if key in seen:
            continue
        bucket = key_bucket(key)
        if fill[bucket] == BUCKET_ROOM:
            continue
        fill[bucket] += 1
        seen.add(key)
        keys.append(key)
    return keys


def write_keyed_tag_list(path, keys, rng):
    """A TAG list whose comments begin with the given keys."""
    lines = [b"%s(%d):%s %s\r\n" % (tag_file_name(rng.randrange(TAG_FILES)), rng.randint(1, TAG_FILE_LINES),
                                   key, comment(rng)) for key in keys]
    with open(path, "wb") as out:
        out.write(b"".join(lines))


def write_grouped_keyed_list(path, keys, rng):
    """A TAG list of the given keys whose entries name the TAG files in runs of one file each."""
    lines = [b"%s(%d):%s %s\r\n" % (tag_file_name(i * TAG_FILES // len(keys)), rng.randint(1, TAG_FILE_LINES),
                                     key, comment(rng)) for i, key in enumerate(keys)]
    with open(path, "wb") as out:
        out.write(b"".join(lines))


def write_random_list(path, rng):
    """ORDER_ENTRIES TAG list lines, each naming a TAG file drawn at random."""
    lines = [b"%s(%d):%s\r\n" % (tag_file_name(rng.randrange(TAG_FILES)), rng.randint(1, TAG_FILE_LINES), comment(rng))
             for _ in range(ORDER_ENTRIES)]
    with open(path, "wb") as out:
        out.write(b"".join(lines))


def write_index(path, keys, rng):
    lines = [b"%s = %s (%d)\r\n" % (key, tag_file_name(rng.randrange(TAG_FILES)), rng.randint(1, TAG_FILE_LINES))
             for key in keys]
    with open(path, "wb") as out:
        out.write(b"".join(lines))


def run_measured(argv, cwd, stdout_path, stderr_path):
    """Runs argv; returns (wall seconds, user seconds, system seconds, exit status)."""
    with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
        start = time.perf_counter()
        child = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime, usage.ru_stime, child.returncode


def peak_memory(argv, cwd, stdout_path, stderr_path):
    """Runs argv once more, untimed; returns (peak resident bytes, exit status).

    ru_maxrss of a child counts the image of the process it was forked from
    (here this script, with the generated lists), so the peak is read instead
    from VmHWM in /proc/PID/status, which covers the program's own memory
    only, sampled every half millisecond until the process ends.
    """
    peak = 0
    with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
        child = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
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
            pid, status = os.waitpid(child.pid, os.WNOHANG)
            if pid != 0:
                break
            time.sleep(0.0005)
    child.returncode = os.waitstatus_to_exitcode(status)
    return peak, child.returncode


def shell_quote(name):
    return "'" + name.replace("'", "'\\''") + "'"


def floor_time(cwd, inputs, output_size):
    """Best time of cat reading `inputs` and writing output_size bytes."""
    script = "cat %s > floor.in && head -c %d /dev/zero > floor.out" % (
        " ".join(shell_quote(name) for name in inputs), output_size)
    best = None
    for _ in range(RUNS):
        wall, _, _, status = run_measured(["sh", "-c", script], cwd, os.path.join(cwd, "floor.stdout"),
                                       os.path.join(cwd, "floor.stderr"))
        if status != 0:
            sys.exit("floor command failed: %s" % script)
        best = wall if best is None else min(best, wall)
    for name in ("floor.in", "floor.out"):
        os.remove(os.path.join(cwd, name))
    return best


def size_of(cwd, names):
    return sum(os.path.getsize(os.path.join(cwd, name)) for name in names)


def run_case(qev, cwd, case, runs):
    """Runs one case `runs` times, then once for its memory; returns its figures."""
    best = None
    stdout_path = os.path.join(cwd, case["label"] + ".stdout")
    stderr_path = os.path.join(cwd, case["label"] + ".stderr")

    def check(status):
        if status != 0:
            with open(stderr_path, "rb") as err:
                tail = err.read()[-400:]
            sys.exit("qev %s exited with status %d; stderr ends: %r" % (" ".join(case["args"]), status, tail))

    for setup in case.get("setup", []):
        _, _, _, status = run_measured([qev] + setup, cwd, stdout_path, stderr_path)
        check(status)
    argv = [qev] + case["args"]
    for _ in range(runs):
        wall, user, system, status = run_measured(argv, cwd, stdout_path, stderr_path)
        check(status)
        if best is None or wall < best[0]:
            best = (wall, user, system)
    rss, status = peak_memory(argv, cwd, stdout_path, stderr_path)
    check(status)
    input_size = size_of(cwd, case["inputs"])
    output_size = size_of(cwd, [case["output"]])
    floor = floor_time(cwd, case["inputs"], output_size)
    return {
        "label": case["label"],
        "input": input_size,
        "output": output_size,
        "stdout": os.path.getsize(stdout_path),
        "time": best[0],
        "user": best[1],
        "system": best[2],
        "floor": floor,
        "rss": rss,
        "ratio_target": case["ratio_target"],
        "memory_target": case["memory_target"],
    }


def line_numbers(path):
    """The line numbers of a TAG list's entries, in order (comment lines skipped)."""
    numbers = []
    with open(path, "rb") as source:
        for line in source:
            if line.startswith(b";") or b"(" not in line:
                continue
            numbers.append(int(line.split(b"(", 1)[1].split(b")", 1)[0]))
    return numbers


def best_time(argv, cwd, accept):
    """Best wall time of RUNS runs of argv, whose exit status must be in accept."""
    best = None
    for _ in range(RUNS):
        wall, _, _, status = run_measured(argv, cwd, os.path.join(cwd, "tool.stdout"), os.path.join(cwd, "tool.stderr"))
        if status not in accept:
            sys.exit("%s exited with status %d" % (" ".join(argv), status))
        best = wall if best is None else min(best, wall)
    return best


def lookup_bytes(index, key):
    """The bytes a lookup of key reads in a binary index: the table and the group."""
    v = 1
    for c in key:
        v = ((v * c) & 0xFFFF) ^ c
    slot = (v & 1023) + 1
    slots = [int.from_bytes(index[4 * i:4 * i + 4], "little") for i in range(1026)]
    if slots[slot] == 0:
        return INDEX_TABLE_SIZE
    following = next(value for value in slots[slot + 1:] if value != 0)
    return INDEX_TABLE_SIZE + following - 1 - slots[slot]


def run_tool_cases(qev, qevtool, work, keys, rng):
    """find and check on a binary index of FIND_KEYS keys; prints their figures."""
    chosen = keys[:FIND_KEYS]
    write_index(os.path.join(work, "find.idx"), chosen, rng)
    for args in (["IBI", "find.idx", "find.bdx"], ["ITI", "find.idx", "find.txt"]):
        _, _, _, status = run_measured([qev] + args, work, os.path.join(work, "tool.stdout"),
                                       os.path.join(work, "tool.stderr"))
        if status != 0:
            sys.exit("qev %s exited with status %d" % (" ".join(args), status))
    with open(os.path.join(work, "find.bdx"), "rb") as source:
        index = source.read()
    text_size = os.path.getsize(os.path.join(work, "find.txt"))
    samples = [(key, True) for key in rng.sample(chosen, FIND_SAMPLES)]
    samples += [(b"ABSENT%d" % i, False) for i in range(FIND_SAMPLES // 5)]
    find_times, grep_times, read = [], [], []
    for key, present in samples:
        name = key.decode()
        find_times.append(best_time([qevtool, "find", name, "find.bdx"], work, (0,) if present else (1,)))
        grep_times.append(best_time(["grep", "-c", "^" + name + " ", "find.txt"], work, (0,) if present else (1,)))
        read.append(lookup_bytes(index, key))
    check_time = best_time([qevtool, "check", "find.bdx"], work, (0,))
    print()
    print("qevtool on a binary index of %d keys (%.1f MiB; its text form %.1f MiB):" %
          (len(chosen), mib(len(index)), mib(text_size)))
    print("  find, %d keys present and %d absent:" % (FIND_SAMPLES, FIND_SAMPLES // 5))
    print("    bytes read per lookup: %d to %d, mean %d (grep reads all %d bytes of the text form)" %
          (min(read), max(read), sum(read) // len(read), text_size))
    print("    qevtool find: mean %.4f s, worst %.4f s" % (sum(find_times) / len(find_times), max(find_times)))
    print("    grep -c:      mean %.4f s, worst %.4f s" % (sum(grep_times) / len(grep_times), max(grep_times)))
    print("  check of the whole index: %.3f s" % check_time)


def mib(size):
    return size / (1024 * 1024)


def print_table(results, runs):
    header = ("case", "input MiB", "output MiB", "stdout MiB", "qev s", "user s", "sys s", "floor s",
              "qev/floor", "target", "peak RSS MiB", "memory target")
    rows = []
    for r in results:
        rows.append((r["label"], "%.1f" % mib(r["input"]), "%.1f" % mib(r["output"]), "%.1f" % mib(r["stdout"]),
                     "%.3f" % r["time"], "%.3f" % r["user"], "%.3f" % r["system"], "%.3f" % r["floor"], "%.1fx" % (r["time"] / r["floor"]),
                     "<= %gx" % r["ratio_target"], "%.2f" % mib(r["rss"]), "< %.2f MiB" % mib(r["memory_target"])))
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
    line = "  ".join("%-*s" % (widths[0], header[0]) if i == 0 else "%*s" % (widths[i], header[i])
                     for i in range(len(header)))
    print(line)
    print("-" * len(line))
    for row in rows:
        print("  ".join("%-*s" % (widths[0], row[0]) if i == 0 else "%*s" % (widths[i], row[i])
                        for i in range(len(row))))
    print()
    print("qev s is the best wall time of %d runs, with the user and system CPU time of that run." % runs)
    print("Peak RSS is the qev process's VmHWM, sampled every 0.5 ms in one more run.")
    print("The floor is cat reading the case's inputs (for -P and -L the TAG files too, each read once)")
    print("and writing a file of the output's size; qev's standard output (stdout MiB) is extra work.")


def main():
    parser = argparse.ArgumentParser(description="Throughput and memory figures for qev.")
    parser.add_argument("qev", nargs="?", default=os.path.join("build", "qev"), help="the qev binary")
    parser.add_argument("--qevtool", help="the qevtool binary (default: beside qev)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--seed", type=int, default=1, help="seed of the generated inputs")
    parser.add_argument("--case", action="append", dest="cases", metavar="LABEL",
                        help="run only this case (repeatable), e.g. --case 'ITT -L'")
    parser.add_argument("--runs", type=int, default=RUNS, help="timed runs of each case")
    args = parser.parse_args()
    qev = os.path.abspath(args.qev)
    if not os.access(qev, os.X_OK):
        sys.exit("no executable qev at %s" % qev)
    qevtool = os.path.abspath(args.qevtool or os.path.join(os.path.dirname(qev), "qevtool"))
    if not os.access(qevtool, os.X_OK):
        sys.exit("no executable qevtool at %s" % qevtool)

    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="qev-bench-")
    try:
        print("generating inputs in %s ..." % work, file=sys.stderr)
        tag_files = [os.path.relpath(path, work) for path in write_tag_files(work, rng)]
        write_tag_list(os.path.join(work, "big.lst"), rng)
        keys = spread_keys(rng)
        write_keyed_tag_list(os.path.join(work, "keyed.lst"), keys, rng)
        write_index(os.path.join(work, "keyed.idx"), keys, rng)
        write_grouped_keyed_list(os.path.join(work, "grouped.lst"), keys[:ORDER_ENTRIES], rng)
        write_random_list(os.path.join(work, "random.lst"), rng)

        line_table = MEMORY_BUDGET + LINE_TABLE_BYTES
        cases = [
            {"label": "TTT", "args": ["TTT", "big.lst", "ttt.out"], "inputs": ["big.lst"], "output": "ttt.out",
             "ratio_target": 5, "memory_target": MEMORY_BUDGET},
            {"label": "TTI", "args": ["TTI", "big.lst", "tti.out"], "inputs": ["big.lst"], "output": "tti.out",
             "ratio_target": 5, "memory_target": MEMORY_BUDGET},
            {"label": "TBI", "args": ["TBI", "keyed.lst", "tbi.bdx"], "inputs": ["keyed.lst"], "output": "tbi.bdx",
             "ratio_target": 10, "memory_target": MEMORY_BUDGET},
            {"label": "IBI", "args": ["IBI", "keyed.idx", "ibi.bdx"], "inputs": ["keyed.idx"], "output": "ibi.bdx",
             "ratio_target": 10, "memory_target": MEMORY_BUDGET},
            {"label": "TTT -P", "args": ["TTT", "big.lst", "pointers.out", "-P"], "inputs": ["big.lst"] + tag_files,
             "output": "pointers.out", "ratio_target": 10, "memory_target": line_table},
            {"label": "TTT -L", "args": ["TTT", "pointers.out", "lines.out", "-L"],
             "inputs": ["pointers.out"] + tag_files, "output": "lines.out", "ratio_target": 10,
             "memory_target": line_table},
            {"label": "ITT -L", "setup": [["TBI", "grouped.lst", "order.bdx", "-P"]],
             "args": ["ITT", "order.bdx", "order.out", "-L"], "inputs": ["order.bdx"] + tag_files,
             "output": "order.out", "ratio_target": 2.5, "memory_target": MEMORY_BUDGET + ALL_TABLES_BYTES},
            {"label": "TTT -P random", "args": ["TTT", "random.lst", "random.out", "-P"],
             "inputs": ["random.lst"] + tag_files, "output": "random.out", "ratio_target": 2.5,
             "memory_target": MEMORY_BUDGET + ALL_TABLES_BYTES},
        ]
        if args.cases:
            unknown = set(args.cases) - {case["label"] for case in cases}
            if unknown:
                sys.exit("no such case: %s" % ", ".join(sorted(unknown)))
            cases = [case for case in cases if case["label"] in args.cases]
        results = []
        for case in cases:
            print("running %s ..." % case["label"], file=sys.stderr)
            results.append(run_case(qev, work, case, args.runs))

        labels = {case["label"] for case in cases}
        if {"TTT -P", "TTT -L"} <= labels:
            if line_numbers(os.path.join(work, "lines.out")) != line_numbers(os.path.join(work, "big.lst")):
                sys.exit("the -P then -L round trip did not give back the line numbers of the list")
        print()
        print_table(results, args.runs)
        if {"TTT -P", "TTT -L"} <= labels:
            print("Round trip -P then -L gave back all %d line numbers." % LIST_LINES)
        run_tool_cases(qev, qevtool, work, keys, rng)
    finally:
        if args.keep:
            print("inputs and outputs kept in %s" % work, file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
