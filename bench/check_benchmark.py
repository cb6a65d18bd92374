#!/usr/bin/env python3
"""How qevtool check grows with its input.

Every input is generated afresh in a temporary directory, which is removed at
the end (--keep leaves it in place). The cases:
  zeros      files of 1 MB and 10 MB of zero bytes, which check takes for a
             binary index (its first two bytes are zero) whose table and data
             region are all wrong: the kind of file a failed or killed index
             build leaves; check reads each byte once, so the 10 MB file
             takes about ten times as long as the 1 MB one;
  --files    check --files over a text TAG list of 500 000 entries naming 50
             TAG files of 20 000 lines in runs of one file each, against
             `qev TTT LIST OUT -P` of the same list: both name and measure
             each TAG file once, so they take about as long.
For each case the script prints the best wall time of three runs (--runs N
for another number). Nothing passes or fails on time; a status other than
the expected one stops the script.

Usage: check_benchmark.py [QEVTOOL_BINARY] [--qev QEV_BINARY] [--runs N] [--keep]
(defaults: build/qevtool, qev beside it)
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

TAG_FILES = 50
TAG_FILE_LINES = 20_000
LIST_LINES = 500_000
RUNS = 3
MB = 1 << 20


def best_time(argv, cwd, accept, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        with open(os.devnull, "wb") as sink:
            status = subprocess.call(argv, cwd=cwd, stdout=sink, stderr=sink)
        elapsed = time.perf_counter() - start
        if status not in accept:
            sys.exit("%s ended with status %d" % (" ".join(argv), status))
        best = elapsed if best is None else min(best, elapsed)
    return best


def write_zeros(path, size):
    with open(path, "wb") as out:
        out.write(bytes(size))


def write_tag_files(directory):
    for number in range(TAG_FILES):
        with open(os.path.join(directory, "T%02d.TXT" % number), "wb") as out:
            for line in range(TAG_FILE_LINES):
                out.write(b"line %d of file %d\r\n" % (line + 1, number))


def write_tag_list(path):
    per_file = LIST_LINES // TAG_FILES
    with open(path, "wb") as out:
        for number in range(TAG_FILES):
            for k in range(per_file):
                out.write(b"T%02d.TXT(%d):entry %d\r\n" % (number, k % TAG_FILE_LINES + 1, k))


def main():
    parser = argparse.ArgumentParser(description="How qevtool check grows with its input.")
    parser.add_argument("qevtool", nargs="?", default=os.path.join("build", "qevtool"))
    parser.add_argument("--qev", help="the qev binary (default: beside qevtool)")
    parser.add_argument("--runs", type=int, default=RUNS)
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    args = parser.parse_args()
    qevtool = os.path.abspath(args.qevtool)
    qev = os.path.abspath(args.qev or os.path.join(os.path.dirname(qevtool), "qev"))
    work = tempfile.mkdtemp(prefix="qev-check-bench-")
    try:
        print("check over zero bytes (status 1: problems found)")
        times = {}
        for size in (1 * MB, 10 * MB):
            name = "zeros-%dmb.bdx" % (size // MB)
            write_zeros(os.path.join(work, name), size)
            times[size] = best_time([qevtool, "check", name], work, (1,), args.runs)
            print("  %2d MB: %.3f s" % (size // MB, times[size]))
        print("  10 MB / 1 MB: %.1f times" % (times[10 * MB] / times[1 * MB]))

        write_tag_files(work)
        write_tag_list(os.path.join(work, "big.tgl"))
        tool = best_time([qevtool, "check", "--files", "big.tgl"], work, (0,), args.runs)
        conversion = best_time([qev, "TTT", "big.tgl", "out.txt", "-P"], work, (0,), args.runs)
        print("check --files over %d entries naming %d TAG files" % (LIST_LINES, TAG_FILES))
        print("  qevtool check --files: %.3f s" % tool)
        print("  qev TTT -P:            %.3f s" % conversion)
    finally:
        if args.keep:
            print("inputs kept in", work)
        else:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
