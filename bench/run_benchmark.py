#!/usr/bin/env python3
"""Speed and memory of qev and qevtool against the floor of the same work.

Every input is generated afresh in a temporary directory, which is removed at
the end (--keep leaves it in place). Each row runs its command and its floor
in turn, A B A B ..., after one warm-up of each, and gives the ratio of the
two pair by pair, so that a machine whose speed drifts during the run still
gives a fair ratio; the median of the pairs is shown with the target beside
it. The floor of a conversion is `cat INPUTS > OUTPUT`: the bytes the run must
read (for -P and -L the list and the TAG files it names), copied. The rows:

  TTT, TTI      a text TAG list of 10^5 and of 10^6 entries, written as a TAG
                list and as an index;
  ITT, ITI      a text index of 10^5 and of 10^6 lines, written as a TAG list
                and as an index;
  TBI, IBI      a TAG list and a text index of 6 x 10^4 keys, 10^4 in each of
                the six ranges of 171 hash values, built into a binary index;
  TTT -P        the lists of 10^5 and 10^6 entries, whose entries name 50 TAG
                files of 20 000 lines in runs of one file each, converted to
                file pointers; TTT -L converts the 10^5 output back, and the
                line numbers must come back as they were;
  ITT -L        a binary index of 6 x 10^4 keys over the same TAG files (its
                lines are grouped by the hash of the key, so neighbouring lines
                name different files), converted to line numbers;
  TTT -P random 6 x 10^4 entries whose TAG file is drawn at random;
  missing file  1000 entries naming a TAG file that does not exist, in a
                folder of 20 000 files, against the same run in an empty folder;
  check --files qevtool check --files of the 10^5 list, against qev TTT -P
                of the same list;
  find --keys   1000 keys in one qevtool find --keys run, against 10 runs of
                one key each (measured once qevtool's find takes --keys);
  find          one qevtool find in a binary index of 6 x 10^4 keys, against
                readtags -t on a sorted tags file of the same keys (measured
                where readtags is installed), for 20 keys in turn.

Each command runs in the temporary directory with relative names, its
standard output and standard error going to files there (writing the running
count is part of qev's work). Peak memory is the qev process's own (VmHWM,
sampled every half millisecond in one more run), against 8 MiB plus 4 bytes a
line of the TAG files whose line tables the run holds. Nothing passes or
fails on time: only a command that exits with an unexpected status, or a
wrong round trip of line numbers, stops the script.

Usage: run_benchmark.py [QEV_BINARY] [--qevtool QEVTOOL_BINARY] [--case LABEL ...] [--runs N] [--keep]
(defaults: build/qev, qevtool beside it, every row, 7 pairs a row)
"""

import argparse
import os
import random
import shutil
import statistics
import string
import subprocess
import sys
import tempfile
import time

TAG_FILES = 50
TAG_FILE_LINES = 20_000
LIST_SIZES = (100_000, 1_000_000)
INDEX_KEYS = 60_000
BUCKETS = 6
HASHES_PER_BUCKET = 171
MISSING_ENTRIES = 1000
FOLDER_FILES = 20_000
BATCH_KEYS = 1000
SINGLE_RUNS = 10
FIND_SAMPLES = 20
RUNS = 7
MEMORY_BUDGET = 8 * 1024 * 1024
# A held line table costs 4 bytes a line of its TAG file.
ALL_TABLES_BYTES = 4 * TAG_FILES * TAG_FILE_LINES

WORDS = (b"alpha beta gamma delta epsilon zeta theta iota kappa lambda sigma omega "
         b"search index list entry record buffer offset pointer line table value "
         b"report notice summary chapter section figure margin paper draft").split()
KEY_ALPHABET = (string.ascii_uppercase + string.digits).encode()


def tag_file_name(number):
    """The DOS name of TAG file `number`, as a list names it."""
    return b"DOCS\\FILE%02d.TXT" % number


def comment(rng):
    return b" ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 6)))


def write_lines(path, lines):
    with open(path, "wb") as out:
        out.write(b"".join(lines))


def write_tag_files(directory, rng):
    """TAG files DOCS/FILE00.TXT ... of TAG_FILE_LINES lines of text each."""
    os.makedirs(os.path.join(directory, "DOCS"), exist_ok=True)
    paths = []
    for number in range(TAG_FILES):
        path = os.path.join("DOCS", "FILE%02d.TXT" % number)
        write_lines(os.path.join(directory, path),
                    [b" ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 12))) + b"\r\n"
                     for _ in range(TAG_FILE_LINES)])
        paths.append(path)
    return paths


def write_tag_list(path, entries, rng):
    """A TAG list of `entries` lines that names the TAG files in runs of one file each."""
    write_lines(path, [b"%s(%d):%s\r\n" % (tag_file_name(i * TAG_FILES // entries), rng.randint(1, TAG_FILE_LINES),
                                           comment(rng)) for i in range(entries)])


def write_text_index(path, entries, rng):
    """A text index of `entries` lines: a word as the key, a TAG file and a line number."""
    write_lines(path, [b"%s = %s (%d)\r\n" % (rng.choice(WORDS).upper(), tag_file_name(rng.randrange(TAG_FILES)),
                                              rng.randint(1, TAG_FILE_LINES)) for _ in range(entries)])


def key_hash(key):
    """The hash of a key: v = 1, v = (v * c mod 65536) XOR c for each byte, the low 10 bits."""
    v = 1
    for c in key:
        v = ((v * c) & 0xFFFF) ^ c
    return v & 1023


def spread_keys(rng):
    """INDEX_KEYS distinct keys, as many in each of the six hash ranges."""
    room = INDEX_KEYS // BUCKETS
    fill = [0] * BUCKETS
    seen = set()
    keys = []
    while len(keys) < INDEX_KEYS:
        key = b"K" + bytes(rng.choice(KEY_ALPHABET) for _ in range(rng.randint(4, 9)))
        bucket = key_hash(key) // HASHES_PER_BUCKET
        if key in seen or fill[bucket] == room:
            continue
        fill[bucket] += 1
        seen.add(key)
        keys.append(key)
    return keys


def write_keyed_tag_list(path, keys, rng, grouped=False):
    """A TAG list whose comments begin with the given keys; grouped: in runs of one TAG file each."""
    def number(i):
        return i * TAG_FILES // len(keys) if grouped else rng.randrange(TAG_FILES)
    write_lines(path, [b"%s(%d):%s %s\r\n" % (tag_file_name(number(i)), rng.randint(1, TAG_FILE_LINES), key,
                                              comment(rng)) for i, key in enumerate(keys)])


def write_keyed_index(path, keys, rng):
    write_lines(path, [b"%s = %s (%d)\r\n" % (key, tag_file_name(rng.randrange(TAG_FILES)),
                                              rng.randint(1, TAG_FILE_LINES)) for key in keys])


def write_random_list(path, entries, rng):
    """A TAG list whose entries each name a TAG file drawn at random."""
    write_lines(path, [b"%s(%d):%s\r\n" % (tag_file_name(rng.randrange(TAG_FILES)), rng.randint(1, TAG_FILE_LINES),
                                           comment(rng)) for _ in range(entries)])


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


class Step:
    """One process of a timed job: its arguments, where its standard output
    goes (None: thrown away), and the exit statuses that are fine."""

    def __init__(self, argv, cwd, stdout=None, accept=(0,)):
        self.argv, self.cwd, self.stdout, self.accept = argv, cwd, stdout, accept


def run_step(step, label):
    out = open(os.path.join(step.cwd, step.stdout), "wb") if step.stdout else subprocess.DEVNULL
    err_path = os.path.join(step.cwd, label + ".stderr")
    try:
        with open(err_path, "wb") as err:
            child = subprocess.Popen(step.argv, cwd=step.cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            _, status, usage = os.wait4(child.pid, 0)
    finally:
        if step.stdout:
            out.close()
    status = os.waitstatus_to_exitcode(status)
    if status not in step.accept:
        with open(err_path, "rb") as err:
            tail = err.read()[-400:]
        sys.exit("%s exited with status %d; stderr ends: %r" % (" ".join(step.argv), status, tail))
    return usage.ru_utime + usage.ru_stime


def run_job(steps, label):
    """Runs the steps one after the other; returns the wall seconds of the
    whole job and the processor seconds (user and system) of its processes."""
    start = time.perf_counter()
    cpu = sum(run_step(step, label) for step in steps)
    return time.perf_counter() - start, cpu


def paired(a_steps, b_steps, runs, label):
    """A and B in turn, after a warm-up of each. Returns, for the processor
    time and for the wall time, the medians of A and of B and the median of
    A/B pair by pair."""
    run_job(a_steps, label + ".a")
    run_job(b_steps, label + ".b")
    pairs = [(run_job(a_steps, label + ".a"), run_job(b_steps, label + ".b")) for _ in range(runs)]
    figures = {}
    for which, name in ((1, "cpu"), (0, "wall")):
        a = [pair[0][which] for pair in pairs]
        b = [pair[1][which] for pair in pairs]
        figures[name] = (statistics.median(a), statistics.median(b),
                         statistics.median(x / y if y > 0 else float("inf") for x, y in zip(a, b)))
    return figures


def peak_memory(step):
    """Runs the step once more, untimed; returns the peak resident bytes of its process.

    ru_maxrss of a child counts the image of the process it was forked from
    (here this script, with the generated lists), so the peak is read from
    VmHWM in /proc/PID/status, sampled every half millisecond until it ends.
    """
    peak = 0
    with open(os.path.join(step.cwd, "peak.stdout"), "wb") as out, open(os.path.join(step.cwd, "peak.stderr"), "wb") as err:
        child = subprocess.Popen(step.argv, cwd=step.cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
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
            pid, _ = os.waitpid(child.pid, os.WNOHANG)
            if pid != 0:
                break
            time.sleep(0.0005)
    return peak


def qev_case(qev, work, label, args, inputs, output, target, memory=MEMORY_BUDGET):
    """A qev row against its floor, cat of the inputs into a file."""
    return {"label": label, "target": target, "memory": memory, "inputs": inputs,
            "a": [Step([qev] + args, work, stdout=label + ".stdout")],
            "b": [Step(["cat"] + inputs, work, stdout="floor.out")],
            "against": "cat", "measure_memory": True}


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


def tool_cases(qev, qevtool, work, keys, rng):
    """The qevtool rows, as far as this qevtool and this machine allow; a row
    that cannot be measured is given with the reason."""
    rows = []
    # check --files: the same list that qev TTT -P converts.
    rows.append({"label": "check --files 10^5", "target": 2,
                 "a": [Step([qevtool, "check", "--files", "list5.lst"], work, accept=(0, 1))],
                 "b": [Step([qev, "TTT", "list5.lst", "check.out", "-P"], work, stdout="check.stdout")],
                 "against": "qev TTT -P"})
    present = rng.sample(keys, BATCH_KEYS)
    write_lines(os.path.join(work, "keys.txt"), [key + b"\n" for key in present])
    if find_takes_keys(qevtool):
        rows.append({"label": "find --keys 1000", "target": 1,
                     "a": [Step(find_keys_argv(qevtool, "keys.txt", "find.bdx"), work)],
                     "b": [Step([qevtool, "find", key.decode(), "find.bdx"], work) for key in present[:SINGLE_RUNS]],
                     "against": "%d single finds" % SINGLE_RUNS})
    else:
        rows.append({"label": "find --keys 1000", "target": 1, "skipped": "qevtool find takes no --keys yet"})
    readtags = shutil.which("readtags")
    if readtags:
        sample = [key.decode() for key in present[:FIND_SAMPLES]]
        rows.append({"label": "find", "target": 2,
                     "a": [Step([qevtool, "find", key, "find.bdx"], work) for key in sample],
                     "b": [Step([readtags, "-t", "find.tags", key], work) for key in sample],
                     "against": "readtags -t"})
    else:
        rows.append({"label": "find", "target": 2, "skipped": "readtags is not installed"})
    return rows


def mib(size):
    return size / (1024 * 1024)


def print_table(results, runs):
    header = ("case", "against", "input MiB", "A s", "B s", "A/B", "A/B cpu", "target", "within",
              "peak MiB", "memory target")
    rows = []
    for r in results:
        if "skipped" in r:
            rows.append((r["label"], "-", "-", "-", "-", "-", "-", "<= %gx" % r["target"],
                         "not measured: " + r["skipped"], "-", "-"))
            continue
        memory = ("%.2f" % mib(r["peak"]), "< %.2f MiB" % mib(r["memory"])) if "peak" in r else ("-", "-")
        rows.append((r["label"], r["against"], "%.1f" % mib(r["input"]) if r["input"] else "-", "%.3f" % r["time"],
                     "%.3f" % r["floor"], "%.2fx" % r["ratio"], "%.2fx" % r["cpu_ratio"], "<= %gx" % r["target"],
                     "yes" if r["ratio"] <= r["target"] else "no") + memory)
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]

    def show(row):
        return "  ".join("%-*s" % (widths[i], row[i]) if i < 2 or i == 8 else "%*s" % (widths[i], row[i])
                         for i in range(len(row)))
    print(show(header))
    print("-" * len(show(header)))
    for row in rows:
        print(show(row))
    print()
    print("A is the row's command, B what it is measured against (cat: `cat INPUTS > OUTPUT`, the bytes")
    print("the run must read, for -P and -L the list and its TAG files). A and B ran %d times each, in turn," % runs)
    print("after a warm-up; A s and B s are the medians of their wall times, A/B the median of the ratios")
    print("of wall time pair by pair (the one set against the target), A/B cpu the same of processor time")
    print("(user and system; cat copies in the kernel, so its processor time is mostly system time).")
    print("Peak is the qev process's VmHWM, against 8 MiB and 4 bytes a line of the TAG files whose")
    print("tables it holds.")
    print("load average now: %.2f %.2f %.2f" % os.getloadavg())


def main():
    parser = argparse.ArgumentParser(description="Speed and memory of qev against the floor of the same work.")
    parser.add_argument("qev", nargs="?", default=os.path.join("build", "qev"), help="the qev binary")
    parser.add_argument("--qevtool", help="the qevtool binary (default: beside qev)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--seed", type=int, default=1, help="seed of the generated inputs")
    parser.add_argument("--case", action="append", dest="cases", metavar="LABEL",
                        help="run only this row (repeatable), e.g. --case 'TTT -P 10^6'")
    parser.add_argument("--runs", type=int, default=RUNS, help="timed pairs of each row")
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
        write_missing_folders(work)
        tag_files = write_tag_files(work, rng)
        names = {100_000: "5", 1_000_000: "6"}
        for size in LIST_SIZES:
            write_tag_list(os.path.join(work, "list%s.lst" % names[size]), size, rng)
            write_text_index(os.path.join(work, "index%s.idx" % names[size]), size, rng)
        keys = spread_keys(rng)
        write_keyed_tag_list(os.path.join(work, "keyed.lst"), keys, rng)
        write_keyed_index(os.path.join(work, "keyed.idx"), keys, rng)
        write_keyed_tag_list(os.path.join(work, "grouped.lst"), keys, rng, grouped=True)
        write_random_list(os.path.join(work, "random.lst"), INDEX_KEYS, rng)
        write_keyed_index(os.path.join(work, "find.idx"), keys, rng)
        write_tags_file(os.path.join(work, "find.tags"), keys, rng)
        for setup in (["TBI", "grouped.lst", "order.bdx", "-P"], ["IBI", "find.idx", "find.bdx"]):
            run_step(Step([qev] + setup, work, stdout="setup.stdout"), "setup")

        held = MEMORY_BUDGET + ALL_TABLES_BYTES
        cases = []
        for size in LIST_SIZES:
            n = names[size]
            power = "10^%s" % n
            cases += [qev_case(qev, work, "TTT " + power, ["TTT", "list%s.lst" % n, "ttt%s.out" % n], ["list%s.lst" % n],
                               "ttt%s.out" % n, 2),
                      qev_case(qev, work, "TTI " + power, ["TTI", "list%s.lst" % n, "tti%s.out" % n], ["list%s.lst" % n],
                               "tti%s.out" % n, 2),
                      qev_case(qev, work, "ITT " + power, ["ITT", "index%s.idx" % n, "itt%s.out" % n],
                               ["index%s.idx" % n], "itt%s.out" % n, 2.5),
                      qev_case(qev, work, "ITI " + power, ["ITI", "index%s.idx" % n, "iti%s.out" % n],
                               ["index%s.idx" % n], "iti%s.out" % n, 2.5)]
        cases += [qev_case(qev, work, "TBI 6x10^4", ["TBI", "keyed.lst", "tbi.bdx"], ["keyed.lst"], "tbi.bdx", 3),
                  qev_case(qev, work, "IBI 6x10^4", ["IBI", "keyed.idx", "ibi.bdx"], ["keyed.idx"], "ibi.bdx", 3)]
        for size in LIST_SIZES:
            n = names[size]
            cases.append(qev_case(qev, work, "TTT -P 10^%s" % n, ["TTT", "list%s.lst" % n, "pointers%s.out" % n, "-P"],
                                  ["list%s.lst" % n] + tag_files, "pointers%s.out" % n, 1.5, held))
        cases += [qev_case(qev, work, "TTT -L 10^5", ["TTT", "pointers5.out", "lines5.out", "-L"],
                           ["pointers5.out"] + tag_files, "lines5.out", 1.5, held),
                  qev_case(qev, work, "ITT -L", ["ITT", "order.bdx", "order.out", "-L"], ["order.bdx"] + tag_files,
                           "order.out", 2.5, held),
                  qev_case(qev, work, "TTT -P random", ["TTT", "random.lst", "random.out", "-P"],
                           ["random.lst"] + tag_files, "random.out", 2.5, held)]
        full = os.path.join(work, "missing-full")
        empty = os.path.join(work, "missing-empty")
        cases.append({"label": "missing file", "target": 10, "memory": MEMORY_BUDGET, "inputs": [],
                      "a": [Step([qev, "TTT", "missing.lst", "missing.out", "-P"], full, stdout="missing.stdout")],
                      "b": [Step([qev, "TTT", "missing.lst", "missing.out", "-P"], empty, stdout="missing.stdout")],
                      "against": "empty folder", "measure_memory": True})
        cases += tool_cases(qev, qevtool, work, keys, rng)

        if args.cases:
            unknown = set(args.cases) - {case["label"] for case in cases}
            if unknown:
                sys.exit("no such row: %s" % ", ".join(sorted(unknown)))
            cases = [case for case in cases if case["label"] in args.cases]
            if "TTT -L 10^5" in args.cases and "TTT -P 10^5" not in args.cases:
                run_step(Step([qev, "TTT", "list5.lst", "pointers5.out", "-P"], work, stdout="setup.stdout"), "setup")
        results = []
        for case in cases:
            if "skipped" in case:
                results.append(case)
                continue
            print("running %s ..." % case["label"], file=sys.stderr)
            figures = paired(case["a"], case["b"], args.runs, os.path.join(work, "row"))
            result = dict(case, time=figures["wall"][0], floor=figures["wall"][1], ratio=figures["wall"][2],
                          cpu_ratio=figures["cpu"][2],
                          input=sum(os.path.getsize(os.path.join(work, name)) for name in case.get("inputs", [])))
            if case.get("measure_memory"):
                result["peak"] = peak_memory(case["a"][0])
            results.append(result)

        if "TTT -L 10^5" in {case["label"] for case in cases}:
            if line_numbers(os.path.join(work, "lines5.out")) != line_numbers(os.path.join(work, "list5.lst")):
                sys.exit("the -P then -L round trip did not give back the line numbers of the list")
        print()
        print_table(results, args.runs)
    finally:
        if args.keep:
            print("inputs and outputs kept in %s" % work, file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
